#!/bin/sh
# Every C and C++ block of README.md and docs/*.md, taken from the files
# themselves, compiles as written with the build's compilers (g++ on Linux,
# MinGW-w64 for Windows), warnings as errors: each block inside a function
# of an application (readme-application.h) that gives it what the examples
# take from their surroundings (a context index and a count, unless the
# block makes its own, the ids of the table's header, a menu), its
# #include lines before it.
# Usage: readme-blocks.sh SOURCE_DIR BINARY_DIR C_COMPILER CXX_COMPILER
set -eu
source=$1
binary=$2
cc=$3
cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
count=0
for file in "$source/README.md" "$source"/docs/*.md; do
  [ -f "$file" ] || continue
  # Each block as BLOCK-N.c or BLOCK-N.cpp, with its first line's number in BLOCK-N.line.
  awk -v dir="$work" -v name="$(basename "$file")" '
    /^```(c|cpp)[ \t]*$/ && !inside { inside = 1; n++; kind = substr($0, 4); gsub(/[ \t]/, "", kind)
      out = dir "/" name "-" n "." kind; print NR + 1 > (dir "/" name "-" n ".line"); next }
    /^```/ && inside { inside = 0; close(out); next }
    inside { print > out }' "$file"
done
for block in "$work"/*.c "$work"/*.cpp; do
  [ -f "$block" ] || continue
  count=$((count + 1))
  case $block in *.c) compiler=$cc; standard=-std=c11 ;; *) compiler=$cxx; standard=-std=c++17 ;; esac
  where="$(basename "${block%.*}" | sed 's/-\([0-9]*\)$/, block \1/') (line $(cat "${block%.*}.line"))"
  wrapped=$block.wrapped.${block##*.}
  {
    grep '^#include' "$block" || true
    printf '#include "readme-application.h"\n'
    printf 'void readme_example(void) {\n'
    grep -q 'uint32_t index = ' "$block" || printf '    uint32_t index = application_context();\n'
    grep -q ' count = ' "$block" || printf '    uint32_t count = application_count();\n'
    printf '#line %s "%s"\n' "$(cat "${block%.*}.line")" "$(basename "${block%-*}")"
    grep -v '^#include' "$block"
    printf '}\n'
  } >"$wrapped"
  "$compiler" $standard -fsyntax-only -Wall -Wextra -Werror -Wno-unused-variable -Wno-unused-but-set-variable \
    -I"$source/tests/packaging" -I"$source/include" -I"$binary/include" -x "$([ "${block##*.}" = c ] && echo c || echo c++)" \
    "$wrapped" 2>"$work/errors.txt" || fail "$where does not compile with $compiler: $(cat "$work/errors.txt")"
done
[ "$count" -gt 0 ] || fail "no C or C++ block found in README.md or docs/*.md"
echo "$count C and C++ blocks of README.md and docs/*.md compile with $compiler"
