# The language list's names again in a double-byte system code page.
if(WIN32)
  add_test(NAME language_info_test_cp932 COMMAND language_info_test)
  set_tests_properties(language_info_test_cp932 PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED wine
      RESOURCE_LOCK shared_settings ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
endif()
