# 32-bit Windows with MinGW-w64: cmake/mingw.cmake for x86.
set(ZLTLANG_WINDOWS_ARCH x86 CACHE STRING "Windows architecture: x86 or x64")
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
