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

// The array block of a loaded table holds, behind its count records, an index
// for the lookup: kIdBuckets + 1 positions, where bucket b (ids b * 64 to
// b * 64 + 63) starts and ends, then the count ids as 16-bit values in table
// order. A search then takes a few steps over a few cache lines.
const uint32_t kIdBuckets = 1024;
const uint32_t kIdBucketShift = 6;
inline size_t StringTableBytes(uint32_t count) {
    return (sizeof(StringEntry) + sizeof(uint16_t)) * static_cast<size_t>(count) + sizeof(uint32_t) * (kIdBuckets + 1);
}
inline uint32_t* StringTableBuckets(StringEntry* table, uint32_t count) {
    return reinterpret_cast<uint32_t*>(table + count);
}
inline uint16_t* StringTableIds(StringEntry* table, uint32_t count) {
    return reinterpret_cast<uint16_t*>(StringTableBuckets(table, count) + kIdBuckets + 1);
}

// Capacity for an MLG file name converted to the system's ANSI code page.
const int kAnsiPathCapacity = 2048;

// Loads the block of activeLanguage from the context's MLG file. 1 or 0.
int LoadStringTable(LanguageContext* context);
// Releases every text of the first count entries, then the array; accepts null.
void ReleaseStringTable(StringEntry* table, uint32_t count);
// Releases the context's table and leaves it without one (strings null,
// stringCount 0).
void ClearStringTable(LanguageContext* context);
// -1, 0 or 1 by ascending id.
int CompareEntries(const StringEntry* a, const StringEntry* b);

#endif
