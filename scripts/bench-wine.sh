#!/usr/bin/env bash
# The Windows peer benchmark: builds the DLL, the resource-only string DLLs and
# zltlang_bench_win32.exe with MinGW-w64 in build/bench-win32 and runs the
# program under Wine in a private prefix there.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/bench-win32
cmake --preset win32 -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZLTLANG_BENCH=ON -DZLTLANG_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${ZLT_BENCH_JOBS:-6}" --target zltlang_bench_win32
export WINEPREFIX="$PWD/$dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i
  wineserver -w
fi
wine "$dir/zltlang_bench_win32.exe"
