// UTF-8 and UTF-16 helpers for the zltlang tool's readers and writers.
#ifndef ZLTLANG_TOOLS_TEXT_H
#define ZLTLANG_TOOLS_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/utf.h"

namespace text {

// Decodes one UTF-8 character at bytes[at]. On success stores it in codePoint,
// advances at and returns true. Overlong forms, encoded surrogates, values
// above U+10FFFF and cut sequences are refused; at is then left unchanged.
bool DecodeUtf8(std::string_view bytes, size_t& at, char32_t& codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf16(std::u16string& out, char32_t codePoint);

// The whole of bytes as UTF-16; false (out undefined) on invalid UTF-8, with
// the byte offset of the first bad sequence in badAt.
bool Utf8ToUtf16(std::string_view bytes, std::u16string& out, size_t* badAt = nullptr);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD and set *lossy.
std::string Utf16ToUtf8(std::u16string_view units, bool* lossy = nullptr);

using ::IsHighSurrogate;
using ::IsLowSurrogate;
using ::IsSurrogate;

// The character starting at units[at] (a pair counts as one); sets length to
// 1 or 2. An unpaired surrogate is returned as itself.
char32_t CharacterAt(std::u16string_view units, size_t at, size_t& length);

// False for control characters, invisible format characters, separators
// other than the space, and noncharacters: what a dump writes as escapes.
bool IsVisible(char32_t codePoint);

// 1-based column of byte offset at in a line starting at lineStart, counted
// in characters (every byte that does not continue a UTF-8 sequence).
unsigned ColumnOf(std::string_view bytes, size_t lineStart, size_t at);

// "U+00E9"
std::string CodePointName(char32_t codePoint);

// Decimal or 0x/0X hexadecimal, nothing else; false when not a number or
// above limit.
bool ParseUnsigned(std::string_view digits, uint32_t limit, uint32_t& value);

}  // namespace text

#endif
