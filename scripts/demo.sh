#!/usr/bin/env bash
# Builds the library, the zltlang tool and the example host, compiles the
# example catalogue and shows its texts in every language: on Linux, and as a
# Windows program against ZLTlang.dll under Wine when Wine and MinGW-w64 are
# installed. The settings file is copied into the build tree first, because
# switching languages rewrites it.
#
# ZLT_NATIVE_BUILD and ZLT_WIN32_BUILD name other build directories
# (defaults build/native and build/win32).
set -euo pipefail
cd "$(dirname "$0")/.."
native=${ZLT_NATIVE_BUILD:-build/native}
win32=${ZLT_WIN32_BUILD:-build/win32}

step() { printf '\n==== %s\n' "$*"; }
# A Unix path as Windows programs under Wine name it.
windows_path() { printf 'Z:%s' "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" | tr / '\\'; }

step "Linux build in $native"
cmake --preset native -B "$native" >/dev/null
cmake --build "$native" --target ZLTlang zltlang example_host -j 8

step "zltlang compile examples/texts.tsv, then zltlang check"
demo=$native/demo
mkdir -p "$demo"
"$native/zltlang" compile examples/texts.tsv -o "$demo/texts.mlg"
cp examples/ZLTlang.ini "$demo/ZLTlang.ini"
"$native/zltlang" check "$demo/texts.mlg" --ini "$demo/ZLTlang.ini"

step "The example host on Linux (libZLTlang.so)"
"$native/example_host" "$demo/ZLTlang.ini" "$demo/texts.mlg"

if ! command -v wine >/dev/null || ! command -v i686-w64-mingw32-gcc-posix >/dev/null; then
  step "Wine or MinGW-w64 is not installed: the Windows part is left out"
  exit 0
fi

step "Windows build in $win32"
cmake --preset win32 -B "$win32" >/dev/null
cmake --build "$win32" --target ZLTlang example_host -j 8
windemo=$win32/demo
mkdir -p "$windemo"
cp "$demo/texts.mlg" "$windemo/texts.mlg"
cp examples/ZLTlang.ini "$windemo/ZLTlang.ini"
prefix=$(cd "$win32" && pwd)/wineprefix
sh tests/wine-boot.sh "$prefix" win32 >/dev/null

step "The example host as a Windows program under Wine (ZLTlang.dll)"
sh tests/wine-run.sh "$prefix" "$win32/example_host.exe" \
  "$(windows_path "$windemo/ZLTlang.ini")" "$(windows_path "$windemo/texts.mlg")"
