# Checks both packaging tests share; sourced by native.sh and win32.sh, which
# set prefix, work, source and version and define consumer_configure (the
# consumer project configured into a directory, extra arguments passed on).

fail() { echo "FAIL: $*" >&2; exit 1; }

# The generated header carries the package's version.
check_version_header() {
  major=${version%%.*}
  rest=${version#*.}
  minor=${rest%%.*}
  patch=${rest#*.}
  for macro in "MAJOR $major" "MINOR $minor" "PATCH $patch" "STRING \"$version\""; do
    grep -q "^#define ZLTLANG_VERSION_${macro% *} ${macro#* }\$" "$prefix/include/ZLTlang_version.h" ||
      fail "ZLTlang_version.h lacks ZLTLANG_VERSION_$macro"
  done
}

# find_package takes the installed version and refuses the next major one.
check_version_requirement() {
  consumer_configure "$work/exact" -DZLT_REQUIRED_VERSION="$version" >/dev/null ||
    fail "find_package(ZLTlang $version) fails"
  if consumer_configure "$work/too-new" -DZLT_REQUIRED_VERSION="$((${version%%.*} + 1)).0" >/dev/null 2>&1; then
    fail "find_package(ZLTlang $((${version%%.*} + 1)).0) accepts version $version"
  fi
}

# The example table with a name column: TEXT_<id> for every row.
named_example_table() {
  awk -F'\t' 'BEGIN { OFS = "\t" } NR == 1 { print $0, "name"; next } { print $0, "TEXT_" $1 }' \
    "$source/examples/texts.tsv" >"$1"
}

# A program that links the catalogue target builds on its own from a fresh
# configuration: the header's directory comes with the target, and the
# header is written before the program compiles.
check_catalogue_target() {
  consumer_configure "$work/target-only" >/dev/null || fail "the consumer does not configure"
  cmake --build "$work/target-only" --target ids >/dev/null || fail "building only ids fails"
  [ -f "$work/target-only/include/texts.h" ] || fail "texts.h was not written for ids"
}

# zltlang_add_catalogue in the consumer built in $work/consumer from the table
# $work/texts.tsv: compiled again when the table changes, and a table that
# does not compile fails the build, again at the next build. compile_table TABLE
# MLG compiles a table the same way by hand.
check_catalogue_rules() {
  header=$work/consumer/include/texts.h
  grep -q '^#define TEXT_102 102 /\* Quit \*/$' "$header" || fail "texts.h lacks TEXT_102 with its text"
  cp "$work/consumer/texts.mlg" "$work/before.mlg"
  sed 's/^102\tQuit\t/102\tExit\t/' "$work/texts.tsv" >"$work/changed.tsv"
  cmp -s "$work/texts.tsv" "$work/changed.tsv" && fail "the table edit changed nothing"
  cp "$work/changed.tsv" "$work/texts.tsv"
  cmake --build "$work/consumer" >/dev/null || fail "the build fails after the table changed"
  cmp -s "$work/before.mlg" "$work/consumer/texts.mlg" && fail "the catalogue was not compiled again"
  compile_table "$work/changed.tsv" "$work/expected.mlg"
  cmp "$work/expected.mlg" "$work/consumer/texts.mlg" || fail "the catalogue differs from the compiled table"
  grep -q '^#define TEXT_102 102 /\* Exit \*/$' "$header" || fail "texts.h was not written again"

  # A translation whose directive differs from its base text's fails the build.
  cp "$work/changed.tsv" "$work/texts.tsv"
  awk -F'\t' 'NR == 1 { n = NF } { print } END {
      printf "900\t%%d files\t%%s fichiers"; for (i = 4; i <= n; ++i) printf "\t"; printf "\n" }' \
    "$work/changed.tsv" >"$work/texts.tsv"
  if cmake --build "$work/consumer" >"$work/format-build.txt" 2>&1; then
    fail "the build succeeds with a %d translated as %s"
  fi
  grep -q 'id 900, language 1 .*argument 1 is %d (int) in the base text but %s (string)' "$work/format-build.txt" ||
    fail "the failed build does not name the directives: $(cat "$work/format-build.txt")"

  cp "$work/changed.tsv" "$work/texts.tsv"
  printf 'not-an-id\tbroken\n' >>"$work/texts.tsv"
  for attempt in first second; do
    if cmake --build "$work/consumer" >/dev/null 2>&1; then
      fail "the $attempt build after a broken table succeeds"
    fi
  done
}

# zltlang_add_catalogue(... CHECK [STRICT]): the table's own rules fail the
# build (a text over its maxlen is an error, a translation that drops the
# accelerator a warning), again at the next build; unchecked, both build.
check_catalogue_check() {
  tab=$(printf '\t')
  printf 'id\tEnglish\tDeutsch\tmaxlen\n100\t&File\t&Datei\t\n101\tSave\tSpeichern\t12\n' >"$work/clean.tsv"
  printf 'id\tEnglish\tDeutsch\tmaxlen\n100\t&File\t&Datei\t\n101\tSave all the files\tSpeichern\t12\n' >"$work/long.tsv"
  printf 'id\tEnglish\tDeutsch\tmaxlen\n100\t&File\tDatei\t\n101\tSave\tSpeichern\t12\n' >"$work/accelerator.tsv"
  for mode in unchecked CHECK "CHECK;STRICT"; do
    dir=$work/checked-$(echo "$mode" | tr ';' '-')
    cp "$work/clean.tsv" "$work/checked.tsv"
    consumer_configure "$dir" -DZLT_CHECKED_TABLE="$work/checked.tsv" \
      -DZLT_CHECK="$([ "$mode" = unchecked ] || echo "$mode")" >/dev/null || fail "the consumer with $mode does not configure"
    # table | the build passes (1) or fails (0) unchecked | with CHECK | with CHECK;STRICT | what a failure names
    while IFS="$tab" read -r table unchecked checked strict message; do
      case $mode in unchecked) expected=$unchecked ;; CHECK) expected=$checked ;; *) expected=$strict ;; esac
      cp "$work/$table.tsv" "$work/checked.tsv"
      for attempt in first second; do
        if cmake --build "$dir" --target checked_catalogue_files >"$work/check-build.txt" 2>&1; then
          [ "$expected" = 1 ] || fail "$table.tsv builds with $mode ($attempt build)"
        else
          [ "$expected" = 0 ] || fail "$table.tsv fails with $mode: $(cat "$work/check-build.txt")"
          grep -q -- "$message" "$work/check-build.txt" || fail "$table.tsv with $mode: $(cat "$work/check-build.txt")"
        fi
      done
      if [ "$expected" = 1 ]; then
        compile_table "$work/checked.tsv" "$work/checked-expected.mlg"
        cmp -s "$work/checked-expected.mlg" "$dir/checked.mlg" || fail "$table.tsv with $mode: checked.mlg is not the table's"
      fi
    done <<CASES
clean	1	1	1	-
long	1	0	0	more than its limit of 12
accelerator	1	1	0	warnings fail the check
clean	1	1	1	-
CASES
  done
}
