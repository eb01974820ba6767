#!/usr/bin/env bash
# Every test: installs what a fresh Debian 12 machine lacks, then runs the
# native suite and the Windows suite under Wine. Fails when either cannot run.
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
