# ZLTlang.hpp with clang as well (g++ and MinGW build cpp_interface_test),
# warnings as errors; and the C++ example host on the example catalogue.
if(NOT WIN32)
  find_program(ZLT_CLANGXX NAMES clang++-14 clang++)
  if(ZLT_CLANGXX)
    add_test(NAME cpp_header_clang COMMAND ${ZLT_CLANGXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
        -I${PROJECT_SOURCE_DIR}/include -I${PROJECT_BINARY_DIR}/include -x c++ ${PROJECT_SOURCE_DIR}/include/ZLTlang.hpp)
  endif()
  if(NOT CMAKE_CROSSCOMPILING)  # the example catalogue is compiled natively
    add_test(NAME example_host_cpp COMMAND sh -c "cp \"$1\" \"$3/host_cpp.ini\" && \"$0\" \"$3/host_cpp.ini\" \"$2\""
        $<TARGET_FILE:example_host_cpp> ${PROJECT_SOURCE_DIR}/examples/ZLTlang.ini ${CMAKE_BINARY_DIR}/texts.mlg
        ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(example_host_cpp PROPERTIES RESOURCE_LOCK shared_settings
        PASS_REGULAR_EXPRESSION "Japanese: 日本語 \\(language ID 0x0411, code page 932\\)\n  100  ファイルを開く…")
  endif()
endif()
