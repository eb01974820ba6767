#include "ZLTlang.h"

#include <string.h>

#include "context.h"
#include "mlg.h"
#include "platform/platform.h"
#include "support/utf.h"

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

// The table position of the id's record, or -1: the bucket's first record
// plus the present ids below it.
static int64_t FindPosition(const LanguageContext* context, uint32_t stringId) {
    if (!context->strings || stringId > 0xFFFF) return -1;
    const IdBucket& bucket = StringTableBuckets(context->strings, context->stringCount)[stringId >> kIdBucketShift];
    uint32_t bit = stringId & 63;
    if (!((bucket.present[bit >> 5] >> (bit & 31)) & 1)) return -1;
    return bucket.first + IdRank(bucket, bit);
}

// Loads the table when a load is pending, then finds the text of stringId:
// 1 with *text and *units (the length, without the terminator), or 0 when
// the id is not in the table.
static int FindEntryText(LanguageContext* context, uint32_t stringId, const ZLTchar** text, uint32_t* units) {
    if (context->reloadPending == 1) LoadStringTable(context);
    int64_t position = FindPosition(context, stringId);
    if (position < 0) return 0;
    *text = context->strings[position].text;
    *units = StringTableLengths(context->strings, context->stringCount)[position];
    return 1;
}

// Copies the first units units of text and a zero unit into buffer, units
// cut to maxChars (none when maxChars is 0 or less).
static void CopyCut(const ZLTchar* text, uint32_t units, ZLTchar* buffer, int maxChars) {
    if (maxChars <= 0)
        units = 0;
    else if (units > static_cast<uint32_t>(maxChars))
        units = static_cast<uint32_t>(maxChars);
    memcpy(buffer, text, sizeof(ZLTchar) * units);
    buffer[units] = 0;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringW(uint32_t index, uint32_t stringId, ZLTchar* buffer,
                                                        int maxChars) {
    LanguageContext* context = FindContext(index);
    if (!context || !buffer) return 0;
    const ZLTchar* text = nullptr;
    uint32_t units = 0;
    if (!FindEntryText(context, stringId, &text, &units)) return 0;
    CopyCut(text, units, buffer, maxChars);
    return 1;
}

// The bytes that the first units units of text and a terminator convert to,
// 0 when the code page is unknown. text is ours: its unit at units is zeroed
// for the measurement and put back.
static int MeasurePrefix(int32_t codePage, ZLTchar* text, int32_t units) {
    const ZLTchar kept = text[units];
    text[units] = 0;
    const int needed = PlatformConvertToCodePage(codePage, text, nullptr, 0);
    text[units] = kept;
    return needed;
}

// A prefix of units units, moved back by one where it would end between the
// two units of a surrogate pair.
static int32_t WholeCharacters(const ZLTchar* text, int32_t units) {
    return units > 0 && IsHighSurrogate(text[units - 1]) && IsLowSurrogate(text[units]) ? units - 1 : units;
}

// Converts text into buffer (size bytes, 1 or more). Where it does not fit,
// buffer receives the longest prefix of whole characters that fits with its
// terminator (a conversion fails on a short buffer, so the prefix is found
// by measuring prefixes, halving the range each time); an unknown code page
// leaves an empty text.
static void ConvertFitting(int32_t codePage, ZLTchar* text, char* buffer, int size) {
    if (PlatformConvertToCodePage(codePage, text, buffer, size) != 0) return;
    int32_t length = 0;
    while (text[length]) ++length;
    const int needed = MeasurePrefix(codePage, text, length);
    if (needed == 0 || needed <= size) {
        buffer[0] = 0;
        return;
    }
    // The prefix of fits units fits, the whole text does not.
    int32_t fits = 0;
    int32_t fails = length;
    while (fails - fits > 1) {
        const int32_t middle = fits + (fails - fits) / 2;
        const int32_t whole = WholeCharacters(text, middle);
        const int measured = MeasurePrefix(codePage, text, whole);
        if (measured != 0 && measured <= size) {
            fits = middle;
        } else {
            fails = middle;
        }
    }
    const int32_t units = WholeCharacters(text, fits);
    const ZLTchar kept = text[units];
    text[units] = 0;
    if (PlatformConvertToCodePage(codePage, text, buffer, size) == 0) buffer[0] = 0;
    text[units] = kept;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringA(uint32_t index, uint32_t stringId, char* buffer,
                                                        int bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    if (!context->languages) return 0;
    if (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount) return 0;
    // A negative capacity describes no buffer, and without a buffer only a
    // capacity of 0 (measuring nothing) is taken. INT_MAX stays refused, as
    // when the temporary block was sized by the buffer (2 * bufferSize + 2
    // bytes, past a 32-bit count).
    if (bufferSize < 0 || bufferSize == INT32_MAX || (!buffer && bufferSize != 0)) return 0;
    int32_t codePage = context->languages[context->activeLanguage].codePage;
    const ZLTchar* text = nullptr;
    uint32_t units = 0;
    if (!FindEntryText(context, stringId, &text, &units)) return 0;
    if (bufferSize == 0) return 1;
    // The text, cut to bufferSize units, and its terminator, in a block sized
    // by the text rather than by the buffer.
    if (units > static_cast<uint32_t>(bufferSize)) units = static_cast<uint32_t>(bufferSize);
    ZLTchar* block = static_cast<ZLTchar*>(PlatformGlobalAllocate(sizeof(ZLTchar) * (static_cast<size_t>(units) + 1)));
    if (!block) return 0;
    CopyCut(text, units, block, bufferSize);
    // A text that does not fit is cut to whole characters; an unknown code
    // page leaves an empty text rather than an unterminated fragment.
    ConvertFitting(codePage, block, buffer, bufferSize);
    PlatformGlobalRelease(block);
    return 1;
}
