/*
 * Manages what a thread's language context owns: the language array, the MLG path and the string
 * table. A catalogue load swaps in a new array and marks the table stale; the next lookup then
 * runs LoadStringTable for the active language. Owning pointers are nulled once released, so
 * clearing again frees nothing twice.
 */
#include "context.h"

#include "mlg.h"
#include "platform/platform.h"

static_assert(sizeof(void*) != 4 || sizeof(LanguageContext) == 36 + 12 + 32,
              "nine 32-bit fields, then the reasons of the last loads");
static_assert(sizeof(void*) != 4 || sizeof(LanguageEntry) == 16, "three 32-bit fields and the plural rule");

void ReleaseLanguages(LanguageEntry* languages, int32_t count) {
    if (!languages) return;
    // A load that stopped at entry k still passes the full count; the entries it never reached
    // hold nulls and are skipped.
    for (int32_t i = 0; i < count; ++i) {
        if (languages[i].name) {
            PlatformGlobalRelease(languages[i].name);
            languages[i].name = nullptr;
        }
        if (languages[i].plural) {
            PlatformGlobalRelease(languages[i].plural);
            languages[i].plural = nullptr;
        }
    }
    PlatformGlobalRelease(languages);
}

int ClearLanguageContext(LanguageContext* context) {
    if (!context) return 0;
    ReleaseLanguages(context->languages, context->languageCount);
    context->languages = nullptr;
    context->languageCount = 0;
    if (context->mlgPath) {
        PlatformGlobalRelease(context->mlgPath);
        context->mlgPath = nullptr;
    }
    context->mlgPathLength = 0;
    ClearStringTable(context);
    context->catalogueLoaded = 0;
    return 1;
}

void ReplaceCatalogue(LanguageContext* context, LanguageEntry* languages, int32_t count, int32_t activeLanguage,
                      int32_t isUnicodePlatform) {
    // Must come first: it frees the old array and zeroes fields set below, so languages must not
    // be the array already held.
    ClearLanguageContext(context);
    context->languages = languages;
    context->languageCount = count;
    context->activeLanguage = activeLanguage;
    context->reloadPending = 1;
    context->isUnicodePlatform = isUnicodePlatform;
    context->catalogueLoaded = languages ? 1 : 0;
}

void ClearStringTable(LanguageContext* context) {
    ReleaseStringTable(context->strings);
    context->strings = nullptr;
}

int LoadStringTable(LanguageContext* context) {
    const MlgFileName file = {context->mlgPath, context->mlgPathLength, context->isUnicodePlatform};
    MlgLoad load;
    if (!LoadMlgTable(&file, static_cast<uint32_t>(context->activeLanguage), &load)) {
        // After another failure the old table keeps serving lookups. Either way reloadPending
        // stays 1, so the next lookup tries again.
        if (load.failure == kMlgDamaged) ClearStringTable(context);
        return 0;
    }
    ClearStringTable(context);
    context->strings = load.table;
    context->reloadPending = 0;
    return 1;
}
