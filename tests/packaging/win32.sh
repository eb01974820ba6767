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
# In a cross build without an emulator, zltlang_add_catalogue takes a tool of
# this machine from ZLTLANG_TOOL or the PATH (here zltlang.exe behind a
# script that runs it under Wine, as a Linux zltlang would run), and without
# one stops at configure naming both ways.
# Usage: win32.sh BUILD_DIR SOURCE_DIR WINEPREFIX VERSION ARCH MINGW_TRIPLE [OTHER_DLL [PREFIX]]
#   ARCH x86 or x64, MINGW_TRIPLE the MinGW-w64 tools' prefix for it; with
#   PREFIX, the installation already there (an unpacked package) is checked.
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
prefix=${8:-$work/prefix}
. "$source/tests/packaging/common.sh"
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
run() { sh "$source/tests/wine-run.sh" "$wineprefix" "$@"; }

[ -n "${8:-}" ] || cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/ZLTlang.h include/ZLTlang.hpp include/ZLTlang_version.h bin/ZLTlang.dll bin/zltlang.exe \
    lib/libZLTlang.dll.a lib/ZLTlang.lib lib/cmake/ZLTlang/ZLTlangConfig.cmake lib/cmake/ZLTlang/ZLTlangConfigVersion.cmake \
    share/doc/ZLTlang/README.md share/doc/ZLTlang/LICENSE; do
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
check_catalogue_check

# A cross build without an emulator: no tool stops the configure, naming both ways.
emulator="-DCMAKE_CROSSCOMPILING_EMULATOR="
mkdir "$work/host-bin"
if PATH="$work/host-bin:/usr/bin:/bin" consumer_configure "$work/no-tool" >"$work/no-tool.txt" 2>&1; then
  fail "a cross build without an emulator or a tool of this machine configures"
fi
grep -q 'ZLTLANG_TOOL' "$work/no-tool.txt" && grep -q 'CMAKE_CROSSCOMPILING_EMULATOR' "$work/no-tool.txt" ||
  fail "the configure without a tool says: $(cat "$work/no-tool.txt")"
# A zltlang on the PATH, or named by ZLTLANG_TOOL, compiles the catalogue.
printf '#!/bin/sh\nexec sh "%s" "%s" "%s" "$@"\n' "$source/tests/wine-run.sh" "$wineprefix" "$prefix/bin/zltlang.exe" \
  >"$work/host-bin/zltlang"
chmod +x "$work/host-bin/zltlang"
named_example_table "$work/cross.tsv"
for way in path tool; do
  if [ $way = path ]; then
    PATH="$work/host-bin:$PATH" consumer_configure "$work/cross-$way" -DZLT_TABLE="$work/cross.tsv" >/dev/null ||
      fail "a cross build with zltlang on the PATH does not configure"
  else
    consumer_configure "$work/cross-$way" -DZLT_TABLE="$work/cross.tsv" -DZLTLANG_TOOL="$work/host-bin/zltlang" >/dev/null ||
      fail "a cross build with ZLTLANG_TOOL does not configure"
  fi
  cmake --build "$work/cross-$way" >/dev/null || fail "the cross build ($way) fails"
  compile_table "$work/cross.tsv" "$work/cross-expected.mlg"
  cmp -s "$work/cross-expected.mlg" "$work/cross-$way/texts.mlg" || fail "the cross build's ($way) catalogue differs"
done
echo "installed package: versions agree, both Windows hosts give the expected output under Wine, the catalogue rule works"
