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
    char* name;        // display name, owned by the context
    uint32_t id;       // language ID by which hosts name it
    int32_t codePage;  // ANSI code page of its texts
    PluralRule* plural;  // its plural rule, owned by the context; null until loaded
};

struct LanguageContext {
    int32_t languageCount;
    LanguageEntry* languages;  // null exactly when languageCount is 0
    int32_t activeLanguage;    // index into languages; every reader tests it
    int32_t previousLanguage;
    int32_t reloadPending;  // 1: load the StringTable before the next lookup
    int32_t mlgPathLength;  // UTF-16 units, terminator excluded
    ZLTchar* mlgPath;       // null exactly when mlgPathLength is 0
    uint32_t stringCount;       // ids in the table
    StringTable* strings;       // null when no table is loaded
    int32_t isUnicodePlatform;  // 1: open MLG files by their UTF-16 name
    int32_t catalogueLoaded;
};

// The calling thread's context for index, or null.
inline LanguageContext* FindContext(uint32_t index) { return static_cast<LanguageContext*>(PlatformSlotGet(index)); }

// Releases what context owns and resets the owning fields; 0 when context is null.
int ClearLanguageContext(LanguageContext* context);

#endif
