# cmake --install: the header, the library (on Windows the DLL and its
# import libraries for MinGW and for MSVC, for one architecture per
# prefix), a CMake package giving
# ZLTlang::ZLTlang, a pkg-config file on Linux, and the zltlang tool (from
# tools/CMakeLists.txt, Linux only).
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

set(ZLTLANG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZLTlang)
install(EXPORT ZLTlangTargets NAMESPACE ZLTlang:: DESTINATION ${ZLTLANG_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZLTlangConfig.cmake.in
    ${CMAKE_BINARY_DIR}/ZLTlangConfig.cmake INSTALL_DESTINATION ${ZLTLANG_CMAKE_DIR})
if(WIN32)
  # One package per architecture (x86, x64), each taken only by projects of
  # its own.
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZLTlangVersionRules.cmake COMPATIBILITY SameMajorVersion
      ARCH_INDEPENDENT)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ZLTlangConfigVersion.cmake.in ${CMAKE_BINARY_DIR}/ZLTlangConfigVersion.cmake
      @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/ZLTlangVersionRules.cmake DESTINATION ${ZLTLANG_CMAKE_DIR})
else()
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZLTlangConfigVersion.cmake COMPATIBILITY SameMajorVersion)
endif()
install(FILES ${CMAKE_BINARY_DIR}/ZLTlangConfig.cmake ${CMAKE_BINARY_DIR}/ZLTlangConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/ZLTlangCatalogue.cmake DESTINATION ${ZLTLANG_CMAKE_DIR})

if(NOT WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zltlang.pc.in ${CMAKE_BINARY_DIR}/zltlang.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/zltlang.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
