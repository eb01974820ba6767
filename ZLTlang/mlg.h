// MLG catalogues: the active language's block loaded into a StringTable, one
// record per id in ascending id order, indexed by id buckets.
#ifndef ZLTLANG_MLG_H
#define ZLTLANG_MLG_H

#include <stdint.h>

#include "ZLTlang.h"

struct LanguageContext;

struct StringEntry {
    ZLTchar* text;   // own zero-terminated copy
    uint32_t extra;  // stored with the entry, not interpreted
    uint32_t id;     // search key
};

// The array block of a loaded table holds, behind its count records (one
// per id), an index for the lookup: kIdBuckets + 1 IdBucket records, bucket b
// for the ids b * 64 to b * 64 + 63 (the last one only marks the end), then
// for each record in table order the units of its text before the first zero
// unit, so that a copy is one memcpy. An id's record is the bucket's first
// one plus the number of present ids below it in the bucket.
const uint32_t kIdBuckets = 1024;
const uint32_t kIdBucketShift = 6;
struct IdBucket {
    uint32_t first;       // table position of the bucket's first record
    uint32_t present[2];  // bit k: id b * 64 + k, ids 0-31 and 32-63
};
// The number of set bits of word.
inline uint32_t CountBits(uint32_t word) {
    word = word - ((word >> 1) & 0x55555555u);
    word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
    return (((word + (word >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}
// The position within its bucket of the record of id bucket * 64 + bit: the
// present ids below it.
inline uint32_t IdRank(const IdBucket& bucket, uint32_t bit) {
    uint32_t below = bit & 31;
    uint32_t word = below ? (bucket.present[bit >> 5] & ((1u << below) - 1)) : 0;
    return CountBits(word) + (bit >= 32 ? CountBits(bucket.present[0]) : 0);
}
inline size_t StringTableBytes(uint32_t count) {
    return (sizeof(StringEntry) + sizeof(uint16_t)) * static_cast<size_t>(count) + sizeof(IdBucket) * (kIdBuckets + 1);
}
inline IdBucket* StringTableBuckets(StringEntry* table, uint32_t count) {
    return reinterpret_cast<IdBucket*>(table + count);
}
inline uint16_t* StringTableLengths(StringEntry* table, uint32_t count) {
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

#endif
