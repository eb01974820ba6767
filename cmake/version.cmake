# The one version, project()'s, in the generated ZLTlang_version.h (which
# ZLTlang.h includes); every target of the build finds it.
configure_file(${PROJECT_SOURCE_DIR}/cmake/ZLTlang_version.h.in ${PROJECT_BINARY_DIR}/include/ZLTlang_version.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/include)
