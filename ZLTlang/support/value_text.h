// The text rules of settings values, without allocation: comparing and
// searching text in an ANSI code page, collapsing blanks, reading numbers.
// Texts are zero-terminated; isLeadByte tells the code page's lead bytes.
#ifndef ZLTLANG_SUPPORT_VALUE_TEXT_H
#define ZLTLANG_SUPPORT_VALUE_TEXT_H

#include <stddef.h>
#include <stdint.h>

typedef int (*LeadByteTest)(unsigned char byte);

// Negative, 0 or positive; double-byte characters compare as one unit.
int CompareAnsiText(const char* first, const char* second, LeadByteTest isLeadByte);
// First occurrence of the non-empty pattern in value, never at a trail byte; or null.
const char* FindAnsiText(const char* value, const char* pattern, LeadByteTest isLeadByte);
// The length bytes of value with runs of blanks (space, tab, double quote)
// collapsed to one space and trimmed, into out (length + 1 bytes),
// terminated. Returns the new length.
size_t CollapseBlanks(const char* value, size_t length, char* out);
// The same for UTF-16 text, in place: cuts value at its first "//" and
// collapses and trims its blanks. Returns the length left.
size_t CutWideComment(uint16_t* value);
// Cuts value at its first "//" (never at a trail byte), the start of a
// settings value's comment. Returns the length left.
size_t CutAnsiComment(char* value, LeadByteTest isLeadByte);
// 0 when a value read with the default kMissing reads as missing: it equals
// kMissing, so the key is missing or says nothing else.
int SettingsValuePresent(const char* value, LeadByteTest isLeadByte);
// The number in a value whose comment is cut and whose blanks are collapsed:
// decimal, or hexadecimal after "0x" / "0X"; 0 for text without a number.
uint32_t ParseCleanNumber(const char* value, LeadByteTest isLeadByte);

#endif
