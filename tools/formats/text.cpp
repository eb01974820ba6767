/*
 * Converts text between UTF-8 and UTF-16 and supplies the small checks and parsers that go with
 * it. The whole-string conversions walk their input one character at a time: a decoder gives a
 * code point and moves the offset on, then an encoder appends it to the output. The encoding rules
 * themselves come from support/utf.h. No state is kept between calls.
 */
#include "text.h"

#include <cstdio>

#include "support/ascii.h"
#include "support/utf.h"

namespace text {

bool DecodeUtf8(std::string_view bytes, size_t& at, char32_t& codePoint) {
    uint32_t c;
    // The leading :: is needed, as the plain name would find this function's own namespace first.
    // The uint32_t local is there because char32_t is a distinct type.
    if (!::DecodeUtf8(bytes.data(), bytes.size(), &at, &c)) return false;
    codePoint = c;
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    unsigned char bytes[kUtf8MaxBytes];
    const int length = EncodeUtf8(c, kUnpairedKeep, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

void AppendUtf16(std::u16string& out, char32_t c) {
    uint16_t units[2];
    const int count = EncodeUtf16(c, units);
    for (int k = 0; k < count; ++k) out.push_back(static_cast<char16_t>(units[k]));
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string& out, size_t* badAt) {
    out.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        char32_t c;
        if (!DecodeUtf8(bytes, at, c)) {
            // A failed decode leaves at unmoved, so it is still the start of the bad sequence.
            if (badAt) *badAt = at;
            return false;
        }
        AppendUtf16(out, c);
    }
    return true;
}

char32_t CharacterAt(std::u16string_view units, size_t at, size_t& length) {
    unsigned count;
    // At the end of the text 0 stands in for the next unit; it is no low surrogate, so a final
    // high surrogate stays single. The caller must keep at below units.size().
    const char32_t c = Utf16Character(units[at], at + 1 < units.size() ? units[at + 1] : 0, &count);
    length = count;
    return c;
}

std::string Utf16ToUtf8(std::u16string_view units, bool* lossy) {
    std::string out;
    for (size_t at = 0; at < units.size();) {
        size_t length;
        const char32_t c = CharacterAt(units, at, length);
        // Only ever set, not cleared, so the caller initialises it and can gather the result of
        // several calls.
        if (IsSurrogate(c) && lossy) *lossy = true;
        unsigned char bytes[kUtf8MaxBytes];
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(EncodeUtf8(c, kUnpairedReplace, bytes)));
        at += length;
    }
    return out;
}

bool IsVisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
    if (IsSurrogate(c)) return false;
    if (c == 0x00AD) return false;                   // soft hyphen
    if (c >= 0x200B && c <= 0x200F) return false;    // zero-width and direction marks
    if (c >= 0x2028 && c <= 0x202E) return false;    // separators, embeddings
    if (c >= 0x2060 && c <= 0x206F) return false;    // joiners, invisible operators, isolates
    if (c == 0xFEFF) return false;                   // byte-order mark
    if (c >= 0xFFF9 && c <= 0xFFFB) return false;    // interlinear annotation
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;    // noncharacters
    // The mask ignores the plane, so U+1FFFF is caught as U+FFFF is.
    if ((c & 0xFFFE) == 0xFFFE) return false;        // U+xFFFE, U+xFFFF
    if (c >= 0xE0000 && c <= 0xE007F) return false;  // tags
    return true;
}

unsigned ColumnOf(std::string_view bytes, size_t lineStart, size_t at) {
    unsigned column = 1;
    for (size_t i = lineStart; i < at && i < bytes.size(); ++i) {
        // For "é" (C3 A9) only C3 counts, so the offset after it is column 2.
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

bool ParseUnsigned(std::string_view digits, uint32_t limit, uint32_t& value) {
    uint64_t result = 0;
    int base = 10;
    // A bare "0x" is too short to match and fails as decimal at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base) return false;
        result = result * base + d;
        // Checking after each digit keeps result within 32 bits before the next multiplication, so
        // the 64-bit sum can't overflow.
        if (result > limit) return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

}  // namespace text
