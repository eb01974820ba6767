#!/bin/sh
# The Windows .zip of scripts/package.sh, unpacked into an empty directory:
# README.md and LICENSE beside x86/ and x64/, each checked as an installation
# by win32.sh (MinGW hosts through find_package and by hand, the tool, the
# catalogue rules, cross builds) and by msvc.sh (clang-cl hosts) under Wine.
# Usage: windows-package.sh X64_BUILD_DIR X86_BUILD_DIR SOURCE_DIR WINEPREFIX VERSION
set -eu
x64=$1
x86=$2
source=$3
wineprefix=$4
version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
bash "$source/scripts/package.sh" windows "$work/packages" "$x86" "$x64" >/dev/null || fail "scripts/package.sh windows fails"
zip=$work/packages/zltlang-$version-windows.zip
[ -f "$zip" ] || fail "no $(basename "$zip"): $(ls "$work/packages")"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
top=$work/unpacked/zltlang-$version-windows
for file in README.md LICENSE x86/bin/ZLTlang.dll x64/bin/ZLTlang.dll; do
  [ -e "$top/$file" ] || fail "the .zip lacks $file"
done
sh "$source/tests/packaging/win32.sh" "$x64" "$source" "$wineprefix" "$version" x64 x86_64-w64-mingw32 \
  "$top/x86/bin/ZLTlang.dll" "$top/x64"
sh "$source/tests/packaging/win32.sh" "$x86" "$source" "$wineprefix" "$version" x86 i686-w64-mingw32 \
  "$top/x64/bin/ZLTlang.dll" "$top/x86"
ZLT_INSTALLED_PREFIX=$top/x64 sh "$source/tests/msvc/msvc.sh" "$x64" "$source" "$wineprefix" x64 x86_64-pc-windows-msvc \
  i386:x86-64 x64
ZLT_INSTALLED_PREFIX=$top/x86 sh "$source/tests/msvc/msvc.sh" "$x86" "$source" "$wineprefix" x86 i686-pc-windows-msvc \
  i386 x86
echo "the .zip unpacks into x86/ and x64/, whose MinGW and clang-cl hosts build and run under Wine"
