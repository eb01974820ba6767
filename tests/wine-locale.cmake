# The Windows tests' file names with an empty environment (tests/wine-locale.sh).
if(NOT WIN32)
  return()
endif()
add_test(NAME wine_empty_environment COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/wine-locale.sh ${ZLT_WINEPREFIX}
    ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(wine_empty_environment PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
