#include "ZLTlang.h"

#include <string.h>

#include "context.h"
#include "mlg.h"
#include "platform/platform.h"
#include "support/utf.h"

#include "platform/cpu.h"

#if defined(ZLT_CPU_AVX512_PATHS)
#include <immintrin.h>

#include "support/unit_masks.h"
#define ZLT_MASKED_MOVES 1
#endif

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
    if (context->reloadPending == 1) LoadStringTable(context);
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
__attribute__((target("avx512f,avx512bw,bmi2"), noinline)) static int CopyStringWMasked(
    LanguageContext* context, uint32_t stringId, ZLTchar* buffer, int maxChars) {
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
__attribute__((noinline)) static int LoadThenCopyStringW(LanguageContext* context, uint32_t stringId,
                                                          ZLTchar* buffer, int maxChars) {
    LoadStringTable(context);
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
    LoadStringTable(context);
    return ConvertStringA(context, codePage, stringId, buffer, bufferSize);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringA(uint32_t index, uint32_t stringId, char* buffer,
                                                        int bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    if (!context->languages) return 0;
    if (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount) return 0;
    // A negative capacity describes no buffer, and without a buffer only a
    // capacity of 0 (measuring nothing) is taken. INT_MAX stays refused, as
    // when a temporary block was sized by the buffer (2 * bufferSize + 2
    // bytes, past a 32-bit count).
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

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringU8(uint32_t index, uint32_t stringId, char* buffer,
                                                         int32_t bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context || !buffer || bufferSize < 1) return 0;
    const ZLTchar* text = FindString(context, stringId);
    if (!text) return 0;
    const uint32_t units = StringTextLength(text);
    // Whole characters while they fit beside the terminator; an unpaired
    // surrogate becomes U+FFFD, as Windows converts it.
    int32_t written = 0;
    for (uint32_t i = 0; i < units;) {
        unsigned length;
        const uint32_t c = Utf16Character(text[i], i + 1 < units ? text[i + 1] : 0, &length);
        unsigned char bytes[kUtf8MaxBytes];
        const int n = EncodeUtf8(c, kUnpairedReplace, bytes);
        if (n > bufferSize - 1 - written) break;
        memcpy(buffer + written, bytes, static_cast<size_t>(n));
        written += n;
        i += length;
    }
    buffer[written] = 0;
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
