// MLG catalogues: the active language's block loaded into a StringTable, an
// index by id over the block's texts, which stay where the file put them.
#ifndef ZLTLANG_MLG_H
#define ZLTLANG_MLG_H

#include <stddef.h>
#include <stdint.h>

#include "ZLTlang.h"
#include "platform/platform.h"

const uint32_t kIdCount = 0x10000;
const uint32_t kIdWordShift = 6;

// A loaded table is two blocks: the bytes of the language's block as read
// from the file, and this index into them. Only the first entry of each id is
// indexed. Its text is in the host's order, followed by a zero unit written
// over the first two bytes of the entry behind it, and preceded by two units
// in the host's order written over the entry's id and unit count: its extra
// value, then its length (the units before its first zero unit).
//
// A table loaded from a file whose stamp the system gave, settled, is shared: every
// context of the process that loads the same block of the same file, while
// its stamp stays the same, takes the same table, which nothing changes
// once it is built, and the last one to release it frees it.
struct StringTable {
    unsigned char* block;
    StringTable* next;        // in the process's list of shared tables
    PlatformFileStamp stamp;  // of the file it was read from
    uint32_t language;        // its block
    uint32_t users;           // contexts holding it; under the process's lock
    int32_t shared;           // 1 while it is in the list
    uint64_t present[kIdCount >> kIdWordShift];  // bit k of word w: id w * 64 + k is in the table
    uint32_t textAt[kIdCount];                   // of a present id: its text's offset in block
};

// The text of id in table, or null when the table has none. Only the ids
// marked present have their offset written.
inline const ZLTchar* FindStringText(const StringTable* table, uint32_t id) {
    if (!table || id >= kIdCount) return nullptr;
    if (!((table->present[id >> kIdWordShift] >> (id & 63)) & 1)) return nullptr;
    return reinterpret_cast<const ZLTchar*>(table->block + table->textAt[id]);
}
// Calls visit(id, text) for each id of table (which may be null), in
// ascending order.
template <typename Visit>
inline void ForEachStringText(const StringTable* table, Visit visit) {
    for (uint32_t w = 0; table && w < (kIdCount >> kIdWordShift); ++w) {
        for (uint64_t bits = table->present[w]; bits; bits &= bits - 1) {
            const uint32_t id = (w << kIdWordShift) + static_cast<uint32_t>(__builtin_ctzll(bits));
            visit(id, reinterpret_cast<const ZLTchar*>(table->block + table->textAt[id]));
        }
    }
}
// The length and the extra value of a text of a table.
inline uint32_t StringTextLength(const ZLTchar* text) { return static_cast<uint16_t>(text[-1]); }
inline uint32_t StringTextExtra(const ZLTchar* text) { return static_cast<uint16_t>(text[-2]); }

// Capacity for an MLG file name converted to the system's ANSI code page.
const int kAnsiPathCapacity = 2048;

// An MLG file's name as a host gave it: length UTF-16 units (terminator
// excluded), opened by that name where byWideName is 1, else by its form in
// the system's ANSI code page, which must fit kAnsiPathCapacity bytes whole.
struct MlgFileName {
    const ZLTchar* path;
    int32_t length;
    int32_t byWideName;
};

// Opens the file as LoadMlgTable opens it; null when it cannot be opened.
struct PlatformFile;
PlatformFile* OpenMlgFile(const MlgFileName* name, uint64_t* size);

// Why LoadMlgTable built no table.
const int kMlgUnread = 0;   // not named, cannot be opened or read, too large, or no memory for the
                            // block: nothing is known of the block
const int kMlgDamaged = 1;  // the file was read, and the block is missing or damaged

// What LoadMlgTable made: a table (the caller's to release with
// ReleaseStringTable), or why there is none.
struct MlgLoad {
    StringTable* table;
    int failure;  // without a table: kMlgUnread or kMlgDamaged
};

// Loads block language of the file: the process's shared table of that block
// while the file's stamp is the one it was read with, else a new table read
// from the file. 1, with load->table; 0 with load->failure telling why.
int LoadMlgTable(const MlgFileName* file, uint32_t language, MlgLoad* load);
// Gives up one use of a table from LoadMlgTable; the last one releases its
// blocks (the block's bytes, then the index). Accepts null.
void ReleaseStringTable(StringTable* table);

#endif
