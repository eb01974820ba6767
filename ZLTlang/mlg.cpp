#include "mlg.h"

#include <string.h>

#include "platform/cpu.h"
#include "platform/platform.h"
#include "support/mlg_format.h"

#if defined(ZLT_CPU_X86)
#include <emmintrin.h>
#define ZLT_X86 1
#endif

// The process's shared tables, under the process's lock.
static StringTable* g_sharedTables = nullptr;

static int SameStamp(const PlatformFileStamp& a, const PlatformFileStamp& b) {
    return a.volume == b.volume && a.fileId == b.fileId && a.fileIdHigh == b.fileIdHigh && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

// The shared table of block language of the file stamped stamp, with one
// use more; null when there is none. Under the process's lock.
static StringTable* FindSharedTable(const PlatformFileStamp& stamp, uint32_t language) {
    for (StringTable* table = g_sharedTables; table; table = table->next) {
        if (table->language == language && SameStamp(table->stamp, stamp)) {
            ++table->users;
            return table;
        }
    }
    return nullptr;
}

static StringTable* TakeSharedTable(const PlatformFileStamp& stamp, uint32_t language) {
    PlatformProcessLock();
    StringTable* table = FindSharedTable(stamp, language);
    PlatformProcessUnlock();
    return table;
}

// Shares a table just built (one use): the table another thread shared in
// the meantime, the new one given up, or else the new one, now in the list.
static StringTable* ShareTable(StringTable* built) {
    PlatformProcessLock();
    StringTable* table = FindSharedTable(built->stamp, built->language);
    if (!table) {
        built->shared = 1;
        built->next = g_sharedTables;
        g_sharedTables = built;
    }
    PlatformProcessUnlock();
    if (!table) return built;
    ReleaseStringTable(built);
    return table;
}

void ReleaseStringTable(StringTable* table) {
    if (!table) return;
    PlatformProcessLock();
    const uint32_t users = --table->users;
    if (users == 0 && table->shared) {
        StringTable** link = &g_sharedTables;
        while (*link != table) link = &(*link)->next;
        *link = table->next;
    }
    PlatformProcessUnlock();
    if (users) return;
    PlatformGlobalRelease(table->block);
    PlatformGlobalRelease(table);
}

PlatformFile* OpenMlgFile(const MlgFileName* name, uint64_t* size) {
    if (name->byWideName == 1) return PlatformFileOpenWide(name->path, size);
    // Without UTF-16 file names: the system's ANSI form, which must fit whole.
    char ansiName[kAnsiPathCapacity];
    int written = PlatformConvertToCodePage(kSystemCodePage, name->path, ansiName, sizeof ansiName);
    if (written <= 0 || ansiName[written - 1] != 0) return nullptr;
    return PlatformFileOpenAnsi(ansiName, size);
}

// The active language's block as read from the file: its bytes from the block
// header on, and what the walk over its entries found.
struct MlgImage {
    unsigned char* bytes;  // a global block, with two bytes to spare behind room
    uint32_t room;         // bytes the block holds
    uint32_t have;         // bytes read so far, from the block header on
    StringTable* table;    // a global block: the index the walk writes
    int located;           // 0: the block is missing or damaged
};

// The file's first bytes, read at once: the header, the offsets of the first
// languages and, in a small file, everything.
const uint32_t kHeadBytes = 4096;

// What LocateBlock found.
const int kBlockFound = 1;
const int kBlockMissing = 0;  // missing or damaged
const int kBlockUnread = -1;  // a read fell short

// Where the block of language starts (*blockAt) and where, as far as the
// offsets in head tell, it ends at the latest (*blockEnd): the next offset
// above its own, or the file's end.
static int LocateBlock(PlatformFile* file, const unsigned char* head, uint32_t headBytes, uint32_t size,
                       uint32_t language, uint32_t* blockAt, uint32_t* blockEnd) {
    uint64_t offsetAt = 0;
    if (MlgCheckHeader(head, size) != kMlgSound || MlgCheckLanguage(head, size, language, &offsetAt) != kMlgSound)
        return kBlockMissing;
    unsigned char offset[kMlgOffsetSize];
    const unsigned char* entry = head + offsetAt;
    if (offsetAt + kMlgOffsetSize > headBytes) {
        if (PlatformFileReadAt(file, offsetAt, offset, sizeof offset) != sizeof offset) return kBlockUnread;
        entry = offset;
    }
    const uint32_t at = MlgReadU32(entry);
    if (MlgCheckBlockAt(at, size) != kMlgSound) return kBlockMissing;
    uint32_t end = size;
    const uint32_t maxLanguage = MlgReadU16(head + kMlgMaxLanguageAt);
    for (uint32_t k = 0; k <= maxLanguage && MlgOffsetEntryAt(k) + kMlgOffsetSize <= headBytes; ++k) {
        const uint32_t other = MlgReadU32(head + MlgOffsetEntryAt(k));
        if (other > at && other < end) end = other;
    }
    *blockAt = at;
    *blockEnd = end - at < kMlgBlockHeaderSize ? at + kMlgBlockHeaderSize : end;
    return kBlockFound;
}

// Reads the block's next bytes: at least up to end (at most image->room), a
// read step further where the block allows, so that a larger block is walked
// a step at a time. 0 when the read falls short.
static int ReadStep(PlatformFile* file, uint32_t blockAt, uint64_t end, MlgImage* image) {
    uint64_t to = image->have + uint64_t(PlatformFileReadStep());
    if (to < end) to = end;
    if (to > image->room) to = image->room;
    const uint32_t bytes = static_cast<uint32_t>(to) - image->have;
    if (PlatformFileReadAt(file, uint64_t(blockAt) + image->have, image->bytes + image->have, bytes) != bytes) return 0;
    image->have += bytes;
    return 1;
}

// Replaces image->bytes by a block with room for the rest of the file from
// the block on, holding the bytes read so far. 0 when it cannot be allocated
// (image->bytes is then still the one to release).
static int MakeRoomToEnd(uint32_t blockAt, uint32_t size, MlgImage* image) {
    const uint32_t whole = size - blockAt;
    unsigned char* larger = static_cast<unsigned char*>(PlatformGlobalAllocateUnfilled(whole + 2u));
    if (!larger) return 0;
    memcpy(larger, image->bytes, image->have);
    PlatformGlobalRelease(image->bytes);
    image->bytes = larger;
    image->room = whole;
    return 1;
}

// Makes sure that the block's bytes up to end, which the file holds, have
// been read, reading on and, past the room of the block, taking room for the
// rest of the file. 1 when they are there, 0 when they cannot be read.
static int ReachSlowly(PlatformFile* file, uint32_t blockAt, uint32_t size, uint64_t end, MlgImage* image) {
    if (end > image->room && !MakeRoomToEnd(blockAt, size, image)) return 0;
    return ReadStep(file, blockAt, end, image);
}
static inline int Reach(PlatformFile* file, uint32_t blockAt, uint32_t size, uint64_t end, MlgImage* image) {
    return end <= image->have || ReachSlowly(file, blockAt, size, end, image);
}

// The bytes of a text, from its start, that the scan for its first zero unit
// may read at once (two 64-unit windows), whatever its length.
const uint32_t kZeroScanWindowBytes = 256;

#if !defined(ZLT_X86) || defined(ZLT_CPU_SSE2_CHOSEN)
static uint32_t UnitsBeforeZeroPortable(const unsigned char* text, uint32_t units) {
    uint32_t u = 0;
    // Eight units a round, as the 16-bit lanes of two 64-bit words: a lane is
    // zero exactly when its unit is, whichever the byte order.
    for (; units - u >= 8; u += 8) {
        uint64_t word[2];
        memcpy(word, text + 2 * u, sizeof word);
        const uint64_t zero =
            ((word[0] - 0x0001000100010001ull) & ~word[0]) | ((word[1] - 0x0001000100010001ull) & ~word[1]);
        if (zero & 0x8000800080008000ull) break;
    }
    while (u < units && (text[2 * u] | text[2 * u + 1])) ++u;
    return u;
}
#endif
#if defined(ZLT_X86)
// The same, eight units a round with SSE2: the mask has two bits for each
// zero unit.
__attribute__((target("sse2"))) static uint32_t UnitsBeforeZeroSse2(const unsigned char* text, uint32_t units) {
    const __m128i zero = _mm_setzero_si128();
    uint32_t u = 0;
    for (; units - u >= 8; u += 8) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * u));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(lanes, zero)));
        if (mask) return u + static_cast<uint32_t>(__builtin_ctz(mask)) / 2;
    }
    if (u < units && units >= 8) {
        // The last eight units, overlapping the ones already seen (none of
        // them zero).
        const uint32_t last = units - 8;
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * last));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(lanes, zero)));
        return mask ? last + static_cast<uint32_t>(__builtin_ctz(mask)) / 2 : units;
    }
    while (u < units && (text[2 * u] | text[2 * u + 1])) ++u;
    return u;
}
#endif
#if defined(ZLT_X86)
// The same for a text of at most 64 units whose window of 128 bytes has been
// read: one mask of the 64 units, without a loop whose end, different for
// every text, the processor could not foresee.
__attribute__((target("sse2"))) static inline uint32_t UnitsBeforeZeroWindow(const unsigned char* text,
                                                                             uint32_t units) {
    const __m128i zero = _mm_setzero_si128();
    uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32 * part));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32 * part + 16));
        const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(low, zero), _mm_cmpeq_epi16(high, zero));
        mask |= uint64_t(static_cast<uint32_t>(_mm_movemask_epi8(zeros))) << (16 * part);
    }
    // A bit past the text stops the count at units.
    const uint64_t stop = units < 64 ? uint64_t(1) << units : 0;
    mask = (mask & (stop - 1)) | stop;
    return mask ? static_cast<uint32_t>(__builtin_ctzll(mask)) : 64;
}
// The same for a text of at most 128 units whose 256 bytes have been read:
// one window, and a second one for the texts that need it.
__attribute__((target("sse2"))) static inline uint32_t UnitsBeforeZeroWindows(const unsigned char* text,
                                                                              uint32_t units) {
    const uint32_t first = UnitsBeforeZeroWindow(text, units < 64 ? units : 64);
    if (units <= 64 || first < 64) return first;
    return 64 + UnitsBeforeZeroWindow(text + 128, units - 64);
}
#endif
// Units of text before its first zero unit, at most units; the units are
// byte pairs, readable bytes of them and behind them read.
static uint32_t UnitsBeforeZero(const unsigned char* text, uint32_t units, uint32_t readable) {
#if defined(ZLT_X86)
#if defined(ZLT_CPU_SSE2_CHOSEN)
    if (!g_cpu.sse2) return UnitsBeforeZeroPortable(text, units);
#endif
    if (units <= 128 && readable >= kZeroScanWindowBytes) return UnitsBeforeZeroWindows(text, units);
    return UnitsBeforeZeroSse2(text, units);
#else
    (void)readable;
    return UnitsBeforeZeroPortable(text, units);
#endif
}

// Turns the little-endian units of the file into the host's order, in place.
static void HostOrder(unsigned char* text, uint32_t units) {
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) return;  // the host is little-endian too
    for (uint32_t u = 0; u < units; ++u) {
        const uint16_t unit = static_cast<uint16_t>(text[2 * u] | (text[2 * u + 1] << 8));
        memcpy(text + 2 * u, &unit, sizeof unit);
    }
}

// Writes a unit in the host's order at to.
static inline void PutUnit(unsigned char* to, uint32_t value) {
    const uint16_t unit = static_cast<uint16_t>(value);
    memcpy(to, &unit, sizeof unit);
}

// Notes the entry at offset at (entry: its bytes, units its text's units, all
// read): terminates the text before it (notFirst) by a zero unit over its
// first two bytes, and, for the first entry of its id, marks the id present,
// indexes its text, turns the text into the host's order and writes its extra
// value in front of it. The text, whose length the caller writes in front of
// it, or null for a later entry of an id.
static inline unsigned char* IndexEntry(StringTable* table, unsigned char* entry, uint32_t at, uint32_t units,
                                        bool notFirst) {
    const uint32_t extra = MlgReadU16(entry + kMlgEntryExtraAt);
    const uint32_t id = MlgReadU16(entry + kMlgEntryIdAt);
    if (notFirst) memset(entry, 0, sizeof(ZLTchar));  // the previous text's terminator
    uint64_t& word = table->present[id >> kIdWordShift];
    const uint64_t bit = uint64_t(1) << (id & 63);
    if (word & bit) return nullptr;
    word |= bit;
    table->textAt[id] = at + kMlgEntryHeaderSize;
    unsigned char* const text = entry + kMlgEntryHeaderSize;
    HostOrder(text, units);
    PutUnit(text - 2 * sizeof(ZLTchar), extra);
    return text;
}
// IndexEntry with the indexed text's length; readable bytes have been read
// from its text on.
static inline void NoteEntry(StringTable* table, unsigned char* entry, uint32_t at, uint32_t units, uint32_t readable,
                             bool notFirst) {
    unsigned char* text = IndexEntry(table, entry, at, units, notFirst);
    if (text) PutUnit(text - sizeof(ZLTchar), UnitsBeforeZero(text, units, readable));
}

// Where a walk over the entries has come: entry i, at offset at.
struct WalkPosition {
    uint32_t i;
    uint32_t at;
};

// Walks on over the entries that have been read whole, with behind bytes read
// past their headers for the scan TextLength: they pass the checks of the
// entries near the end of what has been read by being there, so a tight loop
// takes them, its block, count and list in registers, with the scan inlined.
template <uint32_t (*TextLength)(const unsigned char*, uint32_t, uint32_t), uint32_t behind>
__attribute__((always_inline)) static inline void WalkReadEntries(MlgImage* image, uint32_t entryCount,
                                                                  WalkPosition* position) {
    uint32_t i = position->i;
    uint32_t at = position->at;
    const uint32_t have = image->have;
    unsigned char* const bytes = image->bytes;
    StringTable* const table = image->table;
    while (i < entryCount && uint64_t(at) + kMlgEntryHeaderSize + behind <= have) {
        unsigned char* const entry = bytes + at;
        const uint32_t units = MlgReadU16(entry + kMlgEntryUnitsAt);
        const uint32_t end = at + kMlgEntryHeaderSize + 2 * units;
        if (end > have) break;
        if (unsigned char* text = IndexEntry(table, entry, at, units, i > 0))
            PutUnit(text - sizeof(ZLTchar), TextLength(text, units, have - at - kMlgEntryHeaderSize));
        at = end;
        ++i;
    }
    *position = {i, at};
}

// Checks the block header and walks the entries once, reading the block as
// far as they reach and indexing the first entry of each id in image->table,
// which is allocated here. Each text is terminated in place by a zero unit
// over the first two bytes of the entry behind it, once they have been read,
// or over the two bytes to spare behind the block. 0 when memory runs out
// before the walk or a read falls short; 1 otherwise, image->located telling
// whether the block is whole.
static int WalkBlock(PlatformFile* file, uint32_t blockAt, uint32_t size, uint32_t language, MlgImage* image) {
    uint32_t entryCount = 0;
    if (MlgCheckBlockHeader(image->bytes, blockAt, size, language, &entryCount) != kMlgSound) return 1;
    // Offsets are written for the ids present only, so only the marks are cleared.
    image->table = static_cast<StringTable*>(PlatformGlobalAllocateUnfilled(sizeof(StringTable)));
    if (!image->table) return 0;
    image->table->block = nullptr;
    memset(image->table->present, 0, sizeof image->table->present);
    const uint32_t rest = size - blockAt;  // the file's bytes from the block on
    uint32_t at = kMlgBlockHeaderSize;
    for (uint32_t i = 0; i < entryCount;) {
        WalkPosition position = {i, at};
        WalkReadEntries<UnitsBeforeZero, kZeroScanWindowBytes>(image, entryCount, &position);
        i = position.i;
        at = position.at;
        if (i == entryCount) break;
        // One entry near the end of what has been read: checked, read on.
        if (MlgCheckEntryHeader(rest - at) != kMlgSound) return 1;
        if (!Reach(file, blockAt, size, uint64_t(at) + kMlgEntryHeaderSize, image)) return 0;
        if (MlgCheckEntryText(image->bytes + at, rest - at - kMlgEntryHeaderSize) != kMlgSound) return 1;
        const uint32_t units = MlgReadU16(image->bytes + at + kMlgEntryUnitsAt);
        const uint32_t end = at + kMlgEntryHeaderSize + 2 * units;
        if (!Reach(file, blockAt, size, end, image)) return 0;
        NoteEntry(image->table, image->bytes + at, at, units, image->have - at - kMlgEntryHeaderSize, i > 0);
        at = end;
        ++i;
    }
    memset(image->bytes + at, 0, sizeof(ZLTchar));
    image->located = 1;
    return 1;
}

// Releases what image holds.
static void ReleaseImage(MlgImage* image) {
    PlatformGlobalRelease(image->table);
    image->table = nullptr;
    PlatformGlobalRelease(image->bytes);
    image->bytes = nullptr;
}

// Reads block language of the open MLG file of fileSize bytes into a new
// block and walks it: its first bytes, then the block in steps, as far as
// the next block's offset suggests it reaches, and further when its entries
// do. 0, holding nothing, when the file cannot be read, is too large, or
// memory runs out before the walk. Otherwise 1, image->located telling
// whether the block is there and whole.
static int ReadImage(PlatformFile* file, uint64_t fileSize, uint32_t language, MlgImage* image) {
    image->bytes = nullptr;
    image->room = 0;
    image->have = 0;
    image->table = nullptr;
    image->located = 0;
    int read = 0;
    if (MlgCheckFileSize(fileSize) == kMlgSound) {
        const uint32_t size = static_cast<uint32_t>(fileSize);
        unsigned char head[kHeadBytes];
        const uint32_t headBytes = size < kHeadBytes ? size : kHeadBytes;
        uint32_t blockAt = 0;
        uint32_t blockEnd = 0;
        const int found = PlatformFileReadAt(file, 0, head, headBytes) != headBytes
                              ? kBlockUnread
                              : LocateBlock(file, head, headBytes, size, language, &blockAt, &blockEnd);
        // A block is allocated whenever the header could be read, of one byte
        // when the header refuses the file, so that the outcomes of a failed
        // allocation are those of a whole-file read: the table stays.
        const uint32_t bytes = found == kBlockFound ? blockEnd - blockAt : 0;
        image->bytes =
            found != kBlockUnread ? static_cast<unsigned char*>(PlatformGlobalAllocateUnfilled(bytes + 2u)) : nullptr;
        if (image->bytes) {
            image->room = bytes;
            if (found == kBlockMissing) {
                read = 1;
            } else if (blockEnd <= headBytes) {
                memcpy(image->bytes, head + blockAt, bytes);
                image->have = bytes;
                read = WalkBlock(file, blockAt, size, language, image);
            } else {
                read = ReadStep(file, blockAt, kMlgBlockHeaderSize, image) &&
                       WalkBlock(file, blockAt, size, language, image);
            }
            if (!read) {
                ReleaseImage(image);
                image->located = 0;
            }
        }
    }
    return read;
}

int LoadMlgTable(const MlgFileName* name, uint32_t language, MlgLoad* load) {
    load->table = nullptr;
    load->failure = kMlgUnread;
    if (name->length <= 0) return 0;
    uint64_t fileSize = 0;
    PlatformFile* file = OpenMlgFile(name, &fileSize);
    if (!file) return 0;
    PlatformFileStamp stamp;
    // A file written a moment ago is read, and its table not shared.
    const int stamped = PlatformFileStampOf(file, &stamp) && stamp.settled;
    StringTable* table = stamped ? TakeSharedTable(stamp, language) : nullptr;
    if (table) {
        PlatformFileClose(file);
        load->table = table;
        return 1;
    }
    MlgImage image;
    const int read = ReadImage(file, fileSize, language, &image);
    PlatformFileClose(file);
    if (!read) return 0;
    if (!image.located) {
        ReleaseImage(&image);
        load->failure = kMlgDamaged;
        return 0;
    }
    table = image.table;
    table->block = image.bytes;
    table->next = nullptr;
    table->language = language;
    table->users = 1;
    table->shared = 0;
    if (stamped) {
        table->stamp = stamp;
        table = ShareTable(table);
    }
    load->table = table;
    return 1;
}
