# zltlang_add_catalogue(NAME TABLE OUTPUT FILE.mlg [HEADER FILE.h])
#
# Compiles the text table TABLE (relative to the current source directory)
# into the MLG file FILE.mlg (relative to the current binary directory) at
# build time with zltlang compile, which also fails on a translation whose
# printf directives do not fit its base text. With HEADER, zltlang header
# also writes FILE.h (relative to the current binary directory), the C
# header of the table's named ids. The files are made again when the table
# changes; a table that does not compile fails the build.
#
# NAME is an interface library: target_link_libraries(app PRIVATE NAME)
# gives app the header's directory and has the files made before app's
# sources compile. The files are made by the custom target NAME_files,
# which is part of "all".
#
# The tool is the imported target ZLTlang::zltlang, run through
# CMAKE_CROSSCOMPILING_EMULATOR when that is set (zltlang.exe under Wine in a
# cross build). ZLTLANG_TOOL, a command as a list, takes its place, for
# example a zltlang of a native installation in a cross build.
function(zltlang_add_catalogue name table)
  cmake_parse_arguments(PARSE_ARGV 2 ZLT "" "OUTPUT;HEADER" "")
  if(NOT ZLT_OUTPUT OR ZLT_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "usage: zltlang_add_catalogue(NAME TABLE OUTPUT FILE.mlg [HEADER FILE.h])")
  endif()
  get_filename_component(table "${table}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(depends "${table}")
  if(ZLTLANG_TOOL)
    set(tool ${ZLTLANG_TOOL})
  elseif(TARGET ZLTlang::zltlang)
    set(tool ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:ZLTlang::zltlang>")
    list(APPEND depends ZLTlang::zltlang)
  else()
    message(FATAL_ERROR "zltlang_add_catalogue: no zltlang tool (the package has none; set ZLTLANG_TOOL)")
  endif()
  set(outputs)
  foreach(kind OUTPUT HEADER)
    if(NOT ZLT_${kind})
      continue()
    endif()
    get_filename_component(file "${ZLT_${kind}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    get_filename_component(directory "${file}" DIRECTORY)
    if(kind STREQUAL "OUTPUT")
      set(command compile)
      set(comment "Compiling the catalogue ${ZLT_OUTPUT}")
    else()
      set(command header)
      set(comment "Writing the string ids ${ZLT_HEADER}")
    endif()
    add_custom_command(OUTPUT "${file}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${directory}"
        COMMAND ${tool} ${command} "${table}" -o "${file}"
        DEPENDS ${depends}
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
