#!/usr/bin/env bash
# The Windows peer benchmark: builds the DLL, the empty string-table DLL and
# zltlang_bench_win32.exe with MinGW-w64 in build/bench-<preset> and runs the
# program under Wine in a private prefix there.
# Usage: bench-wine.sh [win32|win64 [BASELINE.dll]]   (win32, the 32-bit DLL,
# by default; win64 builds the x64 twin and runs it under 64-bit Wine).
# BASELINE.dll, a Windows path (Z:\... for a Linux file), is another build
# of the DLL of the same architecture under another name, whose load the
# program times beside this build's.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-win32}
shift || true
case $preset in
  win32) arch=win32 ;;
  win64) arch=win64 ;;
  *) echo "usage: $0 [win32|win64 [BASELINE.dll]]" >&2; exit 2 ;;
esac
dir=build/bench-$preset
cmake --preset "$preset" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZLTLANG_BENCH=ON -DZLTLANG_TESTS=OFF >/dev/null
cmake --build "$dir" -j "${ZLT_BENCH_JOBS:-4}" --target zltlang_bench_win32
export WINEPREFIX="$PWD/$dir/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEARCH=$arch wineboot -i
  wineserver -w
fi
wine "$dir/zltlang_bench_win32.exe" "$@"
