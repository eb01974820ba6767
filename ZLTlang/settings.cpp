/*
 * Locates the settings file and reads or writes its default language. An override path held in
 * shared settings wins over the file beside the module, and is read and replaced under one lock.
 * Reads take a path that has already been resolved, while a write resolves it itself and checks
 * the stored value first.
 */
#include "settings.h"

#include <stdio.h>
#include <string.h>

#include "platform/platform.h"
#include "support/value_text.h"
#include "values.h"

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
    // Ends the text even if the name filled the whole block, since strrchr needs a terminator.
    block[kModuleNameCapacity - 1] = 0;
    char* last = strrchr(block, kDirectorySeparator);
    if (last) *last = 0;
    // Never cut the joined path into some other file's name.
    int written = snprintf(out, kPathCapacity, "%s%c%s", block, kDirectorySeparator, name);
    // A 2040-character directory, the separator and the 11 characters of ZLTlang.ini make 2051,
    // over the limit of 2047, so out becomes empty.
    if (written < 0 || static_cast<unsigned>(written) >= kPathCapacity) out[0] = 0;
    PlatformMovableUnlock(handle);
    PlatformMovableRelease(handle);
    return 1;
}

// The override path in force into out (kOverridePathSize bytes); 0 when none is.
static int CopyOverride(char* out) {
    SharedSettings* shared = PlatformSharedSettings();
    PlatformSharedSettingsLock();
    // Only exactly 1 puts the override in force; any other flag value counts as none.
    int overridden = shared->overrideSet == 1;
    if (overridden) {
        memcpy(out, shared->overridePath, kOverridePathSize);
        out[kOverridePathSize - 1] = 0;
    }
    PlatformSharedSettingsUnlock();
    return overridden;
}

// The early terminator matters when BuildModulePath gets no block, as it then returns without
// touching out.
void ResolveSettingsPath(char* out) {
    out[0] = 0;
    if (!CopyOverride(out)) BuildModulePath(out, kSettingsFileName);
}

// Shows only the override; without one the text is empty, not the default path.
extern "C" ZLTLANG_EXPORT int ZLTAPI ShowZLTlagIniFile(void) {
    char text[kOverridePathSize];
    text[0] = 0;
    CopyOverride(text);
    PlatformShowMessage(text, text);
    return 1;
}

// ---- Reading values -------------------------------------------------------------

int ReadSettingsValue(const char* path, const char* section, const char* key, char* value) {
    PlatformProfileRead(section, key, kMissing, value, kValueCapacity, path);
    return SettingsValuePresent(value, PlatformIsLeadByte);
}

// ---- Default language -------------------------------------------------------------

int ReadDefaultLanguageFrom(const char* path, int32_t* languageIndexOut) {
    char value[kValueCapacity];
    // On failure *languageIndexOut keeps the caller's value.
    if (!ReadSettingsValue(path, kMainSection, kDefaultLanguageKey, value)) return 0;
    *languageIndexOut = static_cast<int32_t>(ParseNumber(value));
    return 1;
}

static int WriteDefault(int32_t languageIndex) {
    char path[kPathCapacity];
    char value[kValueCapacity];
    ResolveSettingsPath(path);
    // The key is only ever replaced, never created.
    if (!ReadSettingsValue(path, kMainSection, kDefaultLanguageKey, value)) return 0;
    char wanted[kValueCapacity];
    // The comparison is of text, so a stored 03 is rewritten as 3.
    snprintf(wanted, sizeof wanted, "%ld", static_cast<long>(languageIndex));
    // Already stored: nothing to write, and no second reading of the file.
    if (strcmp(value, wanted) == 0) return 1;
    return PlatformProfileWrite(kMainSection, kDefaultLanguageKey, wanted, path) == 1;
}

// One shared call spans both the check and the write, and ends whichever way WriteDefault returns.
int WriteDefaultLanguage(int32_t languageIndex) {
    PlatformSharedCallBegin();
    int written = WriteDefault(languageIndex);
    PlatformSharedCallEnd();
    return written;
}

void WriteSettingsOverride(const char* path, int32_t overrideSet) {
    SharedSettings* shared = PlatformSharedSettings();
    PlatformSharedSettingsLock();
    // A copy that stops halfway leaves no override in force. A null path keeps the stored one and
    // changes only the flag.
    shared->overrideSet = 0;
    if (path) memcpy(shared->overridePath, path, strlen(path) + 1);
    shared->overrideSet = overrideSet;
    PlatformSharedSettingsUnlock();
}
