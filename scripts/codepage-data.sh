#!/usr/bin/env bash
# Regenerates ZLTlang/platform/posix/codepage_windows.cpp, the Linux converter's
# Windows runs: builds the native preset's windows_answers.exe (MinGW) and
# codepage_data, records WideCharToMultiByte's answers under Wine in the
# build tree's own prefix, and writes the runs from them. The native suite's
# codepage_data_current test fails while the checked-in file differs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
cmake --preset native >/dev/null
cmake --build --preset native --target windows_answers codepage_data
tests/wine-boot.sh "$PWD/$build/wineprefix" >/dev/null
tests/wine-run.sh "$PWD/$build/wineprefix" "$build/windows_answers.exe" "$build/windows-answers.bin"
"$build/codepage_data" "$build/windows-answers.bin" ZLTlang/platform/posix/codepage_windows.cpp
echo "ZLTlang/platform/posix/codepage_windows.cpp written"
