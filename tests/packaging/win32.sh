#!/bin/sh
# Installs the Windows build into a fresh prefix, builds examples/host.c
# against it with MinGW-w64 (once through find_package(ZLTlang CONFIG), once
# by hand against the DLL's import library), and runs both under Wine.
# Usage: win32.sh BUILD_DIR SOURCE_DIR WINEPREFIX CATALOGUE_PROGRAM
set -eu
build=$1
source=$2
wineprefix=$3
catalogue=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
run() { sh "$source/tests/wine-run.sh" "$wineprefix" "$@"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/ZLTlang.h bin/ZLTlang.dll lib/libZLTlang.dll.a lib/ZLTlang.lib lib/cmake/ZLTlang/ZLTlangConfig.cmake; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

cmake -S "$source/tests/packaging" -B "$work/consumer" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake" \
  -DZLTlang_DIR="$prefix/lib/cmake/ZLTlang" -DZLT_HOST_SOURCE="$source/examples/host.c" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/direct"
i686-w64-mingw32-gcc-posix -o "$work/direct/host.exe" "$source/examples/host.c" -I"$prefix/include" \
  -L"$prefix/lib" -lZLTlang -static-libgcc
cp "$prefix/bin/ZLTlang.dll" "$work/consumer/"
cp "$prefix/bin/ZLTlang.dll" "$work/direct/"

cp "$source/examples/texts.tsv" "$work/texts.tsv"
run "$catalogue" "$(windows "$work/texts.tsv")" "$(windows "$work/texts.mlg")"
for host in "$work/consumer/host.exe" "$work/direct/host.exe"; do
  cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
  run "$host" "$(windows "$work/ZLTlang.ini")" "$(windows "$work/texts.mlg")" | tr -d '\r' >"$work/output.txt"
  if ! diff -u "$source/tests/packaging/expected-host-output.txt" "$work/output.txt"; then
    echo "$host: unexpected output" >&2
    exit 1
  fi
done
echo "installed package: both Windows hosts give the expected output under Wine"
