#!/bin/sh
# Boots the private Wine prefix once before the Windows tests run in parallel,
# and gives the version-probe programs their own Windows versions.
# Usage: wine-boot.sh PREFIX [WINEARCH]
# WINEARCH win32 makes a 32-bit Windows; win64 one that runs 64-bit and, as
# 64-bit Windows does, 32-bit programs. A prefix of another kind is made anew.
set -e
prefix=$1
arch=${2:-}
. "$(dirname "$0")/wine-env.sh"
command -v wine >/dev/null || { echo "wine is not installed: the Windows tests cannot run" >&2; exit 1; }
if [ "$arch" = win64 ] && [ ! -x /usr/lib/wine/wine64 ] && ! command -v wine64 >/dev/null; then
  echo "wine64 is not installed: the 64-bit Windows tests cannot run" >&2
  exit 1
fi
# Build trees that share the prefix take turns booting it; the lock is not
# handed to the programs (the wineserver outlives the boot).
if [ -z "${ZLT_WINE_BOOT_LOCKED:-}" ]; then
  mkdir -p "$(dirname "$prefix")"
  ZLT_WINE_BOOT_LOCKED=1 exec flock -o "$prefix.lock" sh "$0" "$@"
fi
if [ -n "$arch" ] && [ -f "$prefix/system.reg" ] && ! grep -q "^#arch=$arch\$" "$prefix/system.reg"; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
if [ ! -f "$prefix/system.reg" ]; then
  if [ -n "$arch" ]; then WINEARCH=$arch wineboot -i; else wineboot -i; fi
  wineserver -w
fi
wine reg add 'HKCU\Software\Wine\AppDefaults\version_win98_test.exe' /v Version /d win98 /f >/dev/null
wine reg add 'HKCU\Software\Wine\AppDefaults\version_nt40_test.exe' /v Version /d nt40 /f >/dev/null
wineserver -w
echo "Wine prefix ready: $prefix${arch:+ ($arch)}"
