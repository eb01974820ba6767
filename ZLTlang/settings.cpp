#include "settings.h"

#include <stdio.h>
#include <string.h>

#include "context.h"
#include "platform/platform.h"
#include "support/ascii.h"
#include "values.h"

const char kMissing[] = "ERROR";
static const char kMainSection[] = "main";
static const char kSettingsFileName[] = "ZLTlang.ini";
const unsigned kModuleNameCapacity = 4096;

// ---- Location -----------------------------------------------------------------

int BuildModulePath(char* out, const char* name) {
    void* handle = PlatformMovableAllocate(kModuleNameCapacity);
    if (!handle) return 0;
    char* block = static_cast<char*>(PlatformMovableLock(handle));
    if (!block) {
        PlatformMovableRelease(handle);
        return 0;
    }
    PlatformModuleFileName(block, kModuleNameCapacity);
    block[kModuleNameCapacity - 1] = 0;
    char* last = strrchr(block, kDirectorySeparator);
    if (last) *last = 0;
    // Never cut the joined path into some other file's name.
    int written = snprintf(out, kPathCapacity, "%s%c%s", block, kDirectorySeparator, name);
    if (written < 0 || static_cast<unsigned>(written) >= kPathCapacity) out[0] = 0;
    PlatformMovableUnlock(handle);
    PlatformMovableRelease(handle);
    return 1;
}

// The override path in force into out (kOverridePathSize bytes); 0 when none is.
static int CopyOverride(char* out) {
    SharedSettings* shared = PlatformSharedSettings();
    PlatformSharedSettingsLock();
    int overridden = shared->overrideSet == 1;
    if (overridden) {
        memcpy(out, shared->overridePath, kOverridePathSize);
        out[kOverridePathSize - 1] = 0;
    }
    PlatformSharedSettingsUnlock();
    return overridden;
}

void ResolveSettingsPath(char* out) {
    out[0] = 0;
    if (!CopyOverride(out)) BuildModulePath(out, kSettingsFileName);
}

extern "C" ZLTLANG_EXPORT int ZLTAPI ShowZLTlagIniFile(void) {
    char text[kOverridePathSize];
    text[0] = 0;
    CopyOverride(text);
    PlatformShowMessage(text, text);
    return 1;
}

// ---- Reading values -------------------------------------------------------------

// Reads key of section into value (kValueCapacity bytes); 0 when it is missing.
static int ReadValue(const char* path, const char* section, const char* key, char* value) {
    PlatformProfileRead(section, key, kMissing, value, kValueCapacity, path);
    return CompareText(value, kMissing) != 0;
}

// ---- Default and active language ----------------------------------------------

int ReadDefaultLanguage(int32_t* languageIndexOut) {
    char path[kPathCapacity];
    char value[kValueCapacity];
    ResolveSettingsPath(path);
    if (!ReadValue(path, kMainSection, "DefaultLanguage", value)) return 0;
    *languageIndexOut = static_cast<int32_t>(ParseNumber(value));
    return 1;
}

int WriteDefaultLanguage(int32_t languageIndex) {
    char path[kPathCapacity];
    char value[kValueCapacity];
    ResolveSettingsPath(path);
    // The key is only ever replaced, never created.
    if (!ReadValue(path, kMainSection, "DefaultLanguage", value)) return 0;
    snprintf(value, sizeof value, "%ld", static_cast<long>(languageIndex));
    return PlatformProfileWrite(kMainSection, "DefaultLanguage", value, path) == 1;
}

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
    context->previousLanguage = context->activeLanguage;
    context->activeLanguage = found;
    WriteDefaultLanguage(found);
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

static int LoadLanguage(const char* path, int32_t k, LanguageEntry* entry) {
    char section[kLanguageSectionCapacity];
    char value[kValueCapacity];
    LanguageSectionName(static_cast<unsigned long>(k), section, sizeof section);
    if (!ReadValue(path, section, "NAME", value)) return 0;
    CutComment(value);
    size_t length = strlen(value);
    entry->name = static_cast<char*>(PlatformGlobalAllocate(length + 2));
    if (!entry->name) return 0;
    memcpy(entry->name, value, length + 1);
    if (!ReadValue(path, section, "ID", value)) return 0;
    entry->id = ParseNumber(value);
    if (!ReadValue(path, section, "ACP", value)) return 0;
    entry->codePage = static_cast<int32_t>(ParseNumber(value));
    return 1;
}

int LoadLanguageCatalogue(LanguageContext* context) {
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

    char path[kPathCapacity];
    char value[kValueCapacity];
    ResolveSettingsPath(path);
    if (!ReadValue(path, kMainSection, "NumberLangs", value)) return FailLoad(context);
    int32_t count = static_cast<int32_t>(ParseNumber(value));
    if (count <= 0) return FailLoad(context);
    context->languageCount = count;

    int32_t defaultLanguage = 0;
    if (!ReadDefaultLanguage(&defaultLanguage)) return FailLoad(context);
    context->activeLanguage = defaultLanguage;
    context->previousLanguage = defaultLanguage;

    uint64_t bytes = static_cast<uint64_t>(count) * sizeof(LanguageEntry);
    if (bytes > UINT32_MAX) return FailLoad(context);
    context->languages = static_cast<LanguageEntry*>(PlatformGlobalAllocate(static_cast<size_t>(bytes)));
    if (!context->languages) return FailLoad(context);
    for (int32_t k = 0; k < count; ++k)
        if (!LoadLanguage(path, k, &context->languages[k])) return FailLoad(context);

    context->catalogueLoaded = 1;
    return 1;
}

// Writes the override: the flag is cleared first, path (when given) copied,
// then the flag set to overrideSet.
static void WriteOverride(const char* path, int32_t overrideSet) {
    SharedSettings* shared = PlatformSharedSettings();
    PlatformSharedSettingsLock();
    shared->overrideSet = 0;
    if (path) memcpy(shared->overridePath, path, strlen(path) + 1);
    shared->overrideSet = overrideSet;
    PlatformSharedSettingsUnlock();
}

extern "C" ZLTLANG_EXPORT int ZLTAPI SetInitZLTlagIniFile(uint32_t index, const char* path) {
    if (!path) return 0;
    LanguageContext* context = FindContext(index);
    if (!context) return 0;
    // A path that does not fit the shared area is refused before anything changes.
    if (strnlen(path, kOverridePathSize) >= kOverridePathSize) return 0;

    WriteOverride(nullptr, 0);
    if (context->catalogueLoaded == 1) {
        ClearLanguageContext(context);
        context->catalogueLoaded = 0;
    }
    WriteOverride(path, 1);
    if (!LoadLanguageCatalogue(context)) {
        WriteOverride(nullptr, 0);
        return 0;
    }
    context->catalogueLoaded = 1;
    return 1;
}
