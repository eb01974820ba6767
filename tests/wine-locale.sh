#!/bin/sh
# Wine with an empty environment, as cron, a chroot or a container gives it:
# a folder that a Windows program makes under a name in several scripts has
# that name on Linux, so the tests' non-ASCII file names work anywhere.
# Usage: wine-locale.sh WINEPREFIX WORK_DIR
set -eu
prefix=$1
work=$2/wine-locale
rm -rf "$work"
mkdir -p "$work"
for name in 'données N° 36' 'café' '中' 'Ж한ก'; do
  windows=$(printf 'Z:%s/%s' "$work" "$name" | tr / '\\')
  env -i PATH=/usr/bin:/bin HOME="${HOME:-/root}" sh "$(dirname "$0")/wine-run.sh" "$prefix" cmd /c mkdir "$windows"
  [ -d "$work/$name" ] || { printf "FAIL: cmd /c mkdir %s made: %s\n" "$windows" "$(ls "$work")" >&2; exit 1; }
  rmdir "$work/$name"
done
echo "Wine names files in UTF-8 with an empty environment"
