#!/bin/sh
# Runs a Windows program under Wine in the build tree's private prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# Wine 8.0 itself now and then dies of SIGSEGV as a program ends, when
# several programs start together on a Wine server that has just started
# (about one such program in seventy, after its last line of output). A
# Windows program's own faults end it with an exception code, never a signal,
# so a run that ends by a signal is said, and made once more.
prefix=$1
shift
. "$(dirname "$0")/wine-env.sh"
wine "$@"
status=$?
if [ "$status" -gt 128 ] && [ "$status" -le 192 ]; then
  echo "wine-run.sh: wine ended by signal $((status - 128)) running $1; running it once more" >&2
  wine "$@"
  status=$?
fi
exit "$status"
