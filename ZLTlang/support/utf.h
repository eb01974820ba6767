// UTF-16 and UTF-8: one character at a time, with an explicit rule for
// surrogates that are not part of a pair.
#ifndef ZLTLANG_SUPPORT_UTF_H
#define ZLTLANG_SUPPORT_UTF_H

#include <stddef.h>
#include <stdint.h>

inline int IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline int IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline int IsSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// What encoding does with a surrogate that is not part of a pair.
enum UnpairedSurrogate {
    kUnpairedRefuse,   // the text has no UTF-8 form
    kUnpairedReplace,  // it becomes U+FFFD
    kUnpairedKeep,     // it is encoded like any other code point (three bytes)
};

const int kUtf8MaxBytes = 4;

// The character that starts with unit, next being the unit after it (0 when
// there is none): a high and a low surrogate make one character and *length
// 2; anything else is itself and *length 1.
inline uint32_t Utf16Character(uint32_t unit, uint32_t next, unsigned* length) {
    if (IsHighSurrogate(unit) && IsLowSurrogate(next)) {
        *length = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
    }
    *length = 1;
    return unit;
}

// c (at most U+10FFFF) as UTF-8 into out (kUtf8MaxBytes bytes). A
// surrogate follows policy. Returns the number of bytes, 0 when refused.
inline int EncodeUtf8(uint32_t c, UnpairedSurrogate policy, unsigned char* out) {
    if (IsSurrogate(c)) {
        if (policy == kUnpairedRefuse) return 0;
        if (policy == kUnpairedReplace) c = 0xFFFD;
    }
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// Decodes the UTF-8 character at bytes[*at] of size bytes. On success stores
// it in *codePoint, advances *at and returns 1. Overlong forms, encoded
// surrogates, values above U+10FFFF and cut sequences are refused with 0,
// *at unchanged.
int DecodeUtf8(const char* bytes, size_t size, size_t* at, uint32_t* codePoint);

// The UTF-8 sequence at bytes[at] (end bytes in all) as MultiByteToWideChar
// with CP_UTF8 reads it: 1 when it is one character, 0 when it becomes one
// U+FFFD; either way *length gets the bytes it takes. A refused sequence
// takes its lead byte and the continuation bytes that still fitted; one that
// would run past the end takes what is left when atTextEnd is 1 (end is the
// end of everything being read), else it is judged on the bytes there are.
int Utf8WindowsStep(const char* bytes, size_t end, size_t at, int atTextEnd, size_t* length);

// The bytes of the UTF-8 character that starts the zero-terminated text, 1
// for a byte that starts none.
int Utf8CharacterBytes(const char* text);

// codePoint as one or two UTF-16 units into out; returns how many.
int EncodeUtf16(uint32_t codePoint, uint16_t* out);

#endif
