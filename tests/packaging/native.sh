#!/bin/sh
# Installs the build into a fresh prefix, builds examples/host.c against it
# with find_package(ZLTlang CONFIG) and with pkg-config, compiles the example
# catalogue with the installed zltlang and runs both hosts.
# Usage: native.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in include/ZLTlang.h lib/libZLTlang.so lib/cmake/ZLTlang/ZLTlangConfig.cmake lib/pkgconfig/zltlang.pc bin/zltlang; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done

cmake -S "$source/tests/packaging" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DZLT_HOST_SOURCE="$source/examples/host.c" >/dev/null
cmake --build "$work/consumer" >/dev/null

flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs zltlang)
# shellcheck disable=SC2086
cc -o "$work/host-pkgconfig" "$source/examples/host.c" $flags -Wl,-rpath,"$prefix/lib"

"$prefix/bin/zltlang" compile "$source/examples/texts.tsv" -o "$work/texts.mlg"
for host in "$work/consumer/host" "$work/host-pkgconfig"; do
  cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
  "$host" "$work/ZLTlang.ini" "$work/texts.mlg" >"$work/output.txt"
  if ! diff -u "$source/tests/packaging/expected-host-output.txt" "$work/output.txt"; then
    echo "$host: unexpected output" >&2
    exit 1
  fi
done
# The installed tool looks texts up through the installed library.
cp "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini"
got=$("$prefix/bin/zltlang" get --ini "$work/ZLTlang.ini" --mlg "$work/texts.mlg" --lang 0x0419 102)
[ "$got" = "Выход" ] || { echo "installed zltlang get: \"$got\", not \"Выход\"" >&2; exit 1; }
cmp -s "$source/examples/ZLTlang.ini" "$work/ZLTlang.ini" || { echo "zltlang get changed the settings file" >&2; exit 1; }
# The hosts ran against the installed library, not the build tree's.
ldd "$work/consumer/host" | grep -q "$prefix/lib/libZLTlang.so" || { echo "the host does not use the installed library" >&2; exit 1; }
echo "installed package: find_package and pkg-config hosts give the expected output"
