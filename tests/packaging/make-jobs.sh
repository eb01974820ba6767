#!/bin/sh
# cmake/make-jobs.sh, the presets' build tool: the job count make gets from
# the machine, from ZLT_JOBS, from the command and from a calling make.
# Usage: make-jobs.sh SOURCE_DIR
set -eu
tool=$1/cmake/make-jobs.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'all:\n\t@echo "flags: $(MAKEFLAGS)"\n' >"$work/Makefile"
cores=$(nproc)
fail() { echo "FAIL: $*" >&2; exit 1; }
# ZLT_JOBS (empty: unset) | arguments | the -j make must get
while IFS='|' read -r jobs arguments expected; do
  if [ -n "$jobs" ]; then got=$(cd "$work" && env -u MAKEFLAGS ZLT_JOBS="$jobs" "$tool" $arguments)
  else got=$(cd "$work" && env -u MAKEFLAGS -u ZLT_JOBS "$tool" $arguments); fi
  case " $got " in
  *" $expected "*) ;;
  *) fail "ZLT_JOBS=$jobs make-jobs.sh $arguments: \"$got\", not $expected" ;;
  esac
done <<CASES
||-j$cores
2||-j2
1||-j1
|-j 3|-j3
2|-j 3|-j3
|--jobs=5|-j5
CASES
for bad in 0 x -1; do
  if (cd "$work" && ZLT_JOBS=$bad "$tool" >/dev/null 2>"$work/error"); then fail "ZLT_JOBS=$bad accepted"; fi
  grep -q 'ZLT_JOBS' "$work/error" || fail "ZLT_JOBS=$bad: $(cat "$work/error")"
done
echo "make-jobs.sh: counts from the machine, ZLT_JOBS and the command"
