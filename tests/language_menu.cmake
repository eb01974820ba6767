# The language menu: zltlang ini writes the settings file of a table whose
# languages are named in their own scripts, and language_menu_test shows
# the names through the library; under Wine in code page 1252, a Western
# Windows.
if(WIN32)
  set(zlt_menu_tool ${CMAKE_CURRENT_SOURCE_DIR}/wine-run.sh ${ZLT_WINEPREFIX} $<TARGET_FILE:zltlang>)
else()
  set(zlt_menu_tool $<TARGET_FILE:zltlang>)
endif()
add_test(NAME language_menu_ini COMMAND ${zlt_menu_tool} ini ${CMAKE_CURRENT_SOURCE_DIR}/menu/menu.tsv -o menu.ini
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(language_menu_ini PROPERTIES FIXTURES_SETUP language_menu)
set(zlt_menu_environment "ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>;ZLT_MENU_INI=${CMAKE_CURRENT_BINARY_DIR}/menu.ini")
if(WIN32)
  set_tests_properties(language_menu_ini PROPERTIES FIXTURES_REQUIRED wine)
  set_tests_properties(language_menu_test PROPERTIES FIXTURES_REQUIRED "wine;language_menu"
      ENVIRONMENT "${zlt_menu_environment};LC_ALL=en_US.UTF-8")
else()
  set_tests_properties(language_menu_test PROPERTIES FIXTURES_REQUIRED language_menu
      ENVIRONMENT "${zlt_menu_environment}")
endif()
