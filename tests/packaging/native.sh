#!/bin/sh
# Installs the build into a fresh prefix and checks the installed package:
# the library's SONAME and links, the version in the header, the pkg-config
# file, the CMake package and the tool; builds examples/host.c against it
# with find_package(ZLTlang CONFIG), which also compiles the example
# catalogue with zltlang_add_catalogue, and with pkg-config, and runs both.
# Usage: native.sh BUILD_DIR SOURCE_DIR VERSION [PREFIX LIBDIR]
#   With PREFIX, the installation already there (an unpacked package, its
#   libraries in PREFIX/LIBDIR) is checked instead.
set -eu
build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=${4:-$work/prefix}
libdir=${5:-lib}
. "$source/tests/packaging/common.sh"
major=${version%%.*}

[ -n "${4:-}" ] || cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/ZLTlang.h include/ZLTlang.hpp include/ZLTlang_version.h $libdir/libZLTlang.so \
    $libdir/libZLTlang.so.$major $libdir/libZLTlang.so.$version $libdir/cmake/ZLTlang/ZLTlangConfig.cmake \
    $libdir/cmake/ZLTlang/ZLTlangConfigVersion.cmake $libdir/pkgconfig/zltlang.pc bin/zltlang \
    share/doc/ZLTlang/README.md share/doc/ZLTlang/LICENSE; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# libZLTlang.so -> libZLTlang.so.MAJOR -> libZLTlang.so.VERSION, the file named by the SONAME.
[ "$(readlink "$prefix/$libdir/libZLTlang.so")" = "libZLTlang.so.$major" ] || fail "libZLTlang.so links elsewhere"
[ "$(readlink "$prefix/$libdir/libZLTlang.so.$major")" = "libZLTlang.so.$version" ] || fail "libZLTlang.so.$major links elsewhere"
readelf -d "$prefix/$libdir/libZLTlang.so.$version" | grep -q "Library soname: \[libZLTlang.so.$major\]" ||
  fail "the SONAME is not libZLTlang.so.$major"
check_version_header
[ "$("$prefix/bin/zltlang" --version)" = "zltlang $version" ] || fail "zltlang --version: $("$prefix/bin/zltlang" --version)"
pc() { PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config "$@"; }
[ "$(pc --modversion zltlang)" = "$version" ] || fail "zltlang.pc has version $(pc --modversion zltlang)"
pc --exists "zltlang >= $version" || fail "pkg-config refuses zltlang >= $version"

consumer_configure() {
  dir=$1
  shift
  cmake -S "$source/tests/packaging" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
    -DZLT_HOST_SOURCE="$source/examples/host.c" -DZLT_TABLE="$work/texts.tsv" "$@"
}
compile_table() { "$prefix/bin/zltlang" compile "$1" -o "$2"; }
check_version_requirement

named_example_table "$work/texts.tsv"
consumer_configure "$work/consumer" -DZLT_REQUIRED_VERSION="$major.0" >/dev/null
cmake --build "$work/consumer" >/dev/null

flags=$(pc --cflags --libs zltlang)
# shellcheck disable=SC2086
cc -o "$work/host-pkgconfig" "$source/examples/host.c" $flags -Wl,-rpath,"$prefix/$libdir"

for host in "$work/consumer/host" "$work/host-pkgconfig"; do
  cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
  "$host" "$work/ZLTlang.ini" "$work/consumer/texts.mlg" >"$work/output.txt"
  if ! diff -u "$source/tests/packaging/expected-host-output.txt" "$work/output.txt"; then
    fail "$host: unexpected output"
  fi
done
# The installed tool looks texts up through the installed library.
cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
got=$("$prefix/bin/zltlang" get --ini "$work/ZLTlang.ini" --mlg "$work/consumer/texts.mlg" --lang 0x0419 102)
[ "$got" = "Выход" ] || fail "installed zltlang get: \"$got\", not \"Выход\""
cmp -s "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini" || fail "zltlang get changed the settings file"
# The hosts ran against the installed library, not the build tree's.
ldd "$work/consumer/host" | grep -q "$prefix/$libdir/libZLTlang.so.$major" || fail "the host does not use the installed library"
check_catalogue_target
check_catalogue_rules
check_catalogue_check

# A Windows project is refused by name, and find_package goes on (here to nothing).
for arch in x86 x64; do
  if ! command -v "$([ $arch = x64 ] && echo x86_64 || echo i686)-w64-mingw32-gcc-posix" >/dev/null; then
    echo "MinGW-w64 for $arch is not installed: the Windows project's refusal is not checked"
    continue
  fi
  if cmake -S "$source/tests/packaging" -B "$work/windows-$arch" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw.cmake" \
      -DZLTLANG_WINDOWS_ARCH=$arch -DZLTlang_DIR="$prefix/$libdir/cmake/ZLTlang" \
      -DZLT_HOST_SOURCE="$source/examples/host.c" -DZLT_TABLE="$work/texts.tsv" >"$work/windows.txt" 2>&1; then
    fail "a Windows $arch project takes the Linux package"
  fi
  grep -q "the Linux library for [^;]*; this project builds for Windows $arch" "$work/windows.txt" ||
    fail "the Windows $arch project's refusal: $(cat "$work/windows.txt")"
done
echo "installed package: versions agree, find_package and pkg-config hosts give the expected output, the catalogue rule works"
