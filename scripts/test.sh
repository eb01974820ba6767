#!/usr/bin/env bash
# Every test: installs what a fresh Debian 12 machine lacks, then runs the
# native suite, the Windows suite under Wine, both sanitizer suites and a
# short run of every fuzz target. Fails when any of them cannot run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

step() { printf '\n==== %s\n' "$*"; }

step "native build and tests"
cmake --preset native
cmake --build --preset native
ctest --preset native

step "Windows build (MinGW-w64) and tests under Wine"
cmake --preset win32
cmake --build --preset win32
ctest --preset win32

step "AddressSanitizer and UndefinedBehaviorSanitizer build and tests"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan

step "ThreadSanitizer build and tests"
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

step "fuzz targets, 30 seconds each"
scripts/fuzz.sh 30
