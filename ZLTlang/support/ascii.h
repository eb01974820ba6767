// ASCII character helpers that do not depend on the locale, and the names of
// the settings file's language sections.
#ifndef ZLTLANG_SUPPORT_ASCII_H
#define ZLTLANG_SUPPORT_ASCII_H

#include <stddef.h>

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// 1 when the length bytes of a and b are equal without regard to ASCII case.
int AsciiEqualNoCase(const char* a, const char* b, size_t length);

// The value of the hexadecimal digit c, or -1 when c is none.
int HexDigitValue(char c);

// "Lang000", "Lang001", ...: the section of language index into out.
// Returns the length, or 0 when it does not fit capacity.
const size_t kLanguageSectionCapacity = 32;
size_t LanguageSectionName(unsigned long index, char* out, size_t capacity);

#endif
