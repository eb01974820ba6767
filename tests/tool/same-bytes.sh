#!/bin/sh
# The tool on the example catalogue gives the bytes in expected/, which the
# Linux tool wrote: compile (also of the table with CRLF line ends), dump (to
# a file and to standard output), check --ini, export-po, import-po, pseudo
# and ini (on the table with language IDs in its labels) and get (through the
# library), and the round trips of a translated table through the exchange
# formats of translators' tools (XLIFF and CSV by translate-toolkit, Qt's TS
# by lconvert) back into a copy without its translations, which must then
# be the table again. The files sit in a directory whose name is outside
# every ANSI code page and are named by absolute paths, on Windows with the
# drive letter and backslashes.
# Usage: same-bytes.sh SOURCE_DIR native TOOL
#        same-bytes.sh SOURCE_DIR wine TOOL.exe WINEPREFIX
#        same-bytes.sh SOURCE_DIR write TOOL   (writes expected/ with the Linux tool)
set -eu
source=$1
mode=$2
tool=$3
wineprefix=${4:-}
expected=$source/tests/tool/expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dir="$work/données Ω テ"
mkdir "$dir"
fail() { echo "FAIL ($mode): $*" >&2; exit 1; }

case $mode in
  native | write)
    zltlang() { (cd "$dir" && "$tool" "$@"); }
    name() { printf '%s' "$1"; }
    ;;
  wine)
    zltlang() { (cd "$dir" && sh "$source/tests/wine-run.sh" "$wineprefix" "$tool" "$@"); }
    name() { printf 'Z:%s' "$1" | tr / '\\'; }
    ;;
  *) fail "unknown mode" ;;
esac
same() {
  if [ "$mode" = write ]; then cp "$2" "$expected/$1"; else cmp "$expected/$1" "$2" || fail "$3 differs from expected/$1"; fi
}

cp "$source/examples/texts.tsv" "$source/examples/ZLTlang.ini" "$dir/"
sed 's/$/\r/' "$source/examples/texts.tsv" >"$dir/tëxts crlf.tsv"

zltlang compile "$(name "$dir/texts.tsv")" -o "$(name "$dir/texts.mlg")" >/dev/null
same texts.mlg "$dir/texts.mlg" "compile"
zltlang compile "$(name "$dir/tëxts crlf.tsv")" -o "$(name "$dir/tëxts crlf.mlg")" >/dev/null
same texts.mlg "$dir/tëxts crlf.mlg" "compile of the CRLF table"

zltlang dump "$(name "$dir/texts.mlg")" -o "$(name "$dir/dump.tsv")"
same dump.tsv "$dir/dump.tsv" "dump -o"
zltlang dump "$(name "$dir/texts.mlg")" >"$work/dump-stdout.tsv"
same dump.tsv "$work/dump-stdout.tsv" "dump to standard output"

# Messages name the files as given: relative names here.
status=0
zltlang check texts.mlg --ini ZLTlang.ini >"$work/check.txt" 2>&1 || status=$?
[ $status -eq 0 ] || fail "check exits with $status"
same check.txt "$work/check.txt" "check --ini"

zltlang export-po "$(name "$dir/texts.mlg")" --lang 1 --language fr -o "$(name "$dir/fr.po")" >/dev/null
sed 's/^"PO-Revision-Date: .*"$/"PO-Revision-Date: (date)\\n"/' "$dir/fr.po" >"$work/fr.po"
same fr.po "$work/fr.po" "export-po (but for the date)"
sed 's/^msgstr "Quitter"$/msgstr "Sortir"/' "$dir/fr.po" >"$dir/fr édité.po"
zltlang import-po "$(name "$dir/fr édité.po")" --lang 1 --into "$(name "$dir/texts.tsv")" >/dev/null
same imported.tsv "$dir/texts.tsv" "import-po"

sed '1s/\tEnglish\tFrançais\tРусский\t日本語$/\tEnglish [0x0409]\tFrançais [0x040C]\tРусский [0x0419]\t日本語 [0x0411]/' \
  "$source/examples/texts.tsv" >"$dir/labelled.tsv"
cmp -s "$source/examples/texts.tsv" "$dir/labelled.tsv" && fail "the labels were not given IDs"
zltlang pseudo "$(name "$dir/labelled.tsv")" -o "$(name "$dir/pseudo.tsv")" 2>/dev/null
same pseudo.tsv "$dir/pseudo.tsv" "pseudo"
zltlang ini "$(name "$dir/pseudo.tsv")" -o "$(name "$dir/pseudo.ini")" 2>/dev/null
same pseudo.ini "$dir/pseudo.ini" "ini"
zltlang compile pseudo.tsv -o pseudo.mlg >/dev/null 2>&1
status=0
zltlang check pseudo.mlg --table pseudo.tsv --ini pseudo.ini >"$work/check-pseudo.txt" 2>&1 || status=$?
[ $status -eq 0 ] || fail "check of the pseudo table exits with $status"
same check-pseudo.txt "$work/check-pseudo.txt" "check --table --ini of the pseudo table"
zltlang export-po pseudo.mlg --lang 4 --table pseudo.tsv -o pseudo.po >/dev/null
sed 's/^"PO-Revision-Date: .*"$/"PO-Revision-Date: (date)\\n"/' "$dir/pseudo.po" >"$work/pseudo.po"
same pseudo.po "$work/pseudo.po" "export-po --table of the pseudo language (but for the date)"

# get reads a private copy of the settings file, whatever its name.
zltlang get --ini "$(name "$dir/ZLTlang.ini")" --mlg "$(name "$dir/texts.mlg")" --lang 0x040C 100 103 >"$work/get.txt"
zltlang get --ini "$(name "$dir/ZLTlang.ini")" --mlg "$(name "$dir/texts.mlg")" --lang 0x0411 --ansi 100 >>"$work/get.txt"
same get.txt "$work/get.txt" "get"
cmp -s "$source/examples/ZLTlang.ini" "$dir/ZLTlang.ini" || fail "get changed the settings file"
# Round trips: export-po, there and back with the converters, import-po into
# the table with the translations' column emptied; the table comes back.
roundtrip() {  # NAME TABLE THERE BACK EXTENSION: the converters, each given its input and output file
  zltlang compile "$(name "$dir/$2")" -o "$(name "$dir/rt.mlg")" >/dev/null 2>&1
  zltlang export-po "$(name "$dir/rt.mlg")" --lang 1 --table "$(name "$dir/$2")" -o "$(name "$dir/rt.po")" >/dev/null
  rm -f "$dir/rt-back.po"
  $3 "$dir/rt.po" "$dir/rt-there.$5" >/dev/null 2>&1 || fail "$1: $3 fails"
  $4 "$dir/rt-there.$5" "$dir/rt-back.po" >/dev/null 2>&1 || fail "$1: $4 fails"
  awk -F'\t' 'BEGIN { OFS = "\t" } /^#/ || $1 == "id" { print; next } { $NF = ""; print }' "$dir/$2" >"$dir/rt-empty.tsv"
  cmp -s "$dir/$2" "$dir/rt-empty.tsv" && fail "$1: the column was not emptied"
  zltlang import-po "$(name "$dir/rt-back.po")" --lang 1 --into "$(name "$dir/rt-empty.tsv")" >/dev/null ||
    fail "$1: import-po refuses what came back"
  cmp "$dir/$2" "$dir/rt-empty.tsv" || fail "$1: the table does not come back"
}
cp "$source/tests/tool/roundtrip.tsv" "$dir/rt.tsv"
grep -v 'not through CSV' "$source/tests/tool/roundtrip.tsv" >"$dir/rt-csv.tsv"
if command -v po2xliff >/dev/null && command -v xliff2po >/dev/null; then
  roundtrip XLIFF rt.tsv po2xliff xliff2po xlf
  roundtrip CSV rt-csv.tsv po2csv csv2po csv
else
  echo "skipped: the XLIFF and CSV round trips need translate-toolkit (po2xliff, po2csv)" >&2
fi
if command -v lconvert >/dev/null; then
  lconvert_there() { lconvert -i "$1" -o "$2"; }
  roundtrip TS rt.tsv lconvert_there lconvert_there ts
else
  echo "skipped: the TS round trip needs Qt's lconvert (qttools5-dev-tools)" >&2
fi

echo "zltlang ($mode) gives the expected bytes"
