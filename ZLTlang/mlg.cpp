#include "mlg.h"

#include <string.h>

#include "context.h"
#include "platform/platform.h"
#include "support/mlg_format.h"

void ReleaseStringTable(StringEntry* table, uint32_t count) {
    if (!table) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (table[i].text) {
            PlatformGlobalRelease(table[i].text);
            table[i].text = nullptr;
        }
    }
    PlatformGlobalRelease(table);
}

static PlatformFile* OpenMlgFile(const LanguageContext* context) {
    if (context->isUnicodePlatform == 1) return PlatformFileOpenWide(context->mlgPath);
    // Without UTF-16 file names: the system's ANSI form, which must fit whole.
    char ansiName[kAnsiPathCapacity];
    int written = PlatformConvertToCodePage(kSystemCodePage, context->mlgPath, ansiName, sizeof ansiName);
    if (written <= 0 || ansiName[written - 1] != 0) return nullptr;
    return PlatformFileOpenAnsi(ansiName);
}

void ClearStringTable(LanguageContext* context) {
    ReleaseStringTable(context->strings, context->stringCount);
    context->stringCount = 0;
    context->strings = nullptr;
}

// The entries of the active language's block, read from the file. The file
// is read only where the loader looks: the header, the language's offset,
// the block header and the entries.
struct MlgImage {
    PlatformFile* file;
    unsigned char* bytes;  // a global block; the entries from its start
    uint32_t size;         // bytes of the entries
    uint32_t entryCount;
    int located;  // 0: the block is missing or damaged
};

// Reads bytes at offset of file into into: 1, or 0 when fewer arrive.
static int ReadAt(PlatformFile* file, uint32_t offset, void* into, uint32_t bytes) {
    return PlatformFileSeekTo(file, offset) && PlatformFileRead(file, into, bytes) == bytes;
}

// What ReadBlockHeader found.
const int kBlockFound = 1;
const int kBlockMissing = 0;  // missing or damaged
const int kBlockUnread = -1;  // a read fell short

// Reads what the loader examines before the entries: kBlockFound, with
// *entriesAt set to the entries' offset and *count to entryCount, when the
// block is there, kBlockMissing when it is not, kBlockUnread when a read
// falls short.
static int ReadBlockHeader(PlatformFile* file, uint32_t size, int32_t activeLanguage, uint32_t* entriesAt,
                           uint32_t* count) {
    unsigned char bytes[kMlgHeaderSize];
    if (!ReadAt(file, 0, bytes, size < kMlgHeaderSize ? size : kMlgHeaderSize)) return kBlockUnread;
    uint32_t language = static_cast<uint32_t>(activeLanguage);
    uint64_t offsetAt = 0;
    if (MlgCheckHeader(bytes, size) != kMlgSound || MlgCheckLanguage(bytes, size, language, &offsetAt) != kMlgSound)
        return kBlockMissing;
    if (!ReadAt(file, static_cast<uint32_t>(offsetAt), bytes, kMlgOffsetSize)) return kBlockUnread;
    uint32_t blockAt = MlgReadU32(bytes);
    if (MlgCheckBlockAt(blockAt, size) != kMlgSound) return kBlockMissing;
    if (!ReadAt(file, blockAt, bytes, kMlgBlockHeaderSize)) return kBlockUnread;
    if (MlgCheckBlockHeader(bytes, blockAt, size, language, count) != kMlgSound) return kBlockMissing;
    *entriesAt = blockAt + kMlgBlockHeaderSize;
    return kBlockFound;
}

// Reads the entries into image->bytes, walking them as they arrive. The
// block starts with room for kFirstRoom bytes or the rest of the file (rest),
// whichever is less, and is replaced by a larger one, as large as the entries
// walked so far suggest the whole block takes, when they do not fit: a block
// in the middle of a large file takes about its own size. Each read takes as
// much as that estimate. 0 when a read falls short or a larger block cannot
// be allocated (image->bytes is then the one to release); an entry that
// reaches past the file leaves image->located 0.
const uint32_t kFirstRoom = 0x10000;
const uint32_t kReadAhead = 0x10000;
static int ReadEntries(PlatformFile* file, uint32_t rest, uint32_t room, MlgImage* image) {
    uint32_t have = 0;
    uint32_t at = 0;
    for (uint32_t i = 0; i < image->entryCount; ++i) {
        // The entry's header, then its text.
        for (int part = 0; part < 2; ++part) {
            uint32_t need = kMlgEntryHeaderSize;
            MlgFault fault = MlgCheckEntryHeader(rest - at);
            if (part == 1) {
                const unsigned char* header = image->bytes + at - kMlgEntryHeaderSize;
                fault = MlgCheckEntryText(header, rest - at);
                need = MlgEntryTextBytes(header);
            }
            if (fault != kMlgSound) return 1;
            uint32_t end = at + need;
            if (end <= have) {
                at = end;
                continue;
            }
            // What the rest of the block takes if its entries are like these.
            uint64_t guess = i ? uint64_t(at) / i * (image->entryCount - i) + kReadAhead : kReadAhead;
            uint32_t wanted = rest - at < guess ? rest : at + static_cast<uint32_t>(guess);
            if (wanted < end) wanted = end;
            if (end > room) {
                unsigned char* larger = static_cast<unsigned char*>(PlatformGlobalAllocateUnfilled(wanted));
                if (!larger) return 0;
                memcpy(larger, image->bytes, have);
                PlatformGlobalRelease(image->bytes);
                image->bytes = larger;
                room = wanted;
            }
            uint32_t more = (wanted < room ? wanted : room) - have;
            if (PlatformFileRead(file, image->bytes + have, more) != more) return 0;
            have += more;
            at = end;
        }
    }
    image->size = at;
    image->located = 1;
    return 1;
}

static void ReleaseImage(MlgImage* image) {
    PlatformGlobalRelease(image->bytes);
    PlatformFileClose(image->file);
}

// Reads the active block of the context's MLG file into a new block. 0,
// holding nothing, when the file is not named, cannot be opened, sized or
// read, or is too large. Otherwise 1, image->located telling whether the
// block is there and whole; the file stays open with the image.
static int ReadImage(const LanguageContext* context, MlgImage* image) {
    image->file = nullptr;
    image->bytes = nullptr;
    image->size = 0;
    image->entryCount = 0;
    image->located = 0;
    if (context->mlgPathLength <= 0) return 0;
    PlatformFile* file = OpenMlgFile(context);
    if (!file) return 0;
    // A failed query (-1) is refused too, as is any size past 32 bits.
    long position = PlatformFileSeekEnd(file) ? PlatformFilePosition(file) : -1;
    if (position >= 0 && MlgCheckFileSize(static_cast<unsigned long>(position)) == kMlgSound) {
        uint32_t size = static_cast<uint32_t>(position);
        uint32_t first = 0;
        int found = ReadBlockHeader(file, size, context->activeLanguage, &first, &image->entryCount);
        // The block is allocated, of one byte when the header refuses the
        // file, whenever the header could be read, so that its failure keeps
        // the table.
        uint32_t rest = found == kBlockFound ? size - first : 0;
        uint32_t room = rest < kFirstRoom ? rest : kFirstRoom;
        image->bytes = found != kBlockUnread
                           ? static_cast<unsigned char*>(PlatformGlobalAllocateUnfilled(room ? room : 1))
                           : nullptr;
        if (image->bytes) {
            int read =
                found == kBlockMissing || (PlatformFileSeekTo(file, first) && ReadEntries(file, rest, room, image));
            if (read) {
                image->file = file;
                return 1;
            }
            PlatformGlobalRelease(image->bytes);
            image->bytes = nullptr;
            image->located = 0;
        }
    }
    PlatformFileClose(file);
    return 0;
}

// Units of text before its first zero unit, at most units; the units are
// byte pairs.
static uint32_t UnitsBeforeZero(const unsigned char* text, uint32_t units) {
    uint32_t u = 0;
    // Four units a round, as the four 16-bit lanes of a 64-bit word: a lane
    // is zero exactly when its unit is, whichever the byte order.
    for (; units - u >= 4; u += 4) {
        uint64_t word;
        memcpy(&word, text + 2 * u, sizeof word);
        if ((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) break;
    }
    while (u < units && (text[2 * u] | text[2 * u + 1])) ++u;
    return u;
}

// Copies units little-endian units into text and terminates it.
static void CopyUnits(ZLTchar* text, const unsigned char* source, uint32_t units) {
    const uint16_t probe = 1;
    if (*reinterpret_cast<const unsigned char*>(&probe) == 1) {
        memcpy(text, source, sizeof(ZLTchar) * units);  // the host is little-endian too
    } else {
        for (uint32_t u = 0; u < units; ++u) text[u] = static_cast<ZLTchar>(source[2 * u] | (source[2 * u + 1] << 8));
    }
    text[units] = 0;
}

// Replaces the context's table with the active language's block of image,
// in id order and indexed. 0 when the block is missing or damaged or memory
// runs out; the context may then hold part of a table.
//
// A lookup finds one entry of an id, so only the first of each id in the
// file is kept: the table holds at most 65536 entries, however many the
// block stores. Each record's place follows from its bucket's bitmap of ids,
// so nothing is sorted. Until its text is copied, a record's extra holds the
// offset of its entry in the image. The texts are allocated in id order.
const uint32_t kUnplaced = 0xFFFFFFFFu;  // no entry offset: the image is smaller
static int BuildTable(LanguageContext* context, const MlgImage& image) {
    if (!image.located) return 0;
    const unsigned char* bytes = image.bytes;
    const uint32_t entryCount = image.entryCount;

    ClearStringTable(context);
    // The ids present; the walk was checked against the image's size when it
    // was read.
    uint32_t present[kIdBuckets * 2] = {};  // bit k of word w: id w * 32 + k
    for (uint32_t i = 0, at = 0; i < entryCount; ++i) {
        uint32_t id = MlgReadU16(bytes + at + 2);
        present[id >> 5] |= 1u << (id & 31);
        at += kMlgEntryHeaderSize + 2 * MlgReadU16(bytes + at + 4);
    }
    uint32_t distinct = 0;
    for (uint32_t word : present) distinct += CountBits(word);

    // Every byte of the array and its index is written below.
    StringEntry* table = static_cast<StringEntry*>(PlatformGlobalAllocateUnfilled(StringTableBytes(distinct)));
    if (!table) return 0;
    context->strings = table;
    context->stringCount = distinct;
    IdBucket* buckets = StringTableBuckets(table, distinct);
    uint16_t* lengths = StringTableLengths(table, distinct);
    for (uint32_t b = 0, first = 0; b <= kIdBuckets; ++b) {
        IdBucket& bucket = buckets[b];
        bucket.first = first;
        bucket.present[0] = b < kIdBuckets ? present[2 * b] : 0;
        bucket.present[1] = b < kIdBuckets ? present[2 * b + 1] : 0;
        first += CountBits(bucket.present[0]) + CountBits(bucket.present[1]);
    }

    for (uint32_t i = 0; i < distinct; ++i) {
        table[i].text = nullptr;
        table[i].extra = kUnplaced;
    }
    for (uint32_t i = 0, at = 0; i < entryCount; ++i) {
        uint32_t id = MlgReadU16(bytes + at + 2);
        const IdBucket& bucket = buckets[id >> kIdBucketShift];
        StringEntry& entry = table[bucket.first + IdRank(bucket, id & 63)];
        if (entry.extra == kUnplaced) {
            entry.extra = at;
            entry.id = id;
        }
        at += kMlgEntryHeaderSize + 2 * MlgReadU16(bytes + at + 4);
    }

    for (uint32_t i = 0; i < distinct; ++i) {
        const unsigned char* entry = bytes + table[i].extra;
        uint32_t units = MlgReadU16(entry + 4);
        ZLTchar* text = static_cast<ZLTchar*>(PlatformGlobalAllocateUnfilled(sizeof(ZLTchar) * (units + 1)));
        if (!text) return 0;
        CopyUnits(text, entry + kMlgEntryHeaderSize, units);
        table[i].text = text;
        table[i].extra = MlgReadU16(entry);
        lengths[i] = static_cast<uint16_t>(UnitsBeforeZero(entry + kMlgEntryHeaderSize, units));
    }
    return 1;
}

int LoadStringTable(LanguageContext* context) {
    // A file that cannot be read changes nothing: the table stays.
    MlgImage image;
    if (!ReadImage(context, &image)) return 0;
    // Once it is read, a failure leaves the context without a table.
    int built = BuildTable(context, image);
    if (!built) ClearStringTable(context);
    ReleaseImage(&image);
    if (built) context->reloadPending = 0;
    return built;
}
