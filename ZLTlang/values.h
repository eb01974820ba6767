// Cleaning and parsing of values read from the settings file. Texts are
// zero-terminated in the system's ANSI code page.
#ifndef ZLTLANG_VALUES_H
#define ZLTLANG_VALUES_H

#include <stdint.h>

#include "platform/platform.h"
#include "support/value_text.h"

// The comparison and search of settings values in the system's code page
// (inline: the library's own reads use the support rules directly).
// Negative, 0 or positive; double-byte characters compare as one unit.
inline int CompareText(const char* first, const char* second) {
    return CompareAnsiText(first, second, PlatformIsLeadByte);
}
// First occurrence of the non-empty pattern in value, never at a trail byte; or null.
inline const char* FindText(const char* value, const char* pattern) {
    return FindAnsiText(value, pattern, PlatformIsLeadByte);
}
// Collapses runs of blanks (space, tab, double quote) to one space and trims.
void NormalizeBlanks(char* value);
// Cuts a "//" comment and normalises what is left.
void CutComment(char* value);
// Decimal, or hexadecimal after "0x" / "0X"; 0 for text without a number.
uint32_t ParseNumber(const char* value);

#endif
