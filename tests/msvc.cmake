# Applications built with an MSVC-style toolchain against the installed
# package (tests/msvc/msvc.sh), run under Wine. They set the settings override.
# The x64 build also has the x86 one (other-arch.cmake) for a search among
# both packages.
if(WIN32)
  set(zlt_msvc_other_build "")
  if(ZLT_X86_PEER_DIR)
    set(zlt_msvc_other_build ${ZLT_X86_PEER_DIR})
  endif()
  add_test(NAME msvc_host COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/msvc/msvc.sh ${CMAKE_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${ZLT_WINEPREFIX} ${ZLT_WINDOWS_ARCH} ${ZLT_MSVC_TARGET} ${ZLT_DLLTOOL_MACHINE}
      ${ZLT_LINK_MACHINE} ${zlt_msvc_other_build})
  set_tests_properties(msvc_host PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK shared_settings TIMEOUT 600)
endif()
