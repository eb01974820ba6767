# cmake --install: the header, the library (on Windows the DLL and its
# import libraries for MinGW and for MSVC, for one architecture per
# prefix), a CMake package giving
# ZLTlang::ZLTlang, a pkg-config file on Linux, and the zltlang tool (from
# tools/CMakeLists.txt), with the README and the licence.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ZLTlang EXPORT ZLTlangTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/ZLTlang.h ${PROJECT_SOURCE_DIR}/include/ZLTlang.hpp ${PROJECT_BINARY_DIR}/include/ZLTlang_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(WIN32)
  install(FILES ${ZLT_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(ZLTLANG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZLTlang)
install(EXPORT ZLTlangTargets NAMESPACE ZLTlang:: DESTINATION ${ZLTLANG_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZLTlangConfig.cmake.in
    ${CMAKE_BINARY_DIR}/ZLTlangConfig.cmake INSTALL_DESTINATION ${ZLTLANG_CMAKE_DIR})
# One package per system and architecture (Linux x86_64, Windows x86, Windows
# x64), each taken only by projects of its own.
if(WIN32)
  set(ZLT_PACKAGE_TARGET ${ZLT_WINDOWS_ARCH})
  set(ZLT_PACKAGE_DESCRIPTION "the ${ZLT_WINDOWS_ARCH} DLL")
elseif(CMAKE_LIBRARY_ARCHITECTURE)
  set(ZLT_PACKAGE_TARGET "${CMAKE_SYSTEM_NAME} (${CMAKE_LIBRARY_ARCHITECTURE})")
  set(ZLT_PACKAGE_DESCRIPTION "the ${CMAKE_SYSTEM_NAME} library for ${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(ZLT_PACKAGE_TARGET "${CMAKE_SYSTEM_NAME} (${CMAKE_SYSTEM_PROCESSOR}, ${CMAKE_SIZEOF_VOID_P}-byte pointers)")
  set(ZLT_PACKAGE_DESCRIPTION "the ${CMAKE_SYSTEM_NAME} library for ${CMAKE_SYSTEM_PROCESSOR}")
endif()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZLTlangVersionRules.cmake COMPATIBILITY SameMajorVersion
    ARCH_INDEPENDENT)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ZLTlangConfigVersion.cmake.in ${CMAKE_BINARY_DIR}/ZLTlangConfigVersion.cmake
    @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ZLTlangConfig.cmake ${CMAKE_BINARY_DIR}/ZLTlangConfigVersion.cmake
    ${CMAKE_BINARY_DIR}/ZLTlangVersionRules.cmake ${PROJECT_SOURCE_DIR}/cmake/ZLTlangCatalogue.cmake
    DESTINATION ${ZLTLANG_CMAKE_DIR})

if(NOT WIN32)
  # The prefix from the file's own place, however deep the libdir
  # (lib/x86_64-linux-gnu under /usr), so that the installation moves.
  file(RELATIVE_PATH ZLT_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" ZLT_PC_TO_PREFIX "${ZLT_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zltlang.pc.in ${CMAKE_BINARY_DIR}/zltlang.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/zltlang.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
