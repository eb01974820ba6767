// UTF-16 to Windows code pages without Windows: the Linux backend's
// conversions, and the tool's view of what a conversion loses.
#ifndef ZLTLANG_PLATFORM_POSIX_CODEPAGE_H
#define ZLTLANG_PLATFORM_POSIX_CODEPAGE_H

#include "ZLTlang.h"

// Like WideCharToMultiByte with flags 0 and a source length of -1: converts
// zero-terminated text, terminator included, to codePage (0, 1, 3 and 65001
// are UTF-8). Units the code page does not hold become '?', unpaired
// surrogates in UTF-8 U+FFFD. Returns the bytes written, or with capacity 0
// the bytes needed; 0 when the code page is unknown or the result does not
// fit, in which case the characters that fit whole are left in into.
int CodePageConvert(int codePage, const ZLTchar* text, char* into, int capacity);

// For the generator of codepage_windows.cpp: the table of codePage as glibc's
// tables alone give it, before Windows' answers are applied, into entries
// (65536 of them: 0 where the code page does not hold the unit, else a byte
// b as b, a lead and trail byte as lead << 8 | trail). 1 or 0.
int CodePageBaseTable(int codePage, uint16_t* entries);

#endif
