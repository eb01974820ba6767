#include "lookup.h"

#include "context.h"
#include "mlg.h"
#include "platform/platform.h"

int CompareIdToEntry(const uint32_t* sought, const StringEntry* entry) {
    if (*sought == entry->id) return 0;
    return *sought < entry->id ? -1 : 1;
}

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

static const StringEntry* FindEntry(const LanguageContext* context, uint32_t stringId) {
    if (!context->strings) return nullptr;
    uint32_t low = 0;
    uint32_t high = context->stringCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        int order = CompareIdToEntry(&stringId, &context->strings[middle]);
        if (order == 0) return &context->strings[middle];
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringW(uint32_t index, uint32_t stringId, ZLTchar* buffer,
                                                        int maxChars) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    if (context->reloadPending == 1) LoadStringTable(context);
    const StringEntry* entry = FindEntry(context, stringId);
    if (!entry) return 0;
    int i = 0;
    while (i < maxChars && entry->text[i]) {
        buffer[i] = entry->text[i];
        ++i;
    }
    buffer[i] = 0;
    return 1;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageStringA(uint32_t index, uint32_t stringId, char* buffer,
                                                        int bufferSize) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    if (!context->languages) return 0;
    if (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount) return 0;
    // A negative capacity describes no buffer; the temporary block's byte count
    // (2 * bufferSize + 2) must fit 32 bits.
    if (bufferSize < 0 || static_cast<uint64_t>(bufferSize) * 2 + 2 > UINT32_MAX) return 0;
    int32_t codePage = context->languages[context->activeLanguage].codePage;
    ZLTchar* block = static_cast<ZLTchar*>(PlatformGlobalAllocate(sizeof(ZLTchar) * (static_cast<size_t>(bufferSize) + 1)));
    if (!block) return 0;
    if (GetLanguageStringW(index, stringId, block, bufferSize) != 1) {
        PlatformGlobalRelease(block);
        return 0;
    }
    // A text that does not fit, or an unknown code page, leaves an empty text
    // rather than an unterminated fragment.
    if (PlatformConvertToCodePage(codePage, block, buffer, bufferSize) == 0 && bufferSize > 0) buffer[0] = 0;
    PlatformGlobalRelease(block);
    return 1;
}
