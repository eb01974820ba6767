# The preferred language under a user's language: the locale gives a Wine
# program its Windows UI language (and a Linux program its LC_ALL), so each
# run below stands for one user.
set_tests_properties(preferred_language_test PROPERTIES
    ENVIRONMENT "ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>;LC_ALL=en_US.UTF-8;ZLT_UI_LANGUAGE=0409")
add_test(NAME preferred_language_test_ja COMMAND preferred_language_test)
set_tests_properties(preferred_language_test_ja PROPERTIES TIMEOUT 600 RESOURCE_LOCK shared_settings
    ENVIRONMENT "ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>;LC_ALL=ja_JP.UTF-8;ZLT_UI_LANGUAGE=0411")
if(WIN32)
  set_tests_properties(preferred_language_test_ja PROPERTIES FIXTURES_REQUIRED wine)
endif()
