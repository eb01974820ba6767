#!/bin/sh
# Checks what the shipped library exports against the export list and, for
# the DLL, what it imports.
# Usage: check-exports.sh LIBRARY OBJDUMP-OR-NM EXPORT-LIST
set -eu
library=$1
tool=$2
list=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
# "ordinal name" per export, from the list's "ordinal name bytes" lines.
listed=$(grep -Ev '^[[:space:]]*(#|$)' "$list" | awk '{print $1, $2}')
count=$(echo "$listed" | wc -l)
case "$library" in
  *.dll)
    dump=$("$tool" -p "$library")
    # Every name at its ordinal (shown less the base), undecorated.
    echo "$listed" | while read -r ordinal name; do
      echo "$dump" | grep -Eq "^[[:space:]]+\[ *$((ordinal - 1))\] $name\$" || fail "$name is not export $ordinal"
    done
    exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -Ec '^[[:space:]]+\[' || true)
    [ "$exports" -eq "$count" ] || fail "$exports exports, $count expected"
    echo "$dump" | grep -q 'Ordinal Base[[:space:]]*1' || fail "ordinal base is not 1"
    imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll USER32.dll msvcrt.dll " ] || fail "imports: $imports"
    ;;
  *)
    expected=$(echo "$listed" | awk '{print $2}' | sort | tr '\n' ' ')
    names=$("$tool" -D --defined-only "$library" | awk '$2 ~ /^[TtDdBbRrWwVv]$/ {print $3}' | sed 's/@.*//' | sort | tr '\n' ' ')
    [ "$names" = "$expected" ] || fail "exports: $names, expected $expected"
    ;;
esac
echo "exports of $library are as expected"
