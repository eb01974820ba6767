#!/bin/sh
# Installs the Windows build into a fresh prefix and checks the installed
# package: the DLL's version resource, the version in the header and the CMake
# package; builds examples/host.c against it with MinGW-w64 (once through
# find_package(ZLTlang CONFIG), which also compiles the example catalogue with
# zltlang_add_catalogue, once by hand against the DLL's import library), and
# runs both under Wine.
# The installed zltlang.exe compiles the catalogue, run under Wine.
# Given the DLL of the other architecture, the installed tool beside it names
# the mismatch.
# Usage: win32.sh BUILD_DIR SOURCE_DIR WINEPREFIX VERSION ARCH MINGW_TRIPLE [OTHER_DLL]
#   ARCH x86 or x64, MINGW_TRIPLE the MinGW-w64 tools' prefix for it
set -eu
build=$1
source=$2
wineprefix=$3
version=$4
arch=$5
triple=$6
other_dll=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
. "$source/tests/packaging/common.sh"
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
run() { sh "$source/tests/wine-run.sh" "$wineprefix" "$@"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/ZLTlang.h include/ZLTlang_version.h bin/ZLTlang.dll bin/zltlang.exe lib/libZLTlang.dll.a lib/ZLTlang.lib \
    lib/cmake/ZLTlang/ZLTlangConfig.cmake lib/cmake/ZLTlang/ZLTlangConfigVersion.cmake; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# The DLL and the tool are both built for the architecture.
for file in bin/ZLTlang.dll bin/zltlang.exe; do
  "$triple-objdump" -f "$prefix/$file" 2>/dev/null | grep -q "file format pei-" || fail "$file is not an $arch program"
done

# The DLL's version resource, as windres reads it back.
resource=$("$triple-windres" -J coff -i "$prefix/bin/ZLTlang.dll" -O rc)
for line in "FILEVERSION $(echo "$version" | sed 's/\./, /g'), 0" "PRODUCTVERSION $(echo "$version" | sed 's/\./, /g'), 0" \
    "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" 'VALUE "ProductName", "ZLTlang"'; do
  echo "$resource" | grep -qF "$line" || fail "the version resource lacks $line"
done
check_version_header

toolchain="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/mingw.cmake"
emulator="-DCMAKE_CROSSCOMPILING_EMULATOR=sh;$source/tests/wine-run.sh;$wineprefix"
consumer_configure() {
  dir=$1
  shift
  cmake -S "$source/tests/packaging" -B "$dir" "$toolchain" -DZLTLANG_WINDOWS_ARCH="$arch" "$emulator" \
    -DZLTlang_DIR="$prefix/lib/cmake/ZLTlang" \
    -DZLT_HOST_SOURCE="$source/examples/host.c" -DZLT_TABLE="$work/texts.tsv" "$@"
}
compile_table() { run "$prefix/bin/zltlang.exe" compile "$(windows "$1")" -o "$(windows "$2")"; }
check_version_requirement

named_example_table "$work/texts.tsv"
consumer_configure "$work/consumer" -DZLT_REQUIRED_VERSION="${version%%.*}.0" >/dev/null
cmake --build "$work/consumer" >/dev/null
mkdir "$work/direct"
"$triple-gcc-posix" -o "$work/direct/host.exe" "$source/examples/host.c" -I"$prefix/include" \
  -L"$prefix/lib" -lZLTlang -static-libgcc
cp "$prefix/bin/ZLTlang.dll" "$work/consumer/"
cp "$prefix/bin/ZLTlang.dll" "$work/direct/"

for host in "$work/consumer/host.exe" "$work/direct/host.exe"; do
  cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
  run "$host" "$(windows "$work/ZLTlang.ini")" "$(windows "$work/consumer/texts.mlg")" | tr -d '\r' >"$work/output.txt"
  if ! diff -u "$source/tests/packaging/expected-host-output.txt" "$work/output.txt"; then
    fail "$host: unexpected output"
  fi
done
# The installed tool looks texts up through the DLL beside it.
cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
got=$(run "$prefix/bin/zltlang.exe" get --ini "$(windows "$work/ZLTlang.ini")" --mlg "$(windows "$work/consumer/texts.mlg")" \
  --lang 0x0419 102)
[ "$got" = "Выход" ] || fail "installed zltlang.exe get: \"$got\", not \"Выход\""
if [ -n "$other_dll" ]; then
  mkdir "$work/mixed"
  cp "$prefix/bin/zltlang.exe" "$other_dll" "$work/mixed/"
  if run "$work/mixed/zltlang.exe" get --ini "$(windows "$work/ZLTlang.ini")" --mlg "$(windows "$work/consumer/texts.mlg")" \
      102 >"$work/mixed.txt" 2>&1; then
    fail "zltlang.exe get works with the DLL of the other architecture"
  fi
  grep -q "ZLTlang.dll is not built for $arch, as this zltlang.exe is" "$work/mixed.txt" ||
    fail "zltlang.exe beside the other architecture's DLL says: $(cat "$work/mixed.txt")"
fi
check_catalogue_target
check_catalogue_rules
echo "installed package: versions agree, both Windows hosts give the expected output under Wine, the catalogue rule works"
