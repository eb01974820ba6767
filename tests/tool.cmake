# The zltlang tool and its readers. The tool test (Linux: it forks) runs the
# built program; it creates contexts and sets the settings override, so it
# takes turns with the other such tests.
if(NOT WIN32)
  add_executable(tool_test ${CMAKE_CURRENT_SOURCE_DIR}/tool/tool_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/readers_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tool/translation_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/inputs_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tool/plural_tool_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tool/po_tools_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/table_columns_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tool/exchange_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/status_test.cpp)
  target_link_libraries(tool_test PRIVATE zlt_test_support zlt_tool_readers ${CMAKE_DL_LIBS})
  target_precompile_headers(tool_test REUSE_FROM zlt_test_support)
  target_include_directories(tool_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(tool_test zltlang ZLTlang)
  add_test(NAME tool_test COMMAND tool_test)
  set_tests_properties(tool_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK shared_settings
      ENVIRONMENT "ZLT_TOOL=$<TARGET_FILE:zltlang>;ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>")
endif()

# The tool's ANSI code pages by language ID against Windows' own.
if(WIN32)
  add_executable(ansi_code_pages_test ${CMAKE_CURRENT_SOURCE_DIR}/tool/ansi_code_pages_test.cpp)
  target_link_libraries(ansi_code_pages_test PRIVATE zlt_tool_readers ${ZLT_GTEST})
  target_link_options(ansi_code_pages_test PRIVATE -static)
  add_test(NAME ansi_code_pages_test COMMAND ansi_code_pages_test)
  set_tests_properties(ansi_code_pages_test PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)
endif()

# Both tools give the bytes the Linux tool gave on the example catalogue, on
# paths with non-ASCII names (Windows: drive letters and backslashes).
if(WIN32)
  add_test(NAME tool_same_bytes COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tool/same-bytes.sh ${PROJECT_SOURCE_DIR}
      wine $<TARGET_FILE:zltlang> ${ZLT_WINEPREFIX})
  set_tests_properties(tool_same_bytes PROPERTIES FIXTURES_REQUIRED wine)
else()
  add_test(NAME tool_same_bytes COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tool/same-bytes.sh ${PROJECT_SOURCE_DIR}
      native $<TARGET_FILE:zltlang>)
endif()
set_tests_properties(tool_same_bytes PROPERTIES RESOURCE_LOCK shared_settings TIMEOUT 600)
