#!/bin/sh
# Boots the private Wine prefix once before the Windows tests run in parallel,
# and gives the version-probe programs their own Windows versions.
set -e
prefix=$1
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
command -v wine >/dev/null || { echo "wine is not installed: the Windows tests cannot run" >&2; exit 1; }
if [ ! -f "$prefix/system.reg" ]; then
  wineboot -i
  wineserver -w
fi
wine reg add 'HKCU\Software\Wine\AppDefaults\version_win98_test.exe' /v Version /d win98 /f >/dev/null
wine reg add 'HKCU\Software\Wine\AppDefaults\version_nt40_test.exe' /v Version /d nt40 /f >/dev/null
wineserver -w
echo "Wine prefix ready: $prefix"
