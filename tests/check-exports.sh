#!/bin/sh
# Checks what the shipped library exports and, for the DLL, what it imports.
# Usage: check-exports.sh LIBRARY OBJDUMP-OR-NM
set -eu
library=$1
tool=$2
expected="GetActiveLanguage GetLanguageStringA GetLanguageStringW InitializeZLTlagTls SetActiveLanguage SetInitZLTlagIniFile SetMLGFile ShowZLTlagIniFile UnInitializeZLTlagTls"
fail() { echo "FAIL: $*" >&2; exit 1; }
case "$library" in
  *.dll)
    dump=$("$tool" -p "$library")
    # Ordinal n names the n-th export in alphabetical order, undecorated.
    n=1
    for name in $expected; do
      echo "$dump" | grep -Eq "^[[:space:]]+\[ *$((n - 1))\] $name\$" || fail "$name is not export $n"
      n=$((n + 1))
    done
    exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -Ec '^[[:space:]]+\[' || true)
    [ "$exports" -eq 9 ] || fail "$exports exports, 9 expected"
    echo "$dump" | grep -q 'Ordinal Base[[:space:]]*1' || fail "ordinal base is not 1"
    imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll USER32.dll msvcrt.dll " ] || fail "imports: $imports"
    ;;
  *)
    names=$("$tool" -D --defined-only "$library" | awk '$2 ~ /^[TtDdBbRrWwVv]$/ {print $3}' | sed 's/@.*//' | sort | tr '\n' ' ')
    [ "$names" = "$expected " ] || fail "exports: $names"
    ;;
esac
echo "exports of $library are as expected"
