#!/bin/sh
# The presets' build tool: make with one job per core of the machine (as
# many as nproc counts for this process), or ZLT_JOBS of them, unless the
# command (cmake --build -j N, CMAKE_BUILD_PARALLEL_LEVEL) or a calling make
# already gives a count.
case " $* ${MAKEFLAGS:-} " in
*" -j"* | *" --jobs"* | *"--jobserver"*) exec make "$@" ;;
esac
jobs=${ZLT_JOBS:-$(nproc 2>/dev/null || echo 1)}
case $jobs in
'' | *[!0-9]* | 0)
  echo "make-jobs.sh: ZLT_JOBS is \"$jobs\": a number of jobs, 1 or more, expected" >&2
  exit 2
  ;;
esac
exec make -j"$jobs" "$@"
