#!/bin/sh
# The long run of the settings writers' kill tests: KILLS writers killed at
# random points of in-place rewrites at each size (one page to 256 KiB) on
# the build tree's file system and on /dev/shm, and KILLS writers killed
# while replacing a file, whose temporary files the next write removes.
# Usage: scripts/write-kills.sh [BUILD_DIR] [KILLS]   (defaults: build/native 4000)
set -eu
build=${1:-build/native}
kills=${2:-4000}
export ZLT_KILLS="$kills" ZLT_TEST_BINARY_DIR="$(cd "$build" && pwd)"
"$build/tests/write_kill_test" | grep -E '^\[ figures \]|OK|FAILED'
"$build/tests/writer_test" --gtest_filter='Writer.KilledWritersLeaveAtMostAHandfulOfTemporaries' |
    grep -E '^\[ figures \]|OK|FAILED'
