// MLG catalogues: the active language's block loaded into a StringTable, one
// record per id in ascending id order, indexed by id buckets.
#ifndef ZLTLANG_MLG_H
#define ZLTLANG_MLG_H

#include <stddef.h>
#include <stdint.h>

#include "ZLTlang.h"

struct LanguageContext;

struct StringEntry {
    const ZLTchar* text;  // length units and a zero unit, in the table's block
    uint16_t length;      // units before the entry's first zero unit
    uint16_t extra;       // stored with the entry, not interpreted
    uint32_t id;          // ascending through the table
};

// A loaded table is two blocks. One holds the bytes of the language's block
// as read from the file, with the texts in place (each followed by a zero
// unit written over the next entry's first two bytes); the records point into
// it. The other, the one context->strings points to, holds the count records
// (one per id, in id order), then kIdBuckets IdBucket records, bucket b for
// the ids b * 64 to b * 64 + 63, then a StringTableTail. An id's record is its
// bucket's first one plus the number of present ids below it in the bucket.
const uint32_t kIdBuckets = 1024;
const uint32_t kIdBucketShift = 6;
struct IdBucket {
    uint64_t present;  // bit k: id b * 64 + k is in the table
    uint32_t first;    // table position of the bucket's first record
    uint32_t spare;
};
struct StringTableTail {
    unsigned char* block;  // the file's bytes the texts lie in
};

// 1 where the processor has the population-count instruction (x86 builds
// that do not assume it); set before any table is built.
extern int g_hasPopcount;
// 1 where the load's scans may use SSE2: always on x64, by the processor on
// x86 builds that do not assume it; set before any table is built.
extern int g_hasSse2;
// 1 where the lookups' copies may use AVX-512 masked moves (x64 processors
// with AVX-512 BW, BMI and BMI2, and a system that saves their registers).
extern int g_hasMaskedMoves;

// The number of set bits of word, without branches on its value.
inline uint32_t CountBits(uint64_t word) {
#if defined(__POPCNT__)
    return static_cast<uint32_t>(__builtin_popcountll(word));
#else
#if defined(__GNUC__) && defined(__x86_64__)
    if (g_hasPopcount) {
        uint64_t bits;
        __asm__("popcntq %1, %0" : "=r"(bits) : "r"(word));
        return static_cast<uint32_t>(bits);
    }
#elif defined(__GNUC__) && defined(__i386__)
    if (g_hasPopcount) {
        uint32_t low, high;
        __asm__("popcntl %1, %0" : "=r"(low) : "r"(static_cast<uint32_t>(word)));
        __asm__("popcntl %1, %0" : "=r"(high) : "r"(static_cast<uint32_t>(word >> 32)));
        return low + high;
    }
#endif
    word = word - ((word >> 1) & 0x5555555555555555ull);
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<uint32_t>((word * 0x0101010101010101ull) >> 56);
#endif
}
// The position within its bucket of the record of id bucket * 64 + bit (0 to
// 63): the present ids below it.
inline uint32_t IdRank(const IdBucket& bucket, uint32_t bit) {
    return CountBits(bucket.present & ((uint64_t(1) << bit) - 1));
}
// The records' bytes, rounded up so that the buckets behind them are aligned.
inline size_t StringRecordsBytes(uint32_t count) {
    return (sizeof(StringEntry) * static_cast<size_t>(count) + 7) & ~size_t(7);
}
inline size_t StringTableBytes(uint32_t count) {
    return StringRecordsBytes(count) + sizeof(IdBucket) * kIdBuckets + sizeof(StringTableTail);
}
inline IdBucket* StringTableBuckets(StringEntry* table, uint32_t count) {
    return reinterpret_cast<IdBucket*>(reinterpret_cast<unsigned char*>(table) + StringRecordsBytes(count));
}
inline const IdBucket* StringTableBuckets(const StringEntry* table, uint32_t count) {
    return reinterpret_cast<const IdBucket*>(reinterpret_cast<const unsigned char*>(table) + StringRecordsBytes(count));
}
inline StringTableTail* StringTableTailOf(StringEntry* table, uint32_t count) {
    return reinterpret_cast<StringTableTail*>(StringTableBuckets(table, count) + kIdBuckets);
}
// The record of id in table, or null when the table has none.
inline const StringEntry* FindStringEntry(const StringEntry* table, uint32_t count, uint32_t id) {
    if (!table || id > 0xFFFF) return nullptr;
    const IdBucket& bucket = StringTableBuckets(table, count)[id >> kIdBucketShift];
    const uint32_t bit = id & 63;
    if (!((bucket.present >> bit) & 1)) return nullptr;
    return table + bucket.first + IdRank(bucket, bit);
}

// Capacity for an MLG file name converted to the system's ANSI code page.
const int kAnsiPathCapacity = 2048;

// Loads the block of activeLanguage from the context's MLG file. 1 or 0.
int LoadStringTable(LanguageContext* context);
// Releases a table's blocks (its count records' texts, then the records);
// accepts null.
void ReleaseStringTable(StringEntry* table, uint32_t count);
// Releases the context's table and leaves it without one (strings null,
// stringCount 0).
void ClearStringTable(LanguageContext* context);

#endif
