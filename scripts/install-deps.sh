#!/usr/bin/env bash
# Installs what the native and Wine test suites (32- and 64-bit) need on a fresh Debian 12 machine.
set -euo pipefail
need=()
# The build tools the presets use: CMake's "Unix Makefiles" generator needs make,
# which only cmake's Recommends would bring.
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v c++ >/dev/null && command -v cc >/dev/null || need+=(g++)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-i686)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine wine32:i386)
# 64-bit Wine, for the x64 DLL's tests (its prefix also runs 32-bit programs).
dpkg -s wine64 >/dev/null 2>&1 || need+=(wine64)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
dpkg -s libgtest-dev >/dev/null 2>&1 || need+=(libgtest-dev)
[ -d /usr/src/googletest ] || need+=(googletest)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || need+=(libbenchmark-dev)
command -v msgfmt >/dev/null || need+=(gettext)
command -v po2xliff >/dev/null || need+=(translate-toolkit)
command -v lconvert >/dev/null || need+=(qttools5-dev-tools)
command -v chromium >/dev/null || need+=(chromium)
command -v pkg-config >/dev/null || need+=(pkg-config)
command -v clang++-14 >/dev/null || need+=(clang-14)
# The MSVC-style toolchain of the MSVC host test, and llvm-dlltool for ZLTlang.lib.
command -v clang-cl-14 >/dev/null || need+=(clang-tools-14)
command -v lld-link-14 >/dev/null || need+=(lld-14)
command -v llvm-dlltool-14 >/dev/null || need+=(llvm-14)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
dpkg -s locales >/dev/null 2>&1 || need+=(locales)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if [[ " ${need[*]} " == *":i386"* ]]; then $SUDO dpkg --add-architecture i386; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
fi
# ja_JP.UTF-8 gives Wine the ANSI code page 932 for the double-byte tests.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO sed -i 's/^# *\(ja_JP.UTF-8\)/\1/; s/^# *\(en_US.UTF-8\)/\1/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
