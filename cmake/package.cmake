# cpack on Linux: a .deb and a .tar.gz of what cmake --install installs.
# scripts/package.sh configures the tree they come from with the prefix
# /usr, so that the libraries go into the multiarch libdir
# (lib/x86_64-linux-gnu); the .tar.gz holds the same tree under its top
# directory and may be unpacked anywhere. The .deb names its architecture
# (dpkg --print-architecture), so dpkg refuses it on another one. The
# Windows .zip joins two builds, x86 and x64: scripts/package.sh makes it.
if(WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME zltlang)
set(CPACK_PACKAGE_VENDOR "The ZLTlang developers")
set(CPACK_PACKAGE_CONTACT "The ZLTlang developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Per-thread user-interface texts from MLG catalogues")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_FILE_NAME "zltlang-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1")
find_program(ZLT_DPKG dpkg)
if(ZLT_DPKG)
  execute_process(COMMAND ${ZLT_DPKG} --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
      OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
include(CPack)
