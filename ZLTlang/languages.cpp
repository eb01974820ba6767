#include "languages.h"

#include <stdio.h>
#include <string.h>

#include "context.h"
#include "platform/platform.h"
#include "reasons.h"
#include "settings.h"
#include "support/ascii.h"
#include "support/plural.h"
#include "support/utf.h"
#include "support/value_text.h"
#include "values.h"

static int LoadPluralRule(const char* path, int32_t k, LanguageEntry* entry, int checkId);

// ---- Active language ------------------------------------------------------------

extern "C" ZLTLANG_EXPORT int ZLTAPI SetActiveLanguage(uint32_t index, uint32_t languageId) {
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    int32_t found = -1;
    for (int32_t i = 0; i < context->languageCount; ++i) {
        if (context->languages[i].id == languageId) {
            found = i;
            break;
        }
    }
    if (found < 0) return 0;
    const int32_t previous = context->activeLanguage;
    context->activeLanguage = found;
    PlatformSharedCallBegin();
    WriteDefaultLanguage(found);
    // The rule of a language made active for the first time, from the
    // settings file as it is now; without memory for it, the default rule.
    if (!context->languages[found].plural) {
        char path[kPathCapacity];
        ResolveSettingsPath(path);
        PlatformProfileSessionBegin();
        LoadPluralRule(path, found, &context->languages[found], 1);
        PlatformProfileSessionEnd();
    }
    PlatformSharedCallEnd();
    if (found != previous) context->reloadPending = 1;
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

// Where the name's UTF-16 form starts in the block of a name of length bytes.
static size_t WideNameOffset(size_t length) { return (length + 2 + 1) & ~static_cast<size_t>(1); }

static const ZLTchar* WideName(const LanguageEntry* entry) {
    return reinterpret_cast<const ZLTchar*>(entry->name + WideNameOffset(strlen(entry->name)));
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
    StoreLanguage(entry, idOut, codePageOut);
    if (!name) return 1;
    const ZLTchar* wide = WideName(entry);
    int32_t units = 0;
    while (wide[units]) ++units;
    if (units > nameSize - 1) {
        units = nameSize - 1;
        // Not between the two units of a surrogate pair.
        if (units > 0 && IsHighSurrogate(wide[units - 1]) && IsLowSurrogate(wide[units])) --units;
    }
    memcpy(name, wide, sizeof(ZLTchar) * static_cast<size_t>(units));
    name[units] = 0;
    return 1;
}

// 1 where MLG files are opened by their UTF-16 names.
static int32_t UnicodePlatform() {
    uint32_t platformId = 0;
    uint32_t major = 0;
    if (!PlatformVersion(&platformId, &major)) return 0;
    return platformId == 2 && major >= 5 ? 1 : 0;
}

// The plural rule of language k, parsed only for the languages a context
// makes active (at its load and by SetActiveLanguage), so that a catalogue of
// many languages costs a context their names: the PLURAL value of its section
// (read whole, comment cut as NAME's), else the built-in rule of its ID, else
// the default; a value that does not parse, or is too long to be read whole,
// gives the default rule. With checkId, a section whose ID is no longer the
// language's (the file changed since the load) counts as having none. The
// rule's block holds only the nodes it uses. 0 when memory is short.
static int LoadPluralRule(const char* path, int32_t k, LanguageEntry* entry, int checkId) {
    char section[kLanguageSectionCapacity];
    LanguageSectionName(static_cast<unsigned long>(k), section, sizeof section);
    char value[kPluralValueCapacity];
    const int same = !checkId || (ReadSettingsValue(path, section, kIdKey, value) && ParseNumber(value) == entry->id);
    const unsigned length = PlatformProfileRead(section, kPluralKey, kMissing, value, kPluralValueCapacity, path);
    const int present = same && SettingsValuePresent(value, PlatformIsLeadByte);
    const int whole = length + 1 < kPluralValueCapacity;
    if (present && whole) CutComment(value);
    PluralRule rule;
    PluralRuleOf(present ? (whole ? value : "") : nullptr, entry->id, &rule);
    const size_t bytes = PluralRuleSize(rule.nodeCount);
    entry->plural = static_cast<PluralRule*>(PlatformGlobalAllocate(bytes));
    if (!entry->plural) return 0;
    memcpy(entry->plural, &rule, bytes);
    return 1;
}

// Loads language k from its section (named into section); ZLTLANG_LOAD_OK,
// or why not, with *key the key found missing.
static int32_t LoadLanguage(const char* path, int32_t k, LanguageEntry* entry, char* section, const char** key) {
    char value[kValueCapacity];
    LanguageSectionName(static_cast<unsigned long>(k), section, kLanguageSectionCapacity);
    *key = kNameKey;
    if (!ReadSettingsValue(path, section, kNameKey, value)) return ZLTLANG_LOAD_KEY_MISSING;
    CutComment(value);
    size_t length = strlen(value);
    // The name as the wide profile call reads it: exact in a Unicode file.
    ZLTchar wide[kValueCapacity];
    PlatformProfileReadWide(section, kNameKey, kMissing, wide, kValueCapacity, path);
    static_assert(sizeof(ZLTchar) == sizeof(uint16_t), "UTF-16 units");
    const size_t units = CutWideComment(reinterpret_cast<uint16_t*>(wide));
    // Two zero bytes behind the name (the block is zero-filled): a reader that
    // takes a lead byte at its end with the byte behind it as one character
    // still finds a terminator there. Its UTF-16 form follows them.
    const size_t offset = WideNameOffset(length);
    entry->name = static_cast<char*>(PlatformGlobalAllocate(offset + sizeof(ZLTchar) * (units + 1)));
    if (!entry->name) return ZLTLANG_LOAD_OUT_OF_MEMORY;
    memcpy(entry->name, value, length + 1);
    memcpy(entry->name + offset, wide, sizeof(ZLTchar) * (units + 1));
    *key = kIdKey;
    if (!ReadSettingsValue(path, section, kIdKey, value)) return ZLTLANG_LOAD_KEY_MISSING;
    entry->id = ParseNumber(value);
    *key = kCodePageKey;
    if (!ReadSettingsValue(path, section, kCodePageKey, value)) return ZLTLANG_LOAD_KEY_MISSING;
    entry->codePage = static_cast<int32_t>(ParseNumber(value));
    return ZLTLANG_LOAD_OK;
}

// Why a read of the catalogue failed: a ZLTLANG_LOAD_* reason, and for a
// missing key its section and name.
struct ReadFailure {
    int32_t reason;
    char section[kLanguageSectionCapacity];
    const char* key;
};

static int Fail(ReadFailure* failure, int32_t reason, const char* section = nullptr, const char* key = nullptr) {
    failure->reason = reason;
    snprintf(failure->section, sizeof failure->section, "%s", section ? section : "");
    failure->key = key;
    return 0;
}

// Reads the languages of the settings file at path into a new array
// (*languagesOut, *countOut of them) and the default language (*activeOut). 1
// or 0; after 0 nothing read is left allocated, and *activeOut is the default
// language where it was read, else 0.
static int ReadLanguages(const char* path, LanguageEntry** languagesOut, int32_t* countOut, int32_t* activeOut,
                         ReadFailure* failure) {
    *languagesOut = nullptr;
    *countOut = 0;
    *activeOut = 0;
    char value[kValueCapacity];
    if (!ReadSettingsValue(path, kMainSection, kNumberLangsKey, value))
        return Fail(failure, ZLTLANG_LOAD_KEY_MISSING, kMainSection, kNumberLangsKey);
    int32_t count = static_cast<int32_t>(ParseNumber(value));
    if (count <= 0) return Fail(failure, ZLTLANG_LOAD_NO_LANGUAGES);
    if (!ReadDefaultLanguageFrom(path, activeOut))
        return Fail(failure, ZLTLANG_LOAD_KEY_MISSING, kMainSection, kDefaultLanguageKey);

    // The array only for as many languages as the file has sections: the
    // last language's must be there.
    if (count > kMaxLanguages) return Fail(failure, ZLTLANG_LOAD_NO_LANGUAGES);
    char lastSection[kLanguageSectionCapacity];
    LanguageSectionName(static_cast<unsigned long>(count - 1), lastSection, sizeof lastSection);
    if (!ReadSettingsValue(path, lastSection, kNameKey, value))
        return Fail(failure, ZLTLANG_LOAD_KEY_MISSING, lastSection, kNameKey);
    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(LanguageEntry);
    LanguageEntry* languages = static_cast<LanguageEntry*>(PlatformGlobalAllocate(static_cast<size_t>(bytes)));
    if (!languages) return Fail(failure, ZLTLANG_LOAD_OUT_OF_MEMORY);
    for (int32_t k = 0; k < count; ++k) {
        char section[kLanguageSectionCapacity];
        const char* key = nullptr;
        const int32_t reason = LoadLanguage(path, k, &languages[k], section, &key);
        if (reason != ZLTLANG_LOAD_OK) {
            ReleaseLanguages(languages, count);
            return Fail(failure, reason, section, key);
        }
    }
    if (*activeOut >= 0 && *activeOut < count && !LoadPluralRule(path, *activeOut, &languages[*activeOut], 0)) {
        ReleaseLanguages(languages, count);
        return Fail(failure, ZLTLANG_LOAD_OUT_OF_MEMORY);
    }
    *languagesOut = languages;
    *countOut = count;
    return 1;
}

// Replaces the context's catalogue by the one read from path; a failed load
// leaves it without languages. Notes how the load ended.
static int LoadLanguages(LanguageContext* context, const char* path) {
    LanguageEntry* languages = nullptr;
    int32_t count = 0;
    int32_t active = 0;
    ReadFailure failure = {ZLTLANG_LOAD_OK, "", nullptr};
    const int read = ReadLanguages(path, &languages, &count, &active, &failure);
    ReplaceCatalogue(context, languages, count, active, UnicodePlatform());
    NoteCatalogueLoad(context, failure.reason, path, failure.section, failure.key);
    return read;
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

// ---- Settings file of the catalogue ------------------------------------------------

static int SetSettingsFile(uint32_t index, const char* path) {
    if (!path) return 0;
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    // A path that does not fit the shared area is refused before anything changes.
    size_t length = strnlen(path, kOverridePathSize);
    if (length >= kOverridePathSize) return 0;
    // Stored so that every process finds the same file by it.
    char own[kOverridePathSize];
    if (!PlatformProfilePathForAll(path, own, kOverridePathSize)) return 0;

    if (context->catalogueLoaded == 1) {
        ClearLanguageContext(context);
        context->catalogueLoaded = 0;
    }
    // No reader finds the override withdrawn in between, and the catalogue
    // comes from the file this call named even when another process names
    // another one meanwhile.
    WriteSettingsOverride(own, 1);
    if (!LoadLanguageCatalogueFrom(context, own)) {
        WriteSettingsOverride(nullptr, 0);
        return 0;
    }
    context->catalogueLoaded = 1;
    return 1;
}

extern "C" ZLTLANG_EXPORT int ZLTAPI SetInitZLTlagIniFile(uint32_t index, const char* path) {
    PlatformSharedCallBegin();
    int loaded = SetSettingsFile(index, path);
    PlatformSharedCallEnd();
    return loaded;
}
