# examples/host.c built out of tree against the installed package and run:
# natively through find_package and pkg-config, and for Windows with MinGW
# (find_package, and by hand against the import library) under Wine.
# Not in sanitizer builds: a host built without the sanitizer cannot load an
# instrumented library, and the plain native build covers the package.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()
if(WIN32)
  set(zlt_packaging_other_dll "")
  if(ZLT_X86_PEER_DIR)
    set(zlt_packaging_other_dll ${ZLT_X86_PEER_DIR}/ZLTlang.dll)
  endif()
  add_test(NAME packaging COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/win32.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${ZLT_WINEPREFIX} ${PROJECT_VERSION} ${ZLT_WINDOWS_ARCH} ${ZLT_MINGW_TRIPLE}
      ${zlt_packaging_other_dll})
  set_tests_properties(packaging PROPERTIES FIXTURES_REQUIRED wine)
else()
  add_test(NAME packaging COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/native.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
endif()
# The hosts set the settings override.
set_tests_properties(packaging PROPERTIES RESOURCE_LOCK shared_settings TIMEOUT 600)
if(NOT WIN32)
  add_test(NAME make_jobs COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/make-jobs.sh ${PROJECT_SOURCE_DIR})
endif()

# The README's and docs' C and C++ blocks with this build's compilers.
add_test(NAME readme_examples COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/readme-blocks.sh ${PROJECT_SOURCE_DIR}
    ${PROJECT_BINARY_DIR} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})

# The packages a user installs (scripts/package.sh), unpacked into empty
# roots and used: the .deb and .tar.gz here, the Windows .zip of both
# architectures in the x64 suite, which has the x86 build beside it.
if(NOT WIN32)
  add_test(NAME package_linux COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linux-package.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(package_linux PROPERTIES RESOURCE_LOCK shared_settings TIMEOUT 900)
elseif(ZLT_X86_PEER_DIR)
  add_test(NAME package_windows COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows-package.sh ${CMAKE_BINARY_DIR}
      ${ZLT_X86_PEER_DIR} ${PROJECT_SOURCE_DIR} ${ZLT_WINEPREFIX} ${PROJECT_VERSION})
  set_tests_properties(package_windows PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK shared_settings TIMEOUT 900)
endif()
