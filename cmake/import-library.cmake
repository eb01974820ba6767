# The import libraries of ZLTlang.dll, both made from the .def, for the
# build's machine (windows-arch.cmake).
# - libZLTlang.dll.a for MinGW. The linker's own, written with --kill-at,
#   names the undecorated exports, so x86 stdcall callers (which refer to
#   GetLanguageStringW@16 and so on) could not link against it. dlltool
#   --kill-at makes one whose decorated symbols import the plain names.
# - ZLTlang.lib for MSVC-style linkers (link.exe, lld-link), in the short
#   import format; on x86 with the name type "undecorate":
#   _GetLanguageStringW@16 imports GetLanguageStringW. lld-link refuses
#   MinGW's long-format members under /SAFESEH, and lib.exe cannot describe
#   these exports from a .def. x64 names are plain on both sides.
if(WIN32)
  if(CMAKE_DLLTOOL)
    set(ZLT_DLLTOOL ${CMAKE_DLLTOOL})
  else()
    find_program(ZLT_DLLTOOL NAMES ${ZLT_MINGW_TRIPLE}-dlltool REQUIRED)
  endif()
  find_program(ZLT_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
  set(ZLT_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/ZLTlang.lib)
  add_custom_command(TARGET ZLTlang POST_BUILD
      COMMAND ${ZLT_DLLTOOL} --input-def ${ZLT_EXPORTS_DEF} --dllname ZLTlang.dll
              --kill-at --output-lib $<TARGET_LINKER_FILE:ZLTlang>
      COMMAND ${ZLT_LLVM_DLLTOOL} -m ${ZLT_DLLTOOL_MACHINE} -k -d ${ZLT_EXPORTS_DEF} -D ZLTlang.dll
              -l ${ZLT_MSVC_IMPORT_LIBRARY}
      BYPRODUCTS ${ZLT_MSVC_IMPORT_LIBRARY}
      VERBATIM)
endif()
