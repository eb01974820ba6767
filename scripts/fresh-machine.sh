#!/usr/bin/env bash
# A maintainer's check before a release: the README's two commands on a fresh
# machine. Builds a minimal Debian 12 in a chroot (debootstrap --variant=minbase,
# then only g++, cmake and git), clones this repository's HEAD into it and
# runs scripts/demo.sh, then scripts/test.sh, with an empty environment (as
# cron, containers and some CI runners give), as root. Needs root, debootstrap
# and the network to the Debian mirror; not part of the tests.
#
# Usage: scripts/fresh-machine.sh [DIR]   (default build/fresh-machine; made anew)
# ZLT_DEBIAN_MIRROR names another mirror (default http://deb.debian.org/debian).
# ZLT_JOBS, when set, is passed on to both commands; otherwise they take
# the cores this script may use (run it under taskset to give it fewer).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine.sh: run as root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-machine.sh: apt-get install debootstrap" >&2; exit 1; }
root=$(mkdir -p "${1:-build/fresh-machine}" && cd "${1:-build/fresh-machine}" && pwd)
mirror=${ZLT_DEBIAN_MIRROR:-http://deb.debian.org/debian}
step() { printf '\n==== %s\n' "$*"; }

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
mount_into() { # TYPE-or-bind SOURCE TARGET
  mkdir -p "$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$3"; else mount -t "$1" "$2" "$3"; fi
  mounted+=("$3")
}

step "debootstrap --variant=minbase bookworm $root/debian ($mirror)"
rm -rf "$root/debian"
debootstrap --variant=minbase bookworm "$root/debian" "$mirror" >"$root/debootstrap.log" 2>&1 ||
  { tail -20 "$root/debootstrap.log"; exit 1; }
chroot_root=$root/debian
# Its root a mount point of its own, as a machine's is (mount namespaces
# made inside take it private).
mount_into bind "$chroot_root" "$chroot_root"
mount_into proc proc "$chroot_root/proc"
mount_into sysfs sysfs "$chroot_root/sys"
mount_into bind /dev "$chroot_root/dev"
mount_into devpts devpts "$chroot_root/dev/pts"
mount_into tmpfs tmpfs "$chroot_root/dev/shm"
cp /etc/resolv.conf "$chroot_root/etc/resolv.conf"
in_chroot() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ${ZLT_JOBS:+ZLT_JOBS=$ZLT_JOBS} chroot "$chroot_root" "$@"; }

step "apt-get install g++ cmake git"
in_chroot apt-get update -q >/dev/null
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q g++ cmake git >/dev/null

step "git clone of HEAD ($(git rev-parse --short HEAD)) into /root/ZLTlang"
git clone -q --no-hardlinks "$PWD" "$chroot_root/root/ZLTlang"
git -C "$chroot_root/root/ZLTlang" checkout -q "$(git rev-parse HEAD)"

status=0
for command in scripts/demo.sh scripts/test.sh; do
  step "$command with an empty environment"
  start=$(date +%s)
  if in_chroot /bin/sh -c "cd /root/ZLTlang && $command" >"$root/$(basename "$command" .sh).log" 2>&1; then
    echo "$command passed in $(($(date +%s) - start)) s (log: $root/$(basename "$command" .sh).log)"
  else
    status=1
    tail -40 "$root/$(basename "$command" .sh).log"
    echo "$command FAILED after $(($(date +%s) - start)) s (log: $root/$(basename "$command" .sh).log)"
  fi
done
du -sh "$chroot_root/root/ZLTlang/build" 2>/dev/null || true
exit $status
