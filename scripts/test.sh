#!/usr/bin/env bash
# Every test: installs what a fresh Debian 12 machine lacks, then runs the
# native suite, the x86 and x64 Windows suites under Wine, both sanitizer suites and a
# short run of every fuzz target. A failure does not stop the run: every
# suite and every fuzz target runs, a summary of all of them closes the
# output, and the exit status is non-zero when anything failed.
# ZLT_FUZZ_SECONDS (default 30) sets each fuzz target's run.
set -uo pipefail
cd "$(dirname "$0")/.."

# The suites, in order: preset, then title. A new preset is one more line.
suites=(
    "native   native build and tests"
    "win32    Windows build for x86 (MinGW-w64) and tests under Wine"
    "win64    Windows build for x64 (MinGW-w64 x86_64) and tests under 64-bit Wine"
    "asan     AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
    "tsan     ThreadSanitizer build and tests"
)
fuzz_seconds=${ZLT_FUZZ_SECONDS:-30}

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

# Configures, builds and tests one preset; records the outcome.
suite() {
    local preset=$1 title=$2 list cases args
    step "$title"
    configure_args "$preset"
    if ! cmake --preset "$preset" ${args[@]+"${args[@]}"}; then record failed "$preset" "configure failed"; return; fi
    if ! cmake --build --preset "$preset"; then record failed "$preset" "build failed"; return; fi
    built+="$preset "
    list=build/$preset/Testing/Temporary/LastTestsFailed.log
    rm -f "$list"
    if ctest --preset "$preset"; then
        record passed "$preset"
    elif [ -s "$list" ]; then
        # Lines are "NUMBER:NAME"; the Google Test cases that failed are in the run's log.
        cases=$(grep -ao '^\[  FAILED  \] [A-Za-z0-9_./]*' "build/$preset/Testing/Temporary/LastTest.log" |
            cut -c14- | grep -F . | sort -u | paste -sd" " -)
        record failed "$preset" "$(cut -d: -f2- "$list" | paste -sd' ' -)${cases:+ (cases: $cases)}"
    else
        record failed "$preset" "ctest failed (no list of failed tests)"
    fi
}

step "installing what is missing"
if scripts/install-deps.sh; then record passed "install-deps"; else record failed "install-deps"; fi

for entry in "${suites[@]}"; do
    read -r preset title <<<"$entry"
    suite "$preset" "$title"
done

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
