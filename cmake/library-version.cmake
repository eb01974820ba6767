# The version in the shipped library's files: libZLTlang.so.1 (SONAME) with
# the libZLTlang.so.1.1.0 and libZLTlang.so links; for the DLL a version
# resource.
if(WIN32)
  enable_language(RC)
  target_sources(ZLTlang PRIVATE ${PROJECT_SOURCE_DIR}/ZLTlang/version.rc)
else()
  set_target_properties(ZLTlang PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
target_include_directories(ZLTlang PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
