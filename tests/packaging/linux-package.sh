#!/bin/sh
# The Linux packages of scripts/package.sh, each unpacked into an empty root
# and checked there as an installation by native.sh (the files, find_package
# and pkg-config hosts built and run, the tool, the catalogue rules, the
# refusal of Windows projects): the .deb, by dpkg-deb -x, with its files
# under /usr and the multiarch libdir and its architecture named for dpkg;
# the .tar.gz, the same tree under its top directory.
# Usage: linux-package.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg dpkg-deb; do command -v $tool >/dev/null || fail "$tool is missing"; done
ZLT_PACKAGE_TREE=$build/package-linux bash "$source/scripts/package.sh" linux "$work/packages" >/dev/null ||
  fail "scripts/package.sh linux fails"
arch=$(dpkg --print-architecture)
multiarch=$(cc -print-multiarch)
deb=$work/packages/zltlang_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/packages")"
for field in "Package zltlang" "Version $version" "Architecture $arch"; do
  [ "$(dpkg-deb -f "$deb" "${field% *}")" = "${field#* }" ] || fail "the .deb's ${field% *} is $(dpkg-deb -f "$deb" "${field% *}")"
done
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
[ -e "$work/deb/usr/lib/$multiarch/libZLTlang.so.$version" ] || fail "the .deb has no usr/lib/$multiarch/libZLTlang.so.$version"
sh "$source/tests/packaging/native.sh" "$build" "$source" "$version" "$work/deb/usr" "lib/$multiarch"

mkdir "$work/tgz"
tar -xzf "$work/packages/zltlang-$version-Linux-$(uname -m).tar.gz" -C "$work/tgz"
sh "$source/tests/packaging/native.sh" "$build" "$source" "$version" "$work/tgz/zltlang-$version-Linux-$(uname -m)" \
  "lib/$multiarch"
echo "the .deb and the .tar.gz install into empty roots and their hosts build and run"
