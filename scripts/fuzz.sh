#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz) and runs each for N seconds
# (default 30) on its seed corpus. New inputs go to build/fuzz/corpus/, never
# into the committed seeds. Fails when a target finds a fault; the input that
# shows it is left in build/fuzz/artifacts/, the run's output in build/fuzz/run-logs/.
# Every target runs even after a failure; build/fuzz/run-logs/results gets one
# line per target, "passed TARGET" or "failed TARGET".
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

# Only the fuzz programs are built, not the rest of the project; a name with
# no source is left to fail below, as a target that does not run.
buildable=()
for target in "${targets[@]}"; do
  if [ -f "fuzz/$target.cpp" ]; then buildable+=("$target"); fi
done
cmake --preset fuzz
[ ${#buildable[@]} -eq 0 ] || cmake --build --preset fuzz --target "${buildable[@]}"

mkdir -p build/fuzz/run-logs
results=build/fuzz/run-logs/results
: >"$results"
status=0

# Each target is one process on one core: as many run at once as there are
# cores for this script (ZLT_FUZZ_JOBS sets it, else ZLT_JOBS); the outcomes
# are reported in order once all have ended.
jobs=${ZLT_FUZZ_JOBS:-${ZLT_JOBS:-$(nproc)}}
for target in "${targets[@]}"; do
  program=build/fuzz/fuzz/$target
  [ -x "$program" ] || continue
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target/
  log=build/fuzz/run-logs/$target.log
  mkdir -p "$corpus" "$artifacts"
  rm -f "$log.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  ( set +e
    "$program" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1
    echo $? >"$log.status" ) &
done
wait

for target in "${targets[@]}"; do
  program=build/fuzz/fuzz/$target
  artifacts=build/fuzz/artifacts/$target/
  log=build/fuzz/run-logs/$target.log
  if [ ! -x "$program" ]; then
    echo "no fuzz target $target" >&2
    echo "failed $target" >>"$results"
    status=1
    continue
  fi
  printf '\n==== %s, %s s\n' "$target" "$seconds"
  if [ "$(cat "$log.status" 2>/dev/null)" = 0 ]; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    echo "passed $target" >>"$results"
  else
    tail -n 60 "$log"
    echo "$target FAILED (log $log, inputs in $artifacts)" >&2
    echo "failed $target" >>"$results"
    status=1
  fi
done
exit $status
