#!/usr/bin/env bash
# Every test: installs what a fresh Debian 12 machine lacks, then runs the
# native suite, the x86 and x64 Windows suites under Wine, both sanitizer suites and a
# short run of every fuzz target. A failure does not stop the run: every
# suite and every fuzz target runs, a summary of all of them closes the
# output, and the exit status is non-zero when anything failed.
# ZLT_FUZZ_SECONDS (default 30) sets each fuzz target's run. ZLT_JOBS sets
# the number of build jobs, of tests at once and of fuzz targets at once
# (default: one per core, as nproc counts them). The Windows
# suites' tests, which mostly take turns on one core, run while the next
# suite builds; one suite's tests run at a time. The summary names the
# processor paths a suite could not test here (ZLTLANG_CPU=avx2 or sse2 in the
# environment takes the paths of a processor without AVX-512 or AVX2).
set -uo pipefail
cd "$(dirname "$0")/.."

# The suites, in order: preset, whether its tests run beside the next build
# ("beside") or before it ("-"), then title. A new preset is one more line.
suites=(
    "native   -        native build and tests"
    "win32    beside   Windows build for x86 (MinGW-w64) and tests under Wine"
    "win64    beside   Windows build for x64 (MinGW-w64 x86_64) and tests under 64-bit Wine"
    "asan     -        AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
    "tsan     -        ThreadSanitizer build and tests"
)
fuzz_seconds=${ZLT_FUZZ_SECONDS:-30}
export CTEST_PARALLEL_LEVEL=${ZLT_JOBS:-$(nproc)}

results=()  # one line per step: "passed NAME" or "failed NAME: what failed"
passed=0
failed=0
step() { printf '\n==== %s\n' "$*"; }
record() {  # record passed|failed NAME [DETAIL]
    if [ "$1" = passed ]; then
        passed=$((passed + 1))
        results+=("passed  $2")
    else
        failed=$((failed + 1))
        results+=("FAILED  $2${3:+: $3}")
    fi
}

built=" "  # the presets whose build succeeded

# What a preset's configure step is given beyond the preset: the x64 suite
# runs its 32-bit peers from the x86 suite's build rather than building them.
configure_args() {
    args=()
    case $1 in
    win64)
        if [[ $built == *" win32 "* ]]; then
            args=("-DZLTLANG_X86_PEER_BUILD=$PWD/build/win32")
        else
            args=("-DZLTLANG_X86_PEER_BUILD=")
        fi ;;
    esac
}

# Runs one preset's tests; writes "passed" or "failed: WHAT" to its outcome file.
run_tests() {
    local preset=$1 list cases outcome=build/$1/suite-outcome
    list=build/$preset/Testing/Temporary/LastTestsFailed.log
    rm -f "$list"
    if ctest --preset "$preset"; then
        echo passed >"$outcome"
    elif [ -s "$list" ]; then
        # Lines are "NUMBER:NAME"; the Google Test cases that failed are in the run's log.
        cases=$(grep -ao '^\[  FAILED  \] [A-Za-z0-9_./]*' "build/$preset/Testing/Temporary/LastTest.log" |
            cut -c14- | grep -F . | sort -u | paste -sd" " -)
        echo "failed $(cut -d: -f2- "$list" | paste -sd' ' -)${cases:+ (cases: $cases)}" >"$outcome"
    else
        echo "failed ctest failed (no list of failed tests)" >"$outcome"
    fi
}

# The processor paths the tests of a preset skipped, from their messages
# ("skipped: the AVX2 conversion path needs AVX2; skipped: ..."), one line.
untested_paths() {
    grep -ao 'skipped: .*' "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null |
        sed 's/; skipped: /\n/g; s/^skipped: //' | sed 's/^skipped: //' | sort -u | paste -sd';' - | sed 's/;/; /g'
}

# Records the outcome of a preset's tests from its outcome file.
record_tests() {
    local preset=$1 outcome untested
    outcome=$(cat "build/$preset/suite-outcome" 2>/dev/null || echo "failed the tests left no outcome")
    untested=$(untested_paths "$preset")
    if [ "$outcome" = passed ]; then
        record passed "$preset${untested:+ (not tested here: $untested)}"
    else
        record failed "$preset" "${outcome#failed }${untested:+ (not tested here: $untested)}"
    fi
}

beside=""      # the preset whose tests run in the background
beside_pid=""
# Waits for the tests running in the background, shows their output, records them.
finish_beside() {
    [ -n "$beside" ] || return 0
    wait "$beside_pid"
    step "tests of $beside, run beside the next build"
    cat "build/$beside/suite-tests.log"
    record_tests "$beside"
    beside=""
    beside_pid=""
}

# Configures, builds and tests one preset; records the outcome, or leaves the
# tests running in the background ("beside").
suite() {
    local preset=$1 when=$2 title=$3 args
    step "$title"
    configure_args "$preset"
    if ! cmake --preset "$preset" ${args[@]+"${args[@]}"}; then record failed "$preset" "configure failed"; return; fi
    if ! cmake --build --preset "$preset"; then record failed "$preset" "build failed"; return; fi
    built+="$preset "
    finish_beside
    mkdir -p "build/$preset"
    rm -f "build/$preset/suite-outcome"
    if [ "$when" = beside ]; then
        echo "the tests of $preset run in the background; their output follows when they end"
        run_tests "$preset" >"build/$preset/suite-tests.log" 2>&1 &
        beside=$preset
        beside_pid=$!
    else
        run_tests "$preset"
        record_tests "$preset"
    fi
}

step "installing what is missing"
if scripts/install-deps.sh; then record passed "install-deps"; else record failed "install-deps"; fi

for entry in "${suites[@]}"; do
    read -r preset when title <<<"$entry"
    suite "$preset" "$when" "$title"
done
finish_beside

step "fuzz targets, $fuzz_seconds seconds each"
fuzz_results=build/fuzz/run-logs/results
rm -f "$fuzz_results"
scripts/fuzz.sh "$fuzz_seconds"
fuzz_status=$?
if [ -s "$fuzz_results" ]; then
    while read -r outcome target; do record "$outcome" "fuzz $target"; done <"$fuzz_results"
fi
if [ $fuzz_status -ne 0 ] && ! grep -q '^failed' "$fuzz_results" 2>/dev/null; then
    record failed "fuzz" "scripts/fuzz.sh exited with $fuzz_status"
fi

step "summary"
printf '%s\n' "${results[@]}"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
