# The zltlang tool and its readers (Linux only: the tool is not built for
# Windows). The tool test runs the built program; it creates contexts and
# sets the settings override, so it takes turns with the other such tests.
if(NOT WIN32)
  add_executable(tool_test ${CMAKE_CURRENT_SOURCE_DIR}/tool/tool_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/readers_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tool/translation_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tool/inputs_test.cpp)
  target_link_libraries(tool_test PRIVATE zlt_test_support zlt_tool_readers ${CMAKE_DL_LIBS})
  target_include_directories(tool_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(tool_test zltlang ZLTlang)
  add_test(NAME tool_test COMMAND tool_test)
  set_tests_properties(tool_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK shared_settings
      ENVIRONMENT "ZLT_TOOL=$<TARGET_FILE:zltlang>;ZLT_TEST_LIBRARY=$<TARGET_FILE:ZLTlang>")
endif()
