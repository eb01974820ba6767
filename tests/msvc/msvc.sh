#!/bin/sh
# An application built against the installed Windows package the way an MSVC
# user builds one, with clang-cl and lld-link and no Windows SDK: the public
# header alone compiled as C and as C++, host.c built once by hand as the
# README says (link ZLTlang.lib) and once through find_package, both run
# under Wine.
# Usage: msvc.sh BUILD_DIR SOURCE_DIR WINEPREFIX
set -eu
build=$1
source=$2
wineprefix=$3
here=$source/tests/msvc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in clang-cl-14 lld-link-14 llvm-dlltool-14; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
# Paths after "--": clang-cl reads /work/... as an option.
cl() { clang-cl-14 --target=i686-pc-windows-msvc /nologo "$@"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -e "$prefix/lib/ZLTlang.lib" ] || fail "not installed: lib/ZLTlang.lib"

printf '#include <ZLTlang.h>\n#include <ZLTlang.h>\n' >"$work/header.c"
for language in /TC /TP; do
  cl /Wall /WX /Zs $language -I"$prefix/include" -- "$work/header.c" || fail "ZLTlang.h does not compile with $language"
done

# kernel32 comes through an import library made like ZLTlang.lib.
llvm-dlltool-14 -m i386 -k -d "$here/kernel32.def" -l "$work/kernel32.lib"

mkdir "$work/direct"
cl /W4 /WX /O1 /GS- /Zl /c -I"$prefix/include" /Fo"$work/direct/host.obj" -- "$here/host.c"
lld-link-14 /nologo /entry:Start /subsystem:console /nodefaultlib /out:"$work/direct/host.exe" \
  "$work/direct/host.obj" "$prefix/lib/ZLTlang.lib" "$work/kernel32.lib"

cmake -S "$here" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$here/clang-cl-i686.cmake" \
  -DZLTlang_DIR="$prefix/lib/cmake/ZLTlang" -DZLT_KERNEL32="$work/kernel32.lib" >/dev/null
cmake --build "$work/consumer" >/dev/null

windows() { printf 'Z:%s' "$1" | tr / '\\'; }
cp "$source/examples/texts.tsv" "$work/texts.tsv"
sh "$source/tests/wine-run.sh" "$wineprefix" "$prefix/bin/zltlang.exe" compile "$(windows "$work/texts.tsv")" -o "$(windows "$work/texts.mlg")"
for dir in "$work/direct" "$work/consumer"; do
  cp "$prefix/bin/ZLTlang.dll" "$source/examples/ZLTlang.ini" "$work/texts.mlg" "$dir/"
  sh "$source/tests/wine-run.sh" "$wineprefix" "$dir/host.exe" || fail "$dir/host.exe"
done
echo "MSVC-style hosts link ZLTlang.lib and give the expected texts under Wine"
