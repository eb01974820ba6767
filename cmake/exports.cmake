# The export list, ZLTlang/exports.txt, turned into what the build needs:
# - ZLTlang.def for the 32-bit DLL (stdcall names decorated with their
#   argument bytes, so that the objects link; --kill-at exports them plain),
# - ZLTlang64.def for a 64-bit DLL (plain names, as x64 has no decoration),
# - ZLTlang.map, the version script of the shared library,
# - include/ZLTlang_exports.h, ZLTLANG_EXPORTS(X) calling X(ordinal, name,
#   bytes) once per export, for code that binds the exports by name.
# ZLT_EXPORTS_DEF names the .def of the target's word size. The declarations
# of include/ZLTlang.h are checked against the list; a mismatch stops here.
set(ZLT_EXPORTS_LIST ${PROJECT_SOURCE_DIR}/ZLTlang/exports.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${ZLT_EXPORTS_LIST} ${PROJECT_SOURCE_DIR}/include/ZLTlang.h)

file(STRINGS ${ZLT_EXPORTS_LIST} zlt_lines)
set(zlt_names "")
set(zlt_def32 "LIBRARY ZLTlang.dll\nEXPORTS\n")
set(zlt_def64 "LIBRARY ZLTlang.dll\nEXPORTS\n")
set(zlt_map "{\n  global:\n")
set(zlt_macro "")
set(zlt_next 1)
foreach(zlt_line IN LISTS zlt_lines)
  if(zlt_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT zlt_line MATCHES "^([0-9]+) ([A-Za-z][A-Za-z0-9_]*) ([0-9]+)$")
    message(FATAL_ERROR "exports.txt: not 'ordinal name bytes': ${zlt_line}")
  endif()
  set(zlt_ordinal ${CMAKE_MATCH_1})
  set(zlt_name ${CMAKE_MATCH_2})
  set(zlt_bytes ${CMAKE_MATCH_3})
  if(NOT zlt_ordinal EQUAL zlt_next)
    message(FATAL_ERROR "exports.txt: ${zlt_name} has ordinal ${zlt_ordinal}, ${zlt_next} expected")
  endif()
  math(EXPR zlt_next "${zlt_next} + 1")
  list(APPEND zlt_names ${zlt_name})
  string(APPEND zlt_def32 "    ${zlt_name}@${zlt_bytes} @${zlt_ordinal}\n")
  string(APPEND zlt_def64 "    ${zlt_name} @${zlt_ordinal}\n")
  string(APPEND zlt_map "    ${zlt_name};\n")
  string(APPEND zlt_macro " \\\n    X(${zlt_ordinal}, ${zlt_name}, ${zlt_bytes})")
endforeach()
string(APPEND zlt_map "  local:\n    *;\n};\n")

file(READ ${PROJECT_SOURCE_DIR}/include/ZLTlang.h zlt_header)
string(REGEX MATCHALL "ZLTLANG_EXPORT[^;(]* ZLTAPI [A-Za-z0-9_]+\\(" zlt_declared "${zlt_header}")
list(TRANSFORM zlt_declared REPLACE ".* ZLTAPI ([A-Za-z0-9_]+)\\($" "\\1")
set(zlt_listed ${zlt_names})
list(SORT zlt_declared)
list(SORT zlt_listed)
if(NOT zlt_declared STREQUAL zlt_listed)
  message(FATAL_ERROR "include/ZLTlang.h declares ${zlt_declared}; ZLTlang/exports.txt lists ${zlt_listed}")
endif()

# Written only when changed, so that a reconfigure relinks nothing.
function(zlt_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

set(ZLT_EXPORTS_DIR ${PROJECT_BINARY_DIR}/exports)
zlt_write_if_changed(${ZLT_EXPORTS_DIR}/ZLTlang.def "${zlt_def32}")
zlt_write_if_changed(${ZLT_EXPORTS_DIR}/ZLTlang64.def "${zlt_def64}")
zlt_write_if_changed(${ZLT_EXPORTS_DIR}/ZLTlang.map "${zlt_map}")
zlt_write_if_changed(${PROJECT_BINARY_DIR}/include/ZLTlang_exports.h
"/* Made by the build from ZLTlang/exports.txt. */
#ifndef ZLTLANG_EXPORTS_H
#define ZLTLANG_EXPORTS_H
/* X(ordinal, name, bytes of arguments) for each export, by ordinal. */
#define ZLTLANG_EXPORTS(X)${zlt_macro}
#endif
")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZLT_EXPORTS_DEF ${ZLT_EXPORTS_DIR}/ZLTlang64.def)
else()
  set(ZLT_EXPORTS_DEF ${ZLT_EXPORTS_DIR}/ZLTlang.def)
endif()
set(ZLT_EXPORTS_MAP ${ZLT_EXPORTS_DIR}/ZLTlang.map)
