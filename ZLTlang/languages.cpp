/*
 * Loads the language catalogue from the settings file into a context and answers the host's
 * queries about it. A load clears the old contents, reads the count and the default language, then
 * fills one entry per section; a failure on the way ends in FailLoad, which empties the context
 * again. The queries rely on languages being non-null whenever languageCount is above 0. Switching
 * language only marks the string table for reload, which the next text lookup carries out.
 */
#include "languages.h"

#include <string.h>

#include "context.h"
#include "platform/platform.h"
#include "settings.h"
#include "support/ascii.h"
#include "support/plural.h"
#include "support/utf.h"
#include "values.h"

// ---- Active language ------------------------------------------------------------

extern "C" ZLTLANG_EXPORT int ZLTAPI SetActiveLanguage(uint32_t index, uint32_t languageId) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    int32_t found = -1;
    // The first entry wins if two share the ID. What is stored and passed on as the default is the
    // index, not the ID.
    for (int32_t i = 0; i < context->languageCount; ++i) {
        if (context->languages[i].id == languageId) {
            found = i;
            break;
        }
    }
    if (found < 0) return 0;
    context->previousLanguage = context->activeLanguage;
    context->activeLanguage = found;
    WriteDefaultLanguage(found);
    // The flag is raised here but not lowered: choosing the current language again must not cancel
    // a reload that is still due, for instance after SetMLGFile.
    if (context->activeLanguage != context->previousLanguage) context->reloadPending = 1;
    return 1;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetActiveLanguage(uint32_t index, uint32_t* languageIdOut) {
    LanguageContext* context = FindContext(index);
    if (!context || !languageIdOut) return 0;
    if (context->languages && context->activeLanguage >= 0 && context->activeLanguage < context->languageCount)
        *languageIdOut = context->languages[context->activeLanguage].id;
    return 1;
}

// ---- Catalogue ------------------------------------------------------------------

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageCount(uint32_t index, int32_t* countOut) {
    LanguageContext* context = FindContext(index);
    if (!context || !countOut) return 0;
    *countOut = context->languageCount;
    return 1;
}

// The entry of language in the calling thread's context for index, or null.
// A name buffer (name not null) needs room for the terminator.
static const LanguageEntry* FindLanguage(uint32_t index, int32_t language, const void* name, int32_t nameSize) {
    LanguageContext* context = FindContext(index);
    // These bounds also cover a failed load: languageCount is then 0, so every index is refused
    // and the null array is not touched.
    if (!context || language < 0 || language >= context->languageCount) return nullptr;
    if (name && nameSize < 1) return nullptr;
    return &context->languages[language];
}

static void StoreLanguage(const LanguageEntry* entry, uint32_t* idOut, int32_t* codePageOut) {
    if (idOut) *idOut = entry->id;
    if (codePageOut) *codePageOut = entry->codePage;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageInfoA(uint32_t index, int32_t language, uint32_t* idOut,
                                                      int32_t* codePageOut, char* name, int32_t nameSize) {
    const LanguageEntry* entry = FindLanguage(index, language, name, nameSize);
    if (!entry) return 0;
    StoreLanguage(entry, idOut, codePageOut);
    if (!name) return 1;
    // Whole characters of the system's code page while they fit beside the terminator.
    int32_t length = 0;
    // With nameSize 4, two one-byte characters and then a two-byte one: length reaches 2, 2 + 2
    // exceeds 3, and the name is cut after 2 bytes. A nameSize of 1 yields just the terminator.
    while (entry->name[length]) {
        const int bytes = PlatformAnsiCharacterBytes(entry->name + length);
        if (length + bytes > nameSize - 1) break;
        length += bytes;
    }
    memcpy(name, entry->name, static_cast<size_t>(length));
    name[length] = 0;
    return 1;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLanguageInfoW(uint32_t index, int32_t language, uint32_t* idOut,
                                                      int32_t* codePageOut, ZLTchar* name, int32_t nameSize) {
    const LanguageEntry* entry = FindLanguage(index, language, name, nameSize);
    if (!entry) return 0;
    // A name holds at most kValueCapacity - 1 bytes, each at most one unit.
    ZLTchar wide[kValueCapacity];
    int32_t units = 0;
    if (name) {
        // Converted before StoreLanguage so that a failed conversion returns 0 with the caller's
        // variables untouched. The count includes the terminator, hence the minus 1 below.
        const int converted = PlatformConvertFromSystemCodePage(entry->name, wide, kValueCapacity);
        if (converted <= 0) return 0;
        units = converted - 1;
    }
    StoreLanguage(entry, idOut, codePageOut);
    if (!name) return 1;
    // After the cut wide[units] is still a unit of the name, so the pair test may read it. With
    // nameSize 3 and five units, units becomes 2; if wide[1] and wide[2] form a pair, only one
    // unit is kept.
    if (units > nameSize - 1) {
        units = nameSize - 1;
        // Not between the two units of a surrogate pair.
        if (units > 0 && IsHighSurrogate(wide[units - 1]) && IsLowSurrogate(wide[units])) --units;
    }
    memcpy(name, wide, sizeof(ZLTchar) * static_cast<size_t>(units));
    name[units] = 0;
    return 1;
}

void DetectUnicodePlatform(LanguageContext* context) {
    uint32_t platformId = 0;
    uint32_t major = 0;
    if (!PlatformVersion(&platformId, &major)) return;
    if (platformId == 2 && major >= 5) context->isUnicodePlatform = 1;
}

// Releases what a failed load allocated: the names and the array.
static int FailLoad(LanguageContext* context) {
    ClearLanguageContext(context);
    return 0;
}

// The language's plural rule, parsed once per load: its PLURAL value
// (comment cut, as NAME's), else the built-in rule of its ID, else the
// default; a value that does not parse gives the default rule. The rule's block holds only the nodes it uses.
static int LoadPluralRule(const char* path, const char* section, LanguageEntry* entry) {
    char value[kValueCapacity];
    PluralRule rule;
    // This key is optional, unlike the others: a missing value selects a fallback, and only a
    // failed allocation makes the load fail.
    const int present = ReadSettingsValue(path, section, kPluralKey, value);
    if (present) CutComment(value);
    PluralRuleOf(present ? value : nullptr, entry->id, &rule);
    const size_t bytes = PluralRuleSize(rule.nodeCount);
    entry->plural = static_cast<PluralRule*>(PlatformGlobalAllocate(bytes));
    if (!entry->plural) return 0;
    memcpy(entry->plural, &rule, bytes);
    return 1;
}

// Returns 0 at the first missing required key, possibly with the name already allocated. It
// releases nothing itself: the entry lies in the context's array, where FailLoad finds it.
static int LoadLanguage(const char* path, int32_t k, LanguageEntry* entry) {
    char section[kLanguageSectionCapacity];
    char value[kValueCapacity];
    LanguageSectionName(static_cast<unsigned long>(k), section, sizeof section);
    if (!ReadSettingsValue(path, section, kNameKey, value)) return 0;
    CutComment(value);
    size_t length = strlen(value);
    entry->name = static_cast<char*>(PlatformGlobalAllocate(length + 2));
    if (!entry->name) return 0;
    memcpy(entry->name, value, length + 1);
    if (!ReadSettingsValue(path, section, kIdKey, value)) return 0;
    entry->id = ParseNumber(value);
    if (!ReadSettingsValue(path, section, kCodePageKey, value)) return 0;
    entry->codePage = static_cast<int32_t>(ParseNumber(value));
    return LoadPluralRule(path, section, entry);
}

static int LoadLanguages(LanguageContext* context, const char* path) {
    // Must precede the assignments below, which would otherwise overwrite the only pointers to the
    // old blocks.
    ClearLanguageContext(context);
    context->isUnicodePlatform = 0;
    context->languageCount = 0;
    context->languages = nullptr;
    context->activeLanguage = 0;
    context->reloadPending = 1;
    context->mlgPathLength = 0;
    context->mlgPath = nullptr;
    context->stringCount = 0;
    context->strings = nullptr;
    DetectUnicodePlatform(context);

    char value[kValueCapacity];
    if (!ReadSettingsValue(path, kMainSection, kNumberLangsKey, value)) return FailLoad(context);
    int32_t count = static_cast<int32_t>(ParseNumber(value));
    if (count <= 0) return FailLoad(context);
    // Set before the array exists, so until the allocation below succeeds, languages is null with
    // a count above 0. ClearLanguageContext tests the pointer, and FailLoad brings the count back
    // to 0.
    context->languageCount = count;

    int32_t defaultLanguage = 0;
    if (!ReadDefaultLanguageFrom(path, &defaultLanguage)) return FailLoad(context);
    // Not checked against count here, so each use as an index has to test the range.
    context->activeLanguage = defaultLanguage;
    context->previousLanguage = defaultLanguage;

    // The array only for as many languages as the file has sections: the
    // last language's must be there.
    if (count > kMaxLanguages) return FailLoad(context);
    char lastSection[kLanguageSectionCapacity];
    LanguageSectionName(static_cast<unsigned long>(count - 1), lastSection, sizeof lastSection);
    if (!ReadSettingsValue(path, lastSection, kNameKey, value)) return FailLoad(context);
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(LanguageEntry);
    context->languages = static_cast<LanguageEntry*>(PlatformGlobalAllocate(static_cast<size_t>(bytes)));
    if (!context->languages) return FailLoad(context);
    // If entry k fails, ClearLanguageContext still walks all count entries, so name and plural of
    // those not yet reached have to read as null.
    for (int32_t k = 0; k < count; ++k)
        if (!LoadLanguage(path, k, &context->languages[k])) return FailLoad(context);

    context->catalogueLoaded = 1;
    return 1;
}

// The settings file is parsed once for all the reads of a load.
int LoadLanguageCatalogueFrom(LanguageContext* context, const char* path) {
    PlatformSharedCallBegin();
    PlatformProfileSessionBegin();
    // LoadLanguages has many early returns; as a separate call it lets both End calls run after
    // each of them, in reverse order of the Begins.
    int loaded = LoadLanguages(context, path);
    PlatformProfileSessionEnd();
    PlatformSharedCallEnd();
    return loaded;
}

int LoadLanguageCatalogue(LanguageContext* context) {
    char path[kPathCapacity];
    // This pair encloses the one in LoadLanguageCatalogueFrom, so that the path is resolved and
    // used within one shared call.
    PlatformSharedCallBegin();
    ResolveSettingsPath(path);
    int loaded = LoadLanguageCatalogueFrom(context, path);
    PlatformSharedCallEnd();
    return loaded;
}
