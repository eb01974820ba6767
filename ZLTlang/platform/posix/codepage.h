// UTF-16 to Windows code pages without Windows: the Linux backend's
// conversions, and the tool's view of what a conversion loses.
#ifndef ZLTLANG_PLATFORM_POSIX_CODEPAGE_H
#define ZLTLANG_PLATFORM_POSIX_CODEPAGE_H

#include "ZLTlang.h"

// The table of kCodePageList[index] as glibc's tables alone give it, before
// Windows' answers are applied, into entries (65536 of them, zero-filled: 0
// where the code page does not hold the unit, else a byte b as b, a lead and
// trail byte as lead << 8 | trail); the converter's tables start from it, and
// the generator of codepage_windows.cpp compares it with Windows. 1, or 0 when
// iconv has no converter for the code page. Calls are not made concurrently.
int CodePageGlibcTable(int index, uint16_t* entries);

#endif
