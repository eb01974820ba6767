# Applications built with an MSVC-style toolchain against the installed
# package (tests/msvc/msvc.sh), run under Wine. They set the settings override.
if(WIN32)
  add_test(NAME msvc_host COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/msvc/msvc.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${ZLT_WINEPREFIX})
  set_tests_properties(msvc_host PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK shared_settings TIMEOUT 600)
endif()
