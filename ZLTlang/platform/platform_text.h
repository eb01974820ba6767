// The platform layer's text conversions: the library and the tool both
// convert through these (platform.h names the rest of the layer).
// win32/text.cpp forwards them to Windows, posix/codepage.cpp implements them.
#ifndef ZLTLANG_PLATFORM_TEXT_H
#define ZLTLANG_PLATFORM_TEXT_H

#include "ZLTlang.h"

const int kSystemCodePage = 0;  // the system's ANSI code page
// Converts zero-terminated UTF-16, terminator included, to codePage. Characters
// the code page cannot hold become its default character. Returns the bytes
// written (terminator included), or with capacity 0 the bytes needed; 0 when
// the code page is unknown or the result does not fit. Never writes past
// capacity. The code pages known are those of support/codepage_list.h, on
// every platform.
int PlatformConvertToCodePage(int codePage, const ZLTchar* text, char* into, int capacity);
// The same for the first units units of text (1 or more), which need not be
// terminated and are converted without a terminator. 0 also when units is 0
// or less.
int PlatformConvertUnitsToCodePage(int codePage, const ZLTchar* text, int units, char* into, int capacity);
// Converts the first units units of text (0 or more, units + 1 of them
// readable) and a terminator into buffer (size bytes, 1 or more). Where they
// do not fit, buffer receives the longest prefix of whole characters that
// fits with its terminator; an unknown code page leaves an empty text.
// Returns 1.
int PlatformConvertFitting(int codePage, const ZLTchar* text, int units, char* buffer, int size);
// The same through PlatformConvertUnitsToCodePage, for the backends: a
// conversion fails on a short buffer, so the prefix is found by measuring
// prefixes, halving the range each time.
int ConvertFittingByUnits(int codePage, const ZLTchar* text, int units, char* buffer, int size);
// 1 when byte is a double-byte lead byte in the system's ANSI code page.
int PlatformIsLeadByte(unsigned char byte);
// The bytes (1 or more) of the character that starts the zero-terminated text
// in the system's ANSI code page; 1 for a byte that starts no character.
int PlatformAnsiCharacterBytes(const char* text);
// Converts zero-terminated text in the system's ANSI code page, terminator
// included, to UTF-16 (bytes that form no character become U+FFFD). Returns
// the units written (terminator included), or with capacity 0 the units
// needed; 0 when the result does not fit. Never writes past capacity.
int PlatformConvertFromSystemCodePage(const char* text, ZLTchar* into, int capacity);

#endif
