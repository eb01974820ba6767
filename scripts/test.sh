#!/usr/bin/env bash
# Every test: installs what a fresh Debian 12 machine lacks, then runs the
# native suite, the Windows suite under Wine, both sanitizer suites and a
# short run of every fuzz target. Fails when any of them cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

step() { printf '\n==== %s\n' "$*"; }

# Configure, build and test one preset.
suite() {
    step "$2"
    cmake --preset "$1"
    cmake --build --preset "$1"
    ctest --preset "$1"
}

suite native "native build and tests"
suite win32 "Windows build (MinGW-w64) and tests under Wine"
suite asan "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
suite tsan "ThreadSanitizer build and tests"

step "fuzz targets, 30 seconds each"
scripts/fuzz.sh 30
