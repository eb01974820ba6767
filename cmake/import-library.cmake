# The MinGW import library of ZLTlang.dll. The linker's own, written with
# --kill-at, names the undecorated exports, so stdcall callers (which refer
# to GetLanguageStringW@16 and so on) could not link against it. dlltool
# --kill-at makes one from the .def whose decorated symbols import the plain
# names the DLL exports.
if(WIN32)
  if(CMAKE_DLLTOOL)
    set(ZLT_DLLTOOL ${CMAKE_DLLTOOL})
  else()
    find_program(ZLT_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  endif()
  add_custom_command(TARGET ZLTlang POST_BUILD
      COMMAND ${ZLT_DLLTOOL} --input-def ${PROJECT_SOURCE_DIR}/ZLTlang/ZLTlang.def --dllname ZLTlang.dll
              --kill-at --output-lib $<TARGET_LINKER_FILE:ZLTlang>
      VERBATIM)
endif()
