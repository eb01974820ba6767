# Settings tests that need more than one plain run: the diagnostic message
# (under a display for Wine), the version probe under several Windows
# versions, and the double-byte tests in code page 932.
set(zlt_settings_environment "ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>;ZLT_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}")

function(zlt_settings_test name)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK shared_settings
      ENVIRONMENT "${zlt_settings_environment}")
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()

zlt_test_program(messagebox_test messagebox.cpp)
if(WIN32)
  add_test(NAME messagebox_test COMMAND xvfb-run -a ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh ${ZLT_WINEPREFIX}
      $<TARGET_FILE:messagebox_test>)
else()
  add_test(NAME messagebox_test COMMAND messagebox_test)
endif()
zlt_settings_test(messagebox_test)

# wine-boot.sh gives version_win98_test.exe and version_nt40_test.exe their
# Windows versions; Linux has only the default.
if(WIN32)
  set(zlt_versions win98 nt40 default)
else()
  set(zlt_versions default)
endif()
foreach(version ${zlt_versions})
  set(name version_${version}_test)
  zlt_test_program(${name} version_probe.cpp)
  if(version STREQUAL "default")
    target_compile_definitions(${name} PRIVATE ZLT_EXPECT_UNICODE_PLATFORM=1)
  else()
    target_compile_definitions(${name} PRIVATE ZLT_EXPECT_UNICODE_PLATFORM=0)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  zlt_settings_test(${name})
endforeach()

if(WIN32)
  add_test(NAME dbcs_test_cp932 COMMAND dbcs_test)
  set_tests_properties(dbcs_test_cp932 PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED wine
      ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
endif()
