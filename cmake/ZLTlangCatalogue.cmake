# zltlang_add_catalogue(NAME TABLE OUTPUT FILE.mlg [HEADER FILE.h]
#                       [CHECK [STRICT]] [INI SETTINGS])
#
# Compiles the text table TABLE (relative to the current source directory)
# into the MLG file FILE.mlg (relative to the current binary directory) at
# build time with zltlang compile, which also fails on a translation whose
# printf directives do not fit its base text. With HEADER, zltlang header
# also writes FILE.h (relative to the current binary directory), the C
# header of the table's named ids. The files are made again when the table
# changes; a table that does not compile fails the build.
#
# CHECK runs zltlang check --table on the compiled file, so that the table's
# own rules hold: texts within their maxlen, plural messages with every form
# their language's rule needs, and what check reports besides (accelerators,
# coverage). Its errors fail the build; with STRICT its warnings do too. INI
# (relative to the current source directory) adds the settings file to the
# check (--ini). A catalogue that fails its check is not written, so the
# next build fails again.
#
# NAME is an interface library: target_link_libraries(app PRIVATE NAME)
# gives app the header's directory and has the files made before app's
# sources compile. The files are made by the custom target NAME_files,
# which is part of "all".
#
# The tool: ZLTLANG_TOOL (a command as a list) when set; otherwise the
# imported target ZLTlang::zltlang where it runs, natively or through
# CMAKE_CROSSCOMPILING_EMULATOR (zltlang.exe under Wine); otherwise, in a
# cross build without an emulator, a zltlang of this machine found on the
# PATH or in the package's bin directory. Without any, configuring stops and
# names the two ways: ZLTLANG_TOOL or CMAKE_CROSSCOMPILING_EMULATOR.
function(_zltlang_catalogue_tool out_tool out_depends)
  if(ZLTLANG_TOOL)
    set(${out_tool} ${ZLTLANG_TOOL} PARENT_SCOPE)
    set(${out_depends} "" PARENT_SCOPE)
    return()
  endif()
  if(TARGET ZLTlang::zltlang AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR))
    set(${out_tool} ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:ZLTlang::zltlang>" PARENT_SCOPE)
    set(${out_depends} ZLTlang::zltlang PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    # A tool of the machine that builds: never under the target's root path.
    get_property(package_bin GLOBAL PROPERTY ZLTLANG_PACKAGE_BIN)
    find_program(ZLTLANG_HOST_TOOL NAMES zltlang HINTS ${package_bin} NO_CMAKE_FIND_ROOT_PATH
        DOC "A zltlang that runs on this machine, for catalogues of a cross build")
    set(found "")
    if(ZLTLANG_HOST_TOOL)
      execute_process(COMMAND "${ZLTLANG_HOST_TOOL}" --version RESULT_VARIABLE status OUTPUT_VARIABLE version
          ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(status EQUAL 0 AND version MATCHES "^zltlang ")
        set(${out_tool} "${ZLTLANG_HOST_TOOL}" PARENT_SCOPE)
        set(${out_depends} "" PARENT_SCOPE)
        return()
      endif()
      set(found " (${ZLTLANG_HOST_TOOL} does not run here)")
    endif()
    set(what "the package's zltlang cannot run on this machine in a cross build")
    if(NOT TARGET ZLTlang::zltlang)
      set(what "the package has no zltlang tool")
    endif()
    message(FATAL_ERROR "zltlang_add_catalogue: ${what}, and no zltlang of this machine was found on the PATH"
        "${found}. Either name one (a Linux installation's) with -DZLTLANG_TOOL=/path/to/zltlang or put it on the "
        "PATH, or run the package's through an emulator with -DCMAKE_CROSSCOMPILING_EMULATOR=wine.")
  endif()
  message(FATAL_ERROR "zltlang_add_catalogue: no zltlang tool (the package has none; set ZLTLANG_TOOL)")
endfunction()

function(zltlang_add_catalogue name table)
  cmake_parse_arguments(PARSE_ARGV 2 ZLT "CHECK;STRICT" "OUTPUT;HEADER;INI" "")
  if(NOT ZLT_OUTPUT OR ZLT_UNPARSED_ARGUMENTS OR ((ZLT_STRICT OR ZLT_INI) AND NOT ZLT_CHECK))
    message(FATAL_ERROR "usage: zltlang_add_catalogue(NAME TABLE OUTPUT FILE.mlg [HEADER FILE.h] "
        "[CHECK [STRICT] [INI SETTINGS]])")
  endif()
  get_filename_component(table "${table}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  _zltlang_catalogue_tool(tool tool_depends)
  set(depends "${table}" ${tool_depends})
  set(outputs)
  foreach(kind OUTPUT HEADER)
    if(NOT ZLT_${kind})
      continue()
    endif()
    get_filename_component(file "${ZLT_${kind}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    get_filename_component(directory "${file}" DIRECTORY)
    set(commands COMMAND ${CMAKE_COMMAND} -E make_directory "${directory}")
    set(kind_depends ${depends})
    if(kind STREQUAL "OUTPUT")
      set(comment "Compiling the catalogue ${ZLT_OUTPUT}")
      if(ZLT_CHECK)
        # Written under its own name only once it passes.
        set(check_options --table "${table}")
        if(ZLT_INI)
          get_filename_component(ini "${ZLT_INI}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
          list(APPEND check_options --ini "${ini}")
          list(APPEND kind_depends "${ini}")
        endif()
        if(ZLT_STRICT)
          list(APPEND check_options --strict)
        endif()
        list(APPEND commands
            COMMAND ${tool} compile "${table}" -o "${file}.unchecked"
            COMMAND ${tool} check "${file}.unchecked" ${check_options}
            COMMAND ${CMAKE_COMMAND} -E rename "${file}.unchecked" "${file}")
        string(APPEND comment " and checking it")
      else()
        list(APPEND commands COMMAND ${tool} compile "${table}" -o "${file}")
      endif()
    else()
      set(comment "Writing the string ids ${ZLT_HEADER}")
      list(APPEND commands COMMAND ${tool} header "${table}" -o "${file}")
    endif()
    add_custom_command(OUTPUT "${file}" ${commands}
        DEPENDS ${kind_depends}
        COMMENT "${comment}"
        VERBATIM)
    list(APPEND outputs "${file}")
  endforeach()
  add_custom_target(${name}_files ALL DEPENDS ${outputs})
  add_library(${name} INTERFACE)
  add_dependencies(${name} ${name}_files)
  if(ZLT_HEADER)
    get_filename_component(header "${ZLT_HEADER}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    get_filename_component(header_directory "${header}" DIRECTORY)
    target_include_directories(${name} INTERFACE "${header_directory}")
  endif()
endfunction()
