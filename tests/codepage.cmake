# The Linux converter against WideCharToMultiByte under Wine: windows_answers.exe
# records Windows' answers once, then codepage_windows_test compares every
# code unit of every code page and the multi-unit cases, and codepage_data
# checks that the generated runs are what those answers give.
if(WIN32)
  return()
endif()
if(NOT TARGET windows_answers)
  message(WARNING "i686-w64-mingw32-g++ is missing (Debian package g++-mingw-w64-i686): "
      "the converter is not compared with Windows")
  return()
endif()
# windows_answers.exe is an x86 program: the x86 suite's prefix serves.
zlt_wine_prefix(zlt_codepage_prefix win32)
set(zlt_codepage_answers ${CMAKE_BINARY_DIR}/windows-answers.bin)

add_test(NAME codepage_wine_boot COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-boot.sh ${zlt_codepage_prefix} win32)
set_tests_properties(codepage_wine_boot PROPERTIES FIXTURES_SETUP codepage_wine TIMEOUT 600)

add_test(NAME codepage_windows_answers COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh ${zlt_codepage_prefix}
    ${CMAKE_BINARY_DIR}/windows_answers.exe ${zlt_codepage_answers})
set_tests_properties(codepage_windows_answers PROPERTIES FIXTURES_REQUIRED codepage_wine
    FIXTURES_SETUP windows_answers TIMEOUT 600)

zlt_test_program(codepage_windows_test codepage_windows.cpp)
target_link_libraries(codepage_windows_test PRIVATE zlt_codepage_answers)
add_test(NAME codepage_windows_test COMMAND codepage_windows_test)
set_tests_properties(codepage_windows_test PROPERTIES FIXTURES_REQUIRED windows_answers TIMEOUT 600
    ENVIRONMENT "ZLT_WINDOWS_ANSWERS=${zlt_codepage_answers}")

add_test(NAME codepage_data_current COMMAND codepage_data --check ${zlt_codepage_answers}
    ${PROJECT_SOURCE_DIR}/ZLTlang/platform/posix/codepage_windows.cpp)
set_tests_properties(codepage_data_current PROPERTIES FIXTURES_REQUIRED windows_answers TIMEOUT 600)
