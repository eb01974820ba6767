#include "ZLTlang.h"

#include <string.h>

#include "context.h"
#include "mlg.h"
#include "platform/platform.h"
#include "reasons.h"
#include "support/utf.h"

#include "platform/cpu.h"

#if defined(ZLT_CPU_AVX512_PATHS)
#include <immintrin.h>

#include "support/unit_masks.h"
#define ZLT_MASKED_MOVES 1
#endif
#if defined(ZLT_CPU_X86)
#include <immintrin.h>
#endif

// Loads the context's table and records how the load ended.
static int LoadTable(LanguageContext* context) { return NoteTableLoad(context, LoadStringTable(context)); }

extern "C" ZLTLANG_EXPORT int ZLTAPI SetMLGFile(uint32_t index, const ZLTchar* path) {
    LanguageContext* context = FindContext(index);
    if (!context || !path) return 0;
    int32_t n = 0;
    while (path[n]) {
        // A name longer than a signed count can hold cannot be recorded.
        if (n == INT32_MAX) return 0;
        ++n;
    }
    if (n == 0) return 0;
    int changed = n != context->mlgPathLength;
    for (int32_t i = 0; !changed && i < n; ++i) changed = path[i] != context->mlgPath[i];
    if (!changed) return 1;

    context->reloadPending = 1;
    if (context->mlgPath) {
        PlatformGlobalRelease(context->mlgPath);
        context->mlgPath = nullptr;
    }
    ZLTchar* copy = static_cast<ZLTchar*>(PlatformGlobalAllocate(sizeof(ZLTchar) * (static_cast<size_t>(n) + 1)));
    if (!copy) {
        context->mlgPathLength = 0;
        return 0;
    }
    for (int32_t i = 0; i <= n; ++i) copy[i] = path[i];
    context->mlgPath = copy;
    context->mlgPathLength = n;
    return 1;
}

// Loads the table when a load is pending, then finds the text of stringId;
// null when the id is not in the table.
static inline const ZLTchar* FindString(LanguageContext* context, uint32_t stringId) {
    if (context->reloadPending == 1) LoadTable(context);
    return FindStringText(context->strings, stringId);
}

// Moves n bytes, n a constant that the compiler turns into register moves.
template <size_t n>
static inline void Move(unsigned char* to, const unsigned char* from) {
    memcpy(to, from, n);
}

// Copies a text longer than WriteText moves itself, then its terminator: 1.
// Apart, so that the lookups' own path makes no call.
__attribute__((noinline)) static int WriteLongText(ZLTchar* buffer, const ZLTchar* text, uint32_t units) {
    memcpy(buffer, text, sizeof(ZLTchar) * static_cast<size_t>(units));
    buffer[units] = 0;
    return 1;
}

// Writes units units of text and a terminator into buffer (they do not
// overlap): 1. Texts up to 128 units are copied by two overlapping moves of
// their size class, without a call of the C library's memcpy.
static inline int WriteText(ZLTchar* buffer, const ZLTchar* text, uint32_t units) {
    unsigned char* d = reinterpret_cast<unsigned char*>(buffer);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const size_t bytes = sizeof(ZLTchar) * static_cast<size_t>(units);
    if (bytes > 256) {
        return WriteLongText(buffer, text, units);
    } else if (bytes > 128) {
        Move<128>(d, s);
        Move<128>(d + bytes - 128, s + bytes - 128);
    } else if (bytes > 64) {
        Move<64>(d, s);
        Move<64>(d + bytes - 64, s + bytes - 64);
    } else if (bytes > 32) {
        Move<32>(d, s);
        Move<32>(d + bytes - 32, s + bytes - 32);
    } else if (bytes >= 16) {
        Move<16>(d, s);
        Move<16>(d + bytes - 16, s + bytes - 16);
    } else if (bytes >= 8) {
        Move<8>(d, s);
        Move<8>(d + bytes - 8, s + bytes - 8);
    } else if (bytes >= 4) {
        Move<4>(d, s);
        Move<4>(d + bytes - 4, s + bytes - 4);
    } else if (bytes) {
        Move<2>(d, s);
    }
    buffer[units] = 0;
    return 1;
}

// The units of a table's text that a buffer of maxChars units takes.
static inline uint32_t UnitsFitting(const ZLTchar* text, int maxChars) {
    uint32_t units = StringTextLength(text);
    if (maxChars <= 0)
        units = 0;
    else if (units > static_cast<uint32_t>(maxChars))
        units = static_cast<uint32_t>(maxChars);
    return units;
}

// GetLanguageStringW of a context with a valid buffer.
static inline int CopyStringW(LanguageContext* context, uint32_t stringId, ZLTchar* buffer, int maxChars) {
    const ZLTchar* text = FindStringText(context->strings, stringId);
    if (!text) return 0;
    return WriteText(buffer, text, UnitsFitting(text, maxChars));
}

#if defined(ZLT_MASKED_MOVES)
// The same with AVX-512 masked moves: a text of up to 128 units is four
// 64-byte moves, each under a mask cut to the text, with no branch on its
// length. The length is the last thing a lookup loads, so a branch on it is
// resolved late and, guessed wrong, throws away the lookups begun after it.
// Units outside a mask are neither read nor written.
__attribute__((target("avx512f,avx512bw,bmi2"), noinline)) static int CopyStringWMasked(LanguageContext* context,
                                                                                        uint32_t stringId,
                                                                                        ZLTchar* buffer, int maxChars) {
    const ZLTchar* text = FindStringText(context->strings, stringId);
    if (!text) return 0;
    const uint32_t units = UnitsFitting(text, maxChars);
    if (units > 128) return WriteLongText(buffer, text, units);
    const UnitMasks masks = MasksForUnits(units);
    for (int k = 0; k < 4; ++k) {
        const __m512i lanes = _mm512_maskz_loadu_epi16(masks.part[k], text + 32 * k);
        _mm512_mask_storeu_epi16(buffer + 32 * k, masks.part[k], lanes);
    }
    buffer[units] = 0;
    return 1;
}
#endif

// The same after the pending load, apart from the lookups that find their
// table loaded.
__attribute__((noinline)) static int LoadThenCopyStringW(LanguageContext* context, uint32_t stringId, ZLTchar* buffer,
                                                         int maxChars) {
    LoadTable(context);
    return CopyStringW(context, stringId, buffer, maxChars);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringW(uint32_t index, uint32_t stringId, ZLTchar* buffer,
                                                        int maxChars) {
    LanguageContext* context = FindContext(index);
    if (!context || !buffer) return 0;
    if (context->reloadPending == 1) return LoadThenCopyStringW(context, stringId, buffer, maxChars);
#if defined(ZLT_MASKED_MOVES)
    if (g_cpu.maskedMoves) return CopyStringWMasked(context, stringId, buffer, maxChars);
#endif
    return CopyStringW(context, stringId, buffer, maxChars);
}

// GetLanguageStringA of a context with a code page and a valid buffer.
static inline int ConvertStringA(LanguageContext* context, int32_t codePage, uint32_t stringId, char* buffer,
                                 int bufferSize) {
    const ZLTchar* text = FindStringText(context->strings, stringId);
    if (!text) return 0;
    // The text as GetLanguageStringW would cut it to bufferSize units; one
    // that then does not fit is cut to whole characters, and an unknown code
    // page leaves an empty text rather than an unterminated fragment.
    const int32_t length = static_cast<int32_t>(StringTextLength(text));
    const int32_t units = length < bufferSize ? length : bufferSize;
    if (bufferSize > 0) return PlatformConvertFitting(codePage, text, units, buffer, bufferSize);
    return 1;
}

// The same after the pending load.
__attribute__((noinline)) static int LoadThenConvertStringA(LanguageContext* context, int32_t codePage,
                                                            uint32_t stringId, char* buffer, int bufferSize) {
    LoadTable(context);
    return ConvertStringA(context, codePage, stringId, buffer, bufferSize);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringA(uint32_t index, uint32_t stringId, char* buffer,
                                                        int bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    if (!context->languages) return 0;
    if (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount) return 0;
    // A negative capacity describes no buffer, and without a buffer only a
    // capacity of 0 (measuring nothing) is taken. INT_MAX is refused: the
    // UTF-16 text of that many units and its terminator take 2 * INT_MAX + 2
    // bytes, a size past 32 bits.
    if (bufferSize < 0 || bufferSize == INT32_MAX || (!buffer && bufferSize != 0)) return 0;
    const int32_t codePage = context->languages[context->activeLanguage].codePage;
    if (context->reloadPending == 1) return LoadThenConvertStringA(context, codePage, stringId, buffer, bufferSize);
    return ConvertStringA(context, codePage, stringId, buffer, bufferSize);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringLengthW(uint32_t index, uint32_t stringId, int32_t* unitsOut) {
    LanguageContext* context = FindContext(index);
    if (!context || !unitsOut) return 0;
    const ZLTchar* text = FindString(context, stringId);
    if (!text) return 0;
    *unitsOut = static_cast<int32_t>(StringTextLength(text));
    return 1;
}

// The UTF-8 form of a text, written as far as whole characters fit: the
// state of one conversion.
struct Utf8Writing {
    const ZLTchar* text;
    uint32_t units;
    uint32_t at;  // the next unit to convert
    unsigned char* out;
    size_t room;     // bytes the text may take, without its terminator
    size_t written;  // bytes written so far
};

// Converts the units from w->at until end (or the text's end; a pair that
// starts before end is taken whole) one character at a time. An unpaired
// surrogate becomes U+FFFD, as Windows converts it. 0 when a character did
// not fit, which ends the conversion.
static inline int Utf8Characters(Utf8Writing* w, uint32_t end) {
    const ZLTchar* const text = w->text;
    unsigned char* const out = w->out;
    const size_t room = w->room;
    const uint32_t units = w->units;
    uint32_t i = w->at;
    size_t n = w->written;
    int fitted = 1;
    while (i < end) {
        uint32_t c = text[i];
        if (c < 0x800) {
            // One byte or two, without a branch on which: a second byte
            // stored for an ASCII unit is overwritten by what follows, if
            // only by the terminator (room leaves a byte for it).
            const size_t two = c >= 0x80;
            if (n + 1 + two > room) {
                fitted = 0;
                break;
            }
            out[n] = static_cast<unsigned char>(two ? 0xC0 | (c >> 6) : c);
            out[n + 1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            n += 1 + two;
            ++i;
        } else if (IsHighSurrogate(c) && i + 1 < units && IsLowSurrogate(text[i + 1])) {
            if (n + 4 > room) {
                fitted = 0;
                break;
            }
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            out[n] = static_cast<unsigned char>(0xF0 | (c >> 18));
            out[n + 1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            out[n + 2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[n + 3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            n += 4;
            i += 2;
        } else {
            if (n + 3 > room) {
                fitted = 0;
                break;
            }
            if (IsSurrogate(c)) c = 0xFFFD;
            out[n] = static_cast<unsigned char>(0xE0 | (c >> 12));
            out[n + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            out[n + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            n += 3;
            ++i;
        }
    }
    w->at = i;
    w->written = n;
    return fitted;
}

// The whole text: its leading ASCII units eight at a time, packed together
// (SSE2), then one character at a time (in most scripts a text's letters of
// two bytes come between its spaces, so that eight ASCII units together are
// rare after its first letter).
static inline void Utf8Text(Utf8Writing* w) {
#if defined(__SSE2__)
    while (w->units - w->at >= 8 && w->room - w->written >= 8) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w->text + w->at));
        const __m128i ascii =
            _mm_cmpeq_epi16(_mm_and_si128(lanes, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w->out + w->written), _mm_packus_epi16(lanes, lanes));
        w->at += 8;
        w->written += 8;
    }
#endif
    Utf8Characters(w, w->units);
}

#if defined(ZLT_CPU_X86)
// For the shuffle path: for each mask m of the two-byte units among eight,
// the bytes kept of their two-byte forms (each unit's lead, and the trail of
// those in m) in order, then -1s; and their number.
struct Utf8Shuffles {
    signed char keep[256][16];
    unsigned char length[256];
};
constexpr Utf8Shuffles MakeUtf8Shuffles() {
    Utf8Shuffles shuffles{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int j = 0; j < 8; ++j) {
            shuffles.keep[m][n++] = static_cast<signed char>(2 * j);
            if (m >> j & 1) shuffles.keep[m][n++] = static_cast<signed char>(2 * j + 1);
        }
        shuffles.length[m] = static_cast<unsigned char>(n);
        while (n < 16) shuffles.keep[m][n++] = -1;
    }
    return shuffles;
}
alignas(16) constexpr Utf8Shuffles kUtf8Shuffles = MakeUtf8Shuffles();

// The whole text without AVX-512, where the processor has AVX2 (and so
// SSSE3's byte shuffle): eight units below U+0800 a round, each as the two
// bytes of its two-byte form, of which one shuffle keeps the lead alone for
// ASCII units; a round with a unit from U+0800 on goes one character at a
// time. A round stores 16 bytes, of which the bytes behind its own are
// overwritten by what follows: so rounds run only while the rest of the
// text fits whatever it holds, and eight units or more follow.
__attribute__((target("avx2"), noinline)) static void Utf8TextShuffled(Utf8Writing* w) {
    const ZLTchar* const text = w->text;
    unsigned char* const out = w->out;
    const uint32_t units = w->units;
    uint32_t i = w->at;
    size_t n = w->written;
    while (units - i >= 16 && w->room - n >= 3 * size_t(units - i) + 16) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i wide = _mm_cmpgt_epi16(_mm_min_epu16(lanes, _mm_set1_epi16(0x800)), _mm_set1_epi16(0x7FF));
        if (_mm_movemask_epi8(wide)) {
            w->at = i;
            w->written = n;
            Utf8Characters(w, i + 8);
            i = w->at;
            n = w->written;
            continue;
        }
        const __m128i two = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(0x7F));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(two, _mm_setzero_si128())));
        const __m128i lead = _mm_blendv_epi8(lanes, _mm_or_si128(_mm_srli_epi16(lanes, 6), _mm_set1_epi16(0xC0)), two);
        const __m128i trail =
            _mm_slli_epi16(_mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80)), 8);
        const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kUtf8Shuffles.keep[m]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_shuffle_epi8(_mm_or_si128(lead, trail), keep));
        n += kUtf8Shuffles.length[m];
        i += 8;
    }
    w->at = i;
    w->written = n;
    Utf8Characters(w, units);
}
#endif

#if defined(ZLT_MASKED_MOVES)
#define ZLT_COMPRESS_TARGET target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")
// One round of up to 32 units (those of mask) with AVX-512: each unit below
// U+0800 as the two bytes of its two-byte form, lead byte low and trail byte
// high, of which VBMI2's byte compression keeps the lead alone for ASCII
// units.
struct Utf8Round {
    __m512i bytes;
    __mmask32 wide;      // units from U+0800 on, which the round does not convert
    __mmask32 twoBytes;  // units from U+0080 on
};
__attribute__((ZLT_COMPRESS_TARGET, always_inline)) inline Utf8Round Utf8RoundOf(const ZLTchar* text, __mmask32 mask) {
    const __m512i lanes = _mm512_maskz_loadu_epi16(mask, text);
    const __mmask32 wide = _mm512_mask_cmpge_epu16_mask(mask, lanes, _mm512_set1_epi16(0x800));
    const __mmask32 twoBytes = _mm512_mask_cmpge_epu16_mask(mask, lanes, _mm512_set1_epi16(0x80));
    // The bytes kept: each unit's low one, and the high one of two-byte units.
    const __mmask64 keep =
        _mm512_movepi8_mask(_mm512_mask_mov_epi16(_mm512_maskz_mov_epi16(mask, _mm512_set1_epi16(0x80)), twoBytes,
                                                  _mm512_set1_epi16(static_cast<short>(0x8080))));
    const __m512i lead =
        _mm512_mask_mov_epi16(lanes, twoBytes, _mm512_or_si512(_mm512_srli_epi16(lanes, 6), _mm512_set1_epi16(0xC0)));
    const __m512i trail = _mm512_maskz_mov_epi16(
        twoBytes, _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(lanes, _mm512_set1_epi16(0x3F)), 8),
                                  _mm512_set1_epi16(static_cast<short>(0x8000))));
    return {_mm512_maskz_compress_epi8(keep, _mm512_or_si512(lead, trail)), wide, twoBytes};
}

// The bytes of a round of count units.
__attribute__((ZLT_COMPRESS_TARGET, always_inline)) inline uint32_t Utf8RoundLength(const Utf8Round& round,
                                                                                    uint32_t count) {
    return count + static_cast<uint32_t>(_mm_popcnt_u32(_cvtmask32_u32(round.twoBytes)));
}

// The whole text round by round, a round with a unit from U+0800 on, or one
// whose form would not fit, one character at a time.
__attribute__((ZLT_COMPRESS_TARGET, noinline)) static void Utf8TextRounds(Utf8Writing* w) {
    while (w->at < w->units) {
        const uint32_t left = w->units - w->at;
        const uint32_t count = left < 32 ? left : 32;
        const Utf8Round round = Utf8RoundOf(w->text + w->at, _bzhi_u32(~0u, count));
        const uint32_t length = Utf8RoundLength(round, count);
        if (round.wide || length > w->room - w->written) {
            if (!Utf8Characters(w, w->at + count)) return;
            continue;
        }
        _mm512_mask_storeu_epi8(w->out + w->written, _bzhi_u64(~0ull, length), round.bytes);
        w->at += count;
        w->written += length;
    }
}

// GetLanguageStringU8 of a context with a valid buffer, with AVX-512 rounds:
// a text of up to 128 units below U+0800 whose form fits is four rounds,
// with no other branch on its length; any other text goes round by round.
__attribute__((ZLT_COMPRESS_TARGET, noinline)) static int CopyStringU8Compressed(LanguageContext* context,
                                                                                 uint32_t stringId, char* buffer,
                                                                                 int32_t bufferSize) {
    const ZLTchar* text = FindStringText(context->strings, stringId);
    if (!text) return 0;
    const uint32_t units = StringTextLength(text);
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    const size_t room = static_cast<size_t>(bufferSize) - 1;
    if (units <= 128) {
        const UnitMasks masks = MasksForUnits(units);
        Utf8Round round[4];
        __mmask32 wide = 0;
        uint32_t twoBytes = 0;
        for (int k = 0; k < 4; ++k) {
            round[k] = Utf8RoundOf(text + 32 * k, masks.part[k]);
            wide |= round[k].wide;
            twoBytes += static_cast<uint32_t>(_mm_popcnt_u32(_cvtmask32_u32(round[k].twoBytes)));
        }
        const size_t length = units + twoBytes;
        if (!wide && length <= room) {
            size_t at = 0;
            for (int k = 0; k < 4; ++k) {
                const uint32_t count = static_cast<uint32_t>(_mm_popcnt_u32(masks.part[k]));
                const uint32_t bytes = Utf8RoundLength(round[k], count);
                _mm512_mask_storeu_epi8(out + at, _bzhi_u64(~0ull, bytes), round[k].bytes);
                at += bytes;
            }
            out[length] = 0;
            return 1;
        }
    }
    Utf8Writing w{text, units, 0, out, room, 0};
    Utf8TextRounds(&w);
    out[w.written] = 0;
    return 1;
}
#endif

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringU8(uint32_t index, uint32_t stringId, char* buffer,
                                                         int32_t bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context || !buffer || bufferSize < 1) return 0;
    if (context->reloadPending == 1) LoadTable(context);
#if defined(ZLT_MASKED_MOVES)
    if (g_cpu.utf8Compress) return CopyStringU8Compressed(context, stringId, buffer, bufferSize);
#endif
    const ZLTchar* text = FindStringText(context->strings, stringId);
    if (!text) return 0;
    // Whole characters while they fit beside the terminator.
    Utf8Writing w{
        text, StringTextLength(text), 0, reinterpret_cast<unsigned char*>(buffer), static_cast<size_t>(bufferSize) - 1,
        0};
#if defined(ZLT_CPU_X86)
    if (g_cpu.avx2)
        Utf8TextShuffled(&w);
    else
#endif
        Utf8Text(&w);
    buffer[w.written] = 0;
    return 1;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringViewW(uint32_t index, uint32_t stringId, const ZLTchar** textOut,
                                                            int32_t* unitsOut) {
    LanguageContext* context = FindContext(index);
    if (!context || !textOut || !unitsOut) return 0;
    const ZLTchar* text = FindString(context, stringId);
    if (!text) return 0;
    *textOut = text;
    *unitsOut = static_cast<int32_t>(StringTextLength(text));
    return 1;
}
