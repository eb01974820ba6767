// The per-thread language context and the library's entry routine.
#ifndef ZLTLANG_CONTEXT_H
#define ZLTLANG_CONTEXT_H

#include <stdint.h>

#include "ZLTlang.h"
#include "platform/platform.h"

struct StringTable;
struct PluralRule;

// One configured language, from its settings section "Lang%03d".
struct LanguageEntry {
    char* name;        // display name, owned by the context; its UTF-16 form follows in the block
    uint32_t id;       // language ID by which hosts name it
    int32_t codePage;  // ANSI code page of its texts
    PluralRule* plural;  // its plural rule, owned by the context; null until loaded
};

struct LanguageContext {
    int32_t languageCount;
    LanguageEntry* languages;  // null exactly when languageCount is 0
    int32_t activeLanguage;    // index into languages; every reader tests it
    int32_t reloadPending;  // 1: load the StringTable before the next lookup
    int32_t mlgPathLength;  // UTF-16 units, terminator excluded
    ZLTchar* mlgPath;       // null exactly when mlgPathLength is 0
    StringTable* strings;       // null when no table is loaded
    int32_t isUnicodePlatform;  // 1: open MLG files by their UTF-16 name
    int32_t catalogueLoaded;
    // Why the last loads ended as they did (GetLoadReason): ZLTLANG_LOAD_*.
    int32_t catalogueReason;
    int32_t tableReason;
    uint32_t tableDamageAt;
    char missingKey[32];  // "[Lang65535] DefaultLanguage" at most
};

// The calling thread's context for index, or null.
inline LanguageContext* FindContext(uint32_t index) { return static_cast<LanguageContext*>(PlatformSlotGet(index)); }

// Releases what context owns and resets the owning fields; 0 when context is null.
int ClearLanguageContext(LanguageContext* context);

// Releases the names, plural rules and array of count languages (the
// entries null or allocated); accepts null.
void ReleaseLanguages(LanguageEntry* languages, int32_t count);
// Replaces what context holds by a catalogue just read: count languages,
// which the context takes over (null and 0 after a failed load), of which
// activeLanguage is active; no MLG file, no table, a load pending.
void ReplaceCatalogue(LanguageContext* context, LanguageEntry* languages, int32_t count, int32_t activeLanguage,
                      int32_t isUnicodePlatform);

// Loads the active language's block of the context's MLG file into its
// table. 1 or 0. A file that cannot be read leaves the table as it was; a
// block that is missing or damaged leaves the context without one.
int LoadStringTable(LanguageContext* context);
// Releases the context's table and leaves it without one.
void ClearStringTable(LanguageContext* context);

#endif
