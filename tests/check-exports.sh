#!/bin/sh
# Checks what the shipped library exports against the export list and, for
# the DLL, what it imports, its architecture and its shared section.
# Usage: check-exports.sh LIBRARY.so NM EXPORT-LIST
#        check-exports.sh LIBRARY.dll OBJDUMP EXPORT-LIST x86|x64
set -eu
library=$1
tool=$2
list=$3
arch=${4:-}
fail() { echo "FAIL: $*" >&2; exit 1; }
# "ordinal name" per export, from the list's "ordinal name bytes" lines.
listed=$(grep -Ev '^[[:space:]]*(#|$)' "$list" | awk '{print $1, $2}')
count=$(echo "$listed" | wc -l)
case "$library" in
  *.dll)
    case $arch in
      x86) format=pei-i386 ;;
      x64) format=pei-x86-64 ;;
      *) fail "architecture \"$arch\": x86 or x64 expected" ;;
    esac
    dump=$("$tool" -p "$library")
    echo "$dump" | grep -q "file format $format\$" || fail "not an $arch DLL ($format)"
    # Every name at its ordinal (shown less the base), undecorated.
    echo "$listed" | while read -r ordinal name; do
      echo "$dump" | grep -Eq "^[[:space:]]+\[ *$((ordinal - 1))\] $name\$" || fail "$name is not export $ordinal"
    done
    exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -Ec '^[[:space:]]+\[' || true)
    [ "$exports" -eq "$count" ] || fail "$exports exports, $count expected"
    echo "$dump" | grep -q 'Ordinal Base[[:space:]]*1' || fail "ordinal base is not 1"
    imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll USER32.dll msvcrt.dll " ] || fail "imports: $imports"
    # One section "Shared", shared and writable, holding the flag and the
    # 1485-byte path (1489 bytes, padded at most to the next 4).
    sections=$("$tool" -h "$library")
    shared=$(echo "$sections" | awk '$2 == "Shared" { print $3; getline; print }')
    [ -n "$shared" ] || fail "no section Shared"
    size=$(printf '%d' "0x$(echo "$shared" | head -n 1)")
    [ "$size" -ge 1489 ] && [ "$size" -le 1492 ] || fail "section Shared has $size bytes"
    echo "$shared" | grep -q 'DATA, SHARED' || fail "section Shared is not shared data: $shared"
    echo "$shared" | grep -q 'READONLY' && fail "section Shared is read-only"
    ;;
  *)
    expected=$(echo "$listed" | awk '{print $2}' | sort | tr '\n' ' ')
    names=$("$tool" -D --defined-only "$library" | awk '$2 ~ /^[TtDdBbRrWwVv]$/ {print $3}' | sed 's/@.*//' | sort | tr '\n' ' ')
    [ "$names" = "$expected" ] || fail "exports: $names, expected $expected"
    ;;
esac
echo "exports of $library are as expected"
