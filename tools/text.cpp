/*
 * Converts text between UTF-8 and UTF-16 and gives the small helpers that messages about text
 * need: columns, code point names, visibility and number parsing. Both directions go through a
 * single char32_t code point, decoded by DecodeUtf8 or CharacterAt and written by an Append
 * function. The two directions treat bad input differently: malformed UTF-8 stops the conversion,
 * while a lone surrogate in UTF-16 is replaced and the conversion goes on. The functions keep no
 * state between calls.
 */
#include "text.h"

#include <cstdio>

namespace text {

// Moves at past the sequence only on success; on failure at and codePoint are unchanged, so the
// caller can report the offset. E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
bool DecodeUtf8(std::string_view bytes, size_t& at, char32_t& codePoint) {
    if (at >= bytes.size()) return false;
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    size_t length;
    char32_t value;
    char32_t least;
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    // at is below the size here, so the subtraction cannot wrap; a sequence cut off by the end of
    // the text fails before any byte past it is read.
    if (bytes.size() - at < length) return false;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // least catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (value < least || value > 0x10FFFF || IsSurrogate(value)) return false;
    codePoint = value;
    at += length;
    return true;
}

// Does not check c: a surrogate would come out as three bytes that DecodeUtf8 refuses, so callers
// replace it first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// On failure out keeps what was converted before the bad sequence, and badAt gets the byte offset
// where that sequence starts.
bool Utf8ToUtf16(std::string_view bytes, std::u16string& out, size_t* badAt) {
    out.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        char32_t c;
        if (!DecodeUtf8(bytes, at, c)) {
            if (badAt) *badAt = at;
            return false;
        }
        AppendUtf16(out, c);
    }
    return true;
}

// at must be below units.size(). A surrogate without its partner is returned as it is with length
// 1, so a loop that adds length always advances.
char32_t CharacterAt(std::u16string_view units, size_t at, size_t& length) {
    const char32_t unit = units[at];
    if (IsHighSurrogate(unit) && at + 1 < units.size() && IsLowSurrogate(units[at + 1])) {
        length = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00);
    }
    length = 1;
    return unit;
}

// lossy is only ever set to true, so the caller must clear it beforehand; one flag can then cover
// several texts.
std::string Utf16ToUtf8(std::u16string_view units, bool* lossy) {
    std::string out;
    for (size_t at = 0; at < units.size();) {
        size_t length;
        char32_t c = CharacterAt(units, at, length);
        if (IsSurrogate(c)) {
            c = 0xFFFD;
            if (lossy) *lossy = true;
        }
        AppendUtf8(out, c);
        at += length;
    }
    return out;
}

bool IsVisible(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // C0, DEL, C1
    if (IsSurrogate(c)) return false;
    if (c == 0x00AD) return false;                              // soft hyphen
    if (c >= 0x200B && c <= 0x200F) return false;               // zero-width and direction marks
    if (c >= 0x2028 && c <= 0x202E) return false;               // separators, embeddings
    if (c >= 0x2060 && c <= 0x206F) return false;               // joiners, invisible operators, isolates
    if (c == 0xFEFF) return false;                              // byte-order mark
    if (c >= 0xFFF9 && c <= 0xFFFB) return false;               // interlinear annotation
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;               // noncharacters
    // The mask drops the lowest bit and the plane, so this matches the last two code points of
    // every plane, such as U+1FFFF.
    if ((c & 0xFFFE) == 0xFFFE) return false;                   // U+xFFFE, U+xFFFF
    if (c >= 0xE0000 && c <= 0xE007F) return false;             // tags
    return true;
}

unsigned ColumnOf(std::string_view bytes, size_t lineStart, size_t at) {
    unsigned column = 1;
    for (size_t i = lineStart; i < at && i < bytes.size(); ++i) {
        // Continuation bytes do not count, so columns are in code points: after the two bytes of
        // an accented letter the column is 2, not 3.
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// Takes decimal, or hexadecimal after 0x, with no sign or blanks; value is written only on
// success. A bare "0x" is too short for the prefix test and fails on the x.
bool ParseUnsigned(std::string_view digits, uint32_t limit, uint32_t& value) {
    uint64_t result = 0;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return false;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        result = result * base + d;
        // Testing after each digit keeps result within 32 bits before the next multiplication, so
        // the 64-bit sum cannot overflow however long the text is.
        if (result > limit) return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

}  // namespace text
