#!/usr/bin/env bash
# Builds the library, the zltlang tool and the example host, compiles the
# example catalogue and shows its texts in every language: on Linux, and as a
# Windows program against ZLTlang.dll under Wine when Wine and MinGW-w64 are
# installed. The settings file is copied into the build tree first, because
# switching languages rewrites it.
#
# ZLT_JOBS sets the number of build jobs (default: one per core).
# ZLT_NATIVE_BUILD and ZLT_WIN32_BUILD name other build directories
# (defaults build/native and build/win32).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${ZLT_NATIVE_BUILD:-build/native}
win32=${ZLT_WIN32_BUILD:-build/win32}

step() { printf '\n==== %s\n' "$*"; }

# What the machine lacks is said before anything builds: the Linux half needs
# CMake, make and a C++ compiler; the Windows half Wine (32-bit), MinGW-w64
# and llvm-dlltool, and is left out without them. scripts/install-deps.sh
# (which scripts/test.sh runs) installs all of them.
lacking=()
for tool in cmake make cc c++; do command -v "$tool" >/dev/null || lacking+=("$tool"); done
if [ ${#lacking[@]} -gt 0 ]; then
  echo "demo.sh: ${lacking[*]} not found: install them (apt-get install cmake make g++) or run scripts/install-deps.sh" >&2
  exit 1
fi
windows_lacking=()
for tool in wine i686-w64-mingw32-g++-posix i686-w64-mingw32-dlltool; do
  command -v "$tool" >/dev/null || windows_lacking+=("$tool")
done
command -v llvm-dlltool-14 >/dev/null || command -v llvm-dlltool >/dev/null || windows_lacking+=(llvm-dlltool)
if [ ${#windows_lacking[@]} -gt 0 ]; then
  echo "demo.sh: ${windows_lacking[*]} not found: the Windows half (ZLTlang.dll under Wine) is left out;" \
    "scripts/install-deps.sh installs what it needs"
fi
# A Unix path as Windows programs under Wine name it.
windows_path() { printf 'Z:%s' "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'; }

step "Linux build in $native"
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" --target ZLTlang zltlang example_host

step "zltlang compile examples/texts.tsv, then zltlang check"
demo=$native/demo
mkdir -p "$demo"
"$native/zltlang" compile examples/texts.tsv -o "$demo/texts.mlg"
cp examples/ZLTlang.ini "$demo/ZLTlang.ini"
"$native/zltlang" check "$demo/texts.mlg" --ini "$demo/ZLTlang.ini"

step "The example host on Linux (libZLTlang.so)"
"$native/example_host" "$demo/ZLTlang.ini" "$demo/texts.mlg"

if [ ${#windows_lacking[@]} -gt 0 ]; then
  step "The Windows half is left out (${windows_lacking[*]} not found; scripts/install-deps.sh installs them)"
  exit 0
fi

step "Windows build in $win32"
cmake --preset win32 -B "$win32" >/dev/null
# The DLL, its import libraries and the tool: what cmake --install takes.
cmake --build "$win32" --target ZLTlang zltlang example_host
windemo=$win32/demo
mkdir -p "$windemo"
cp "$demo/texts.mlg" "$windemo/texts.mlg"
cp examples/ZLTlang.ini "$windemo/ZLTlang.ini"
# The Wine prefix the x86 tests of this tree use (tests/CMakeLists.txt).
trees=$(cd "$win32/.." && pwd)
if [ "$trees" = "$PWD/build" ]; then prefix=$trees/wine-win32; else prefix=$(cd "$win32" && pwd)/wineprefix-win32; fi
sh tests/wine-boot.sh "$prefix" win32 >/dev/null

step "The example host as a Windows program under Wine (ZLTlang.dll)"
sh tests/wine-run.sh "$prefix" "$win32/example_host.exe" \
  "$(windows_path "$windemo/ZLTlang.ini")" "$(windows_path "$windemo/texts.mlg")"
