// MLG catalogues: the active language's block loaded into a sorted StringTable.
#ifndef ZLTLANG_MLG_H
#define ZLTLANG_MLG_H

#include <stdint.h>

#include "ZLTlang.h"

struct LanguageContext;

struct StringEntry {
    ZLTchar* text;   // own zero-terminated copy
    uint32_t extra;  // stored with the entry, not interpreted
    uint32_t id;     // sort and search key
};

// Files of this size or larger are refused unread.
const uint32_t kMaxMlgFileSize = 0x20000000u;
// Capacity for an MLG file name converted to the system's ANSI code page.
const int kAnsiPathCapacity = 2048;

// Loads the block of activeLanguage from the context's MLG file. 1 or 0.
int LoadStringTable(LanguageContext* context);
// Releases every text of the first count entries, then the array; accepts null.
void ReleaseStringTable(StringEntry* table, uint32_t count);
// -1, 0 or 1 by ascending id.
int CompareEntries(const StringEntry* a, const StringEntry* b);

#endif
