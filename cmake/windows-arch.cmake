# The Windows architecture of the build, from the compiler's pointer size, and
# the names the tools take for it:
#   ZLT_WINDOWS_ARCH     x86 or x64, as users and messages name it
#   ZLT_MINGW_TRIPLE     i686-w64-mingw32 or x86_64-w64-mingw32
#   ZLT_DLLTOOL_MACHINE  llvm-dlltool's -m: i386 or i386:x86-64
#   ZLT_MSVC_TARGET      clang-cl's --target
#   ZLT_LINK_MACHINE     lld-link's /machine: x86 or x64
#   ZLT_WINEARCH         the test prefix's WINEARCH: win32, or win64 (which
#                        also runs 32-bit programs, as 64-bit Windows does)
# A toolchain that also sets ZLTLANG_WINDOWS_ARCH (cmake/mingw.cmake) must
# agree with its compiler.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZLT_WINDOWS_ARCH x64)
  set(ZLT_MINGW_TRIPLE x86_64-w64-mingw32)
  set(ZLT_DLLTOOL_MACHINE i386:x86-64)
  set(ZLT_MSVC_TARGET x86_64-pc-windows-msvc)
  set(ZLT_LINK_MACHINE x64)
  set(ZLT_WINEARCH win64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZLT_WINDOWS_ARCH x86)
  set(ZLT_MINGW_TRIPLE i686-w64-mingw32)
  set(ZLT_DLLTOOL_MACHINE i386)
  set(ZLT_MSVC_TARGET i686-pc-windows-msvc)
  set(ZLT_LINK_MACHINE x86)
  set(ZLT_WINEARCH win32)
else()
  message(FATAL_ERROR "a Windows build for ${CMAKE_SIZEOF_VOID_P}-byte pointers: only x86 and x64 are supported")
endif()
if(DEFINED ZLTLANG_WINDOWS_ARCH AND NOT ZLTLANG_WINDOWS_ARCH STREQUAL ZLT_WINDOWS_ARCH)
  message(FATAL_ERROR "ZLTLANG_WINDOWS_ARCH is ${ZLTLANG_WINDOWS_ARCH}, but the compiler builds for ${ZLT_WINDOWS_ARCH}")
endif()
