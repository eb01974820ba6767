#include "plural_lookup.h"

#include "context.h"
#include "support/plural.h"

int PluralFormId(const LanguageContext* context, uint32_t stringId, uint32_t count, uint32_t* idOut) {
    uint32_t form = PluralDefaultForm(count);
    const int32_t active = context->activeLanguage;
    if (context->languages && active >= 0 && active < context->languageCount && context->languages[active].plural)
        form = PluralForm(context->languages[active].plural, count);
    if (stringId > 0xFFFF || form > 0xFFFF - stringId) return 0;
    *idOut = stringId + form;
    return 1;
}

// The plural calls are the single-text calls on the form's id. The W call's
// capacity counts the terminator, as the calls beyond the nine do: without
// room for it (a null buffer, a capacity below 1) nothing is found.
extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringW(uint32_t index, uint32_t stringId, uint32_t count,
                                                              ZLTchar* buffer, int32_t capacity) {
    LanguageContext* context = FindContext(index);
    uint32_t id = 0;
    if (!context || !buffer || capacity < 1 || !PluralFormId(context, stringId, count, &id)) return 0;
    return GetLanguageStringW(index, id, buffer, capacity - 1);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringA(uint32_t index, uint32_t stringId, uint32_t count,
                                                              char* buffer, int32_t bufferSize) {
    LanguageContext* context = FindContext(index);
    uint32_t id = 0;
    if (!context || !PluralFormId(context, stringId, count, &id)) return 0;
    return GetLanguageStringA(index, id, buffer, bufferSize);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguagePluralStringU8(uint32_t index, uint32_t stringId, uint32_t count,
                                                               char* buffer, int32_t bufferSize) {
    LanguageContext* context = FindContext(index);
    uint32_t id = 0;
    if (!context || !PluralFormId(context, stringId, count, &id)) return 0;
    return GetLanguageStringU8(index, id, buffer, bufferSize);
}
