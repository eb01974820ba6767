// Cleaning and parsing of values read from the settings file. Texts are
// zero-terminated in the system's ANSI code page.
#ifndef ZLTLANG_VALUES_H
#define ZLTLANG_VALUES_H

#include <stdint.h>

// Negative, 0 or positive; double-byte characters compare as one unit.
int CompareText(const char* first, const char* second);
// First occurrence of the non-empty pattern in value, never at a trail byte; or null.
const char* FindText(const char* value, const char* pattern);
// Collapses runs of blanks (space, tab, double quote) to one space and trims.
void NormalizeBlanks(char* value);
// Cuts a "//" comment and normalises what is left.
void CutComment(char* value);
// Decimal, or hexadecimal after "0x" / "0X"; 0 for text without a number.
uint32_t ParseNumber(const char* value);

#endif
