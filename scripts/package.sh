#!/usr/bin/env bash
# The packages a user installs, in build/packages (or OUT):
#   scripts/package.sh linux [OUT]
#     zltlang_VERSION_ARCH.deb and zltlang-VERSION-Linux-PROCESSOR.tar.gz,
#     made by cpack from a tree configured for the prefix /usr
#     (build/package-linux): the header, libZLTlang.so with its links in
#     the multiarch libdir, the tool, the CMake package, zltlang.pc, the
#     README and the licence. ZLT_PACKAGE_TREE names another tree.
#   scripts/package.sh windows [OUT [X86_BUILD X64_BUILD]]
#     zltlang-VERSION-windows.zip with x86/ and x64/ as the README lays them
#     out (each as cmake --install makes it), README.md and LICENSE beside
#     them; from the build trees named (default build/win32 and build/win64,
#     built if need be).
# ZLT_JOBS sets the number of build jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-}
out=$(mkdir -p "${2:-build/packages}" && cd "${2:-build/packages}" && pwd)
version=$(sed -n 's/^project(ZLTlang VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

case $kind in
linux)
  tree=${ZLT_PACKAGE_TREE:-build/package-linux}
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZLTLANG_TESTS=OFF \
    -DCMAKE_MAKE_PROGRAM="$PWD/cmake/make-jobs.sh" >/dev/null
  cmake --build "$tree" --target ZLTlang zltlang
  (cd "$tree" && cpack -G "DEB;TGZ" -B "$out/cpack" >/dev/null)
  mv "$out"/cpack/*.deb "$out"/cpack/*.tar.gz "$out/"
  rm -rf "$out/cpack"
  ls "$out"/zltlang_"$version"_*.deb "$out"/zltlang-"$version"-Linux-*.tar.gz
  ;;
windows)
  x86=${3:-build/win32}
  x64=${4:-build/win64}
  for tree in "$x86" "$x64"; do
    [ -f "$tree/CMakeCache.txt" ] || { echo "package.sh: $tree is not a build tree (cmake --preset win32, win64)" >&2; exit 1; }
    cmake --build "$tree" --target ZLTlang zltlang
  done
  stage=$out/zltlang-$version-windows
  rm -rf "$stage"
  cmake --install "$x86" --prefix "$stage/x86" >/dev/null
  cmake --install "$x64" --prefix "$stage/x64" >/dev/null
  cp README.md LICENSE "$stage/"
  rm -f "$stage.zip"
  (cd "$out" && cmake -E tar cf "$stage.zip" --format=zip "$(basename "$stage")")
  rm -rf "$stage"
  ls "$stage.zip"
  ;;
*)
  echo "usage: scripts/package.sh linux [OUT] | windows [OUT [X86_BUILD X64_BUILD]]" >&2
  exit 2
  ;;
esac
