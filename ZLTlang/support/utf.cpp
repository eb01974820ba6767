/*
 * Decodes UTF-8 under two rules and splits code points into UTF-16 units. DecodeUtf8 is all or
 * nothing and moves its position only on success; Utf8CharacterBytes builds on it. Utf8WindowsStep
 * yields no code point, only a verdict and a length, so a caller can step over a bad sequence.
 */
#include "utf.h"

int DecodeUtf8(const char* bytes, size_t size, size_t* at, uint32_t* codePoint) {
    if (*at >= size) return 0;
    const unsigned char lead = static_cast<unsigned char>(bytes[*at]);
    size_t length;
    uint32_t value;
    uint32_t least;
    if (lead < 0x80) {
        *codePoint = lead;
        ++*at;
        return 1;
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
        return 0;
    }
    // Cannot wrap: *at is below size here.
    if (size - *at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[*at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
    // below 0x800.
    if (value < least || value > 0x10FFFF || IsSurrogate(value)) return 0;
    *codePoint = value;
    *at += length;
    return 1;
}

int Utf8CharacterBytes(const char* text) {
    // Stopping at the terminator keeps a cut character from being read past it. Empty text also
    // gives 1.
    size_t size = 0;
    while (size < kUtf8MaxBytes && text[size]) ++size;
    size_t at = 0;
    uint32_t c;
    return DecodeUtf8(text, size, &at, &c) ? static_cast<int>(at) : 1;
}

int EncodeUtf16(uint32_t c, uint16_t* out) {
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out[0] = static_cast<uint16_t>(0xD800 + (c >> 10));
        out[1] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
        return 2;
    }
    out[0] = static_cast<uint16_t>(c);
    return 1;
}

int Utf8WindowsStep(const char* bytes, size_t end, size_t at, int atTextEnd, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    *length = 1;
    if (lead < 0x80) return 1;
    // Continuation bytes after the lead, and the lead's value bits.
    size_t following = lead >= 0xC2 && lead <= 0xDF   ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                       : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                      : 0;
    if (following == 0) return 0;
    if (atTextEnd && at + 1 + following > end) {
        *length = end - at;
        return 0;
    }
    static const unsigned char kMask[] = {0, 0x1F, 0x0F, 0x07};
    uint32_t value = lead & kMask[following];
    size_t next = at + 1;
    // Takes the next byte when it continues the sequence.
    auto take = [&](void) {
        if (next >= end) return 0;
        // The XOR maps continuation bytes 0x80 to 0xBF onto 0 to 0x3F; other bytes land at 0x40 or
        // above.
        const unsigned char c = static_cast<unsigned char>(bytes[next]) ^ 0x80;
        if (c >= 0x40) return 0;
        value = (value << 6) | c;
        *length = ++next - at;
        return 1;
    };
    // Ranges are checked on partial values, so *length stops at the bytes taken so far. The limit
    // is 0x10000 >> 12.
    if (following == 3 && (!take() || value < 0x10)) return 0;  // overlong four-byte form
    if (following >= 2) {
        if (value >= 0x110) return 0;                   // above U+10FFFF
        if (!take() || value < 0x20) return 0;          // overlong three-byte form
        // ED A0 gives 0x360, which is 0xD800 >> 6. Four-byte values are at least 0x400 here.
        if (value >= 0x360 && value < 0x380) return 0;  // a surrogate
    }
    return take() && value >= 0x80;
}
