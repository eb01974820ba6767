#!/bin/sh
# An application built against the installed Windows package the way an MSVC
# user builds one, with clang-cl and lld-link and no Windows SDK: the public
# header alone compiled as C and as C++, host.c built once by hand as the
# README says (link ZLTlang.lib) and once through find_package, both run
# under Wine. A project of the other architecture is refused by the package
# with a message naming both; given the build of the other architecture
# (OTHER_BUILD_DIR), each of two projects finds the package of its own
# architecture among both packages.
# Usage: msvc.sh BUILD_DIR SOURCE_DIR WINEPREFIX ARCH MSVC_TARGET DLLTOOL_MACHINE LINK_MACHINE [OTHER_BUILD_DIR]
#   ARCH x86 or x64; MSVC_TARGET clang-cl's --target; DLLTOOL_MACHINE
#   llvm-dlltool's -m; LINK_MACHINE lld-link's /machine
set -eu
build=$1
source=$2
wineprefix=$3
arch=$4
target=$5
dlltool_machine=$6
link_machine=$7
other_build=${8:-}
case $arch in
  x86) other_arch=x64 ;;
  x64) other_arch=x86 ;;
  *) echo "FAIL: architecture \"$arch\": x86 or x64 expected" >&2; exit 1 ;;
esac
here=$source/tests/msvc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in clang-cl-14 lld-link-14 llvm-dlltool-14; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
# Paths after "--": clang-cl reads /work/... as an option.
cl() { clang-cl-14 --target="$target" /nologo "$@"; }

# ZLT_INSTALLED_PREFIX: an installation already there (an unpacked package) instead.
if [ -n "${ZLT_INSTALLED_PREFIX:-}" ]; then prefix=$ZLT_INSTALLED_PREFIX; else cmake --install "$build" --prefix "$prefix" >/dev/null; fi
[ -e "$prefix/lib/ZLTlang.lib" ] || fail "not installed: lib/ZLTlang.lib"

printf '#include <ZLTlang.h>\n#include <ZLTlang.h>\n' >"$work/header.c"
for language in /TC /TP; do
  cl /Wall /WX /Zs $language -I"$prefix/include" -- "$work/header.c" || fail "ZLTlang.h does not compile with $language"
done

# ZLTlang.hpp as C++17 for the MSVC target. With no MSVC standard library
# here, MinGW-w64's libstdc++ and C headers stand in for it (clang then claims
# GCC 12 in strict ISO mode, and __declspec is made a macro as GCC has it, for
# those headers);
# the header's own code is what is checked.
if [ "$arch" = x64 ]; then mingw=x86_64-w64-mingw32; cpu=-D_AMD64_; else mingw=i686-w64-mingw32; cpu=-D_X86_; fi
gxx=$($mingw-g++-posix -print-file-name=include)/c++
printf '#include <ZLTlang.hpp>\n' >"$work/header.cpp"
cl /TP /std:c++17 /W4 /WX /Zs /clang:-fgnuc-version=12 $cpu -D__STRICT_ANSI__ -D__declspec=__declspec -I"$prefix/include" -imsvc "$gxx" \
  -imsvc "$gxx/$mingw" -imsvc /usr/share/mingw-w64/include -- "$work/header.cpp" ||
  fail "ZLTlang.hpp does not compile with /TP"

# kernel32 comes through an import library made like ZLTlang.lib (x64 names
# carry no stdcall decoration).
if [ "$arch" = x64 ]; then sed 's/@[0-9]*$//' "$here/kernel32.def" >"$work/kernel32.def"; else cp "$here/kernel32.def" "$work/kernel32.def"; fi
llvm-dlltool-14 -m "$dlltool_machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib"

mkdir "$work/direct"
cl /W4 /WX /O1 /GS- /Zl /c -I"$prefix/include" /Fo"$work/direct/host.obj" -- "$here/host.c"
lld-link-14 /nologo /machine:"$link_machine" /entry:Start /subsystem:console /nodefaultlib /out:"$work/direct/host.exe" \
  "$work/direct/host.obj" "$prefix/lib/ZLTlang.lib" "$work/kernel32.lib"

consumer_configure() { # DIR ARCH, then further arguments
  dir=$1
  consumer_arch=$2
  shift 2
  cmake -S "$here" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$here/clang-cl.cmake" -DZLTLANG_WINDOWS_ARCH="$consumer_arch" \
    -DZLT_KERNEL32="$work/kernel32.lib" "$@"
}
consumer_configure "$work/consumer" "$arch" -DZLTlang_DIR="$prefix/lib/cmake/ZLTlang" >/dev/null
cmake --build "$work/consumer" >/dev/null

# The package refuses a project of the other architecture, naming both.
if consumer_configure "$work/mismatch" "$other_arch" -DZLTlang_DIR="$prefix/lib/cmake/ZLTlang" >"$work/mismatch.txt" 2>&1; then
  fail "an $other_arch project accepts the $arch package"
fi
tr -s ' \n' ' ' <"$work/mismatch.txt" | grep -q "the $arch DLL; this project builds for $other_arch" ||
  { cat "$work/mismatch.txt" >&2; fail "the refusal does not name both architectures"; }

# With both packages on the search path, each project takes its own.
if [ -n "$other_build" ]; then
  cmake --install "$other_build" --prefix "$work/other" >/dev/null
  both="$work/other;$prefix"
  for consumer_arch in $arch $other_arch; do
    consumer_configure "$work/both-$consumer_arch" "$consumer_arch" -DCMAKE_PREFIX_PATH="$both" >/dev/null ||
      fail "an $consumer_arch project finds no package among both"
    found=$(sed -n 's/^ZLTlang_DIR:PATH=//p' "$work/both-$consumer_arch/CMakeCache.txt")
    if [ "$consumer_arch" = "$arch" ]; then want=$prefix; else want=$work/other; fi
    [ "$found" = "$want/lib/cmake/ZLTlang" ] || fail "an $consumer_arch project took the package in $found"
  done
fi

windows() { printf 'Z:%s' "$1" | tr / '\\'; }
cp "$source/examples/texts.tsv" "$work/texts.tsv"
sh "$source/tests/wine-run.sh" "$wineprefix" "$prefix/bin/zltlang.exe" compile "$(windows "$work/texts.tsv")" -o "$(windows "$work/texts.mlg")"
for dir in "$work/direct" "$work/consumer"; do
  cp "$prefix/bin/ZLTlang.dll" "$source/examples/ZLTlang.ini" "$work/texts.mlg" "$dir/"
  sh "$source/tests/wine-run.sh" "$wineprefix" "$dir/host.exe" || fail "$dir/host.exe"
done
echo "MSVC-style $arch hosts link ZLTlang.lib and give the expected texts under Wine; the package refuses $other_arch projects"
