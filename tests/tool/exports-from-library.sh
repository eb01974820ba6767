#!/bin/sh
# Fails when PROGRAM defines any of the library's exports or its platform
# core itself: those must come from the shipped libZLTlang.so.
# Usage: exports-from-library.sh PROGRAM
symbols=$(nm --defined-only "$1") || exit 1
if printf '%s\n' "$symbols" | grep -E ' (GetActiveLanguage|GetLanguageString[AW]|InitializeZLTlagTls|SetActiveLanguage|SetInitZLTlagIniFile|SetMLGFile|ShowZLTlagIniFile|UnInitializeZLTlagTls|LibraryEntry|PlatformSlotAllocate)$'; then
  echo "$1 holds its own copy of the library" >&2
  exit 1
fi
