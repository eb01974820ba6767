#include "mlg.h"

#include <algorithm>

#include "context.h"
#include "platform/platform.h"
#include "support/mlg_format.h"

// Integers are big-endian; p must have the bytes it reads within the image.
static uint32_t ReadU16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
static uint32_t ReadU32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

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

int CompareEntries(const StringEntry* a, const StringEntry* b) {
    if (a->id == b->id) return 0;
    return a->id < b->id ? -1 : 1;
}

static PlatformFile* OpenMlgFile(const LanguageContext* context) {
    if (context->isUnicodePlatform == 1) return PlatformFileOpenWide(context->mlgPath);
    // Without UTF-16 file names: the system's ANSI form, which must fit whole.
    char ansiName[kAnsiPathCapacity];
    int written = PlatformConvertToCodePage(kSystemCodePage, context->mlgPath, ansiName, sizeof ansiName);
    if (written <= 0 || ansiName[written - 1] != 0) return nullptr;
    return PlatformFileOpenAnsi(ansiName);
}

// Finds the active block in image. On success *entries is the first entry
// and *count the block's entryCount, already known to fit the image.
static int LocateBlock(const unsigned char* image, uint32_t size, int32_t activeLanguage,
                       uint32_t* entriesAt, uint32_t* count) {
    if (size < kMlgHeaderSize || image[0] != kMlgSignature[0] || image[1] != kMlgSignature[1]) return 0;
    uint32_t language = static_cast<uint32_t>(activeLanguage);
    if (language > ReadU16(image + kMlgMaxLanguageAt)) return 0;
    uint32_t tableAt = kMlgHeaderSize + kMlgOffsetSize * language;  // language <= 0xFFFF: no overflow
    if (tableAt + kMlgOffsetSize > size) return 0;
    uint32_t blockAt = ReadU32(image + tableAt);
    if (blockAt > size || size - blockAt < kMlgBlockHeaderSize) return 0;
    if (ReadU16(image + blockAt) != language) return 0;
    uint32_t entryCount = ReadU32(image + blockAt + 2);
    uint32_t first = blockAt + kMlgBlockHeaderSize;
    // Each entry takes at least six bytes: refuse counts the rest cannot hold.
    if (entryCount > (size - first) / kMlgEntryHeaderSize) return 0;
    *entriesAt = first;
    *count = entryCount;
    return 1;
}

void ClearStringTable(LanguageContext* context) {
    ReleaseStringTable(context->strings, context->stringCount);
    context->stringCount = 0;
    context->strings = nullptr;
}

// An MLG file read whole, and the file, open until the image is released.
struct MlgImage {
    PlatformFile* file;
    unsigned char* bytes;  // a global block
    uint32_t size;
};

static void ReleaseImage(MlgImage* image) {
    PlatformGlobalRelease(image->bytes);
    PlatformFileClose(image->file);
}

// Reads the context's MLG file whole into a new block. 0, holding nothing,
// when it is not named, cannot be opened, sized or read, or is too large.
static int ReadImage(const LanguageContext* context, MlgImage* image) {
    image->file = nullptr;
    image->bytes = nullptr;
    image->size = 0;
    if (context->mlgPathLength <= 0) return 0;
    PlatformFile* file = OpenMlgFile(context);
    if (!file) return 0;
    // A failed query (-1) is refused too, as is any size past 32 bits.
    long position = PlatformFileSeekEnd(file) ? PlatformFilePosition(file) : -1;
    if (position >= 0 && static_cast<unsigned long>(position) < kMlgMaxFileSize) {
        uint32_t size = static_cast<uint32_t>(position);
        PlatformFileSeekStart(file);
        unsigned char* bytes = static_cast<unsigned char*>(PlatformGlobalAllocate(size ? size : 1));
        if (bytes && PlatformFileRead(file, bytes, size) == size) {
            image->file = file;
            image->bytes = bytes;
            image->size = size;
            return 1;
        }
        PlatformGlobalRelease(bytes);
    }
    PlatformFileClose(file);
    return 0;
}

// Replaces the context's table with the active language's block of image,
// sorted by id and indexed. 0 when the block is missing or damaged or memory
// runs out; the context may then hold part of a table.
static int BuildTable(LanguageContext* context, const MlgImage& image) {
    const unsigned char* bytes = image.bytes;
    const uint32_t size = image.size;
    uint32_t at = 0;
    uint32_t entryCount = 0;
    if (!LocateBlock(bytes, size, context->activeLanguage, &at, &entryCount)) return 0;

    ClearStringTable(context);
    // Every entry must lie within the image. A lookup finds one entry of an
    // id, so only the first of each id in the file is kept: the table holds
    // at most 65536 entries, however many the block stores.
    uint32_t pending[(0xFFFF + 1) / 32] = {};  // ids not placed yet
    uint32_t distinct = 0;
    for (uint32_t i = 0, scan = at; i < entryCount; ++i) {
        if (size - scan < kMlgEntryHeaderSize) return 0;
        uint32_t id = ReadU16(bytes + scan + 2);
        uint32_t units = ReadU16(bytes + scan + 4);
        scan += kMlgEntryHeaderSize;
        if ((size - scan) / 2 < units) return 0;
        scan += 2 * units;
        uint32_t bit = 1u << (id & 31);
        if (!(pending[id >> 5] & bit)) ++distinct;
        pending[id >> 5] |= bit;
    }
    StringEntry* table = static_cast<StringEntry*>(PlatformGlobalAllocate(StringTableBytes(distinct)));
    if (!table) return 0;
    context->strings = table;
    context->stringCount = distinct;

    uint32_t placed = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint32_t extra = ReadU16(bytes + at);
        uint32_t id = ReadU16(bytes + at + 2);
        uint32_t units = ReadU16(bytes + at + 4);
        const unsigned char* source = bytes + at + kMlgEntryHeaderSize;
        at += kMlgEntryHeaderSize + 2 * units;
        uint32_t bit = 1u << (id & 31);
        if (!(pending[id >> 5] & bit)) continue;
        pending[id >> 5] &= ~bit;
        ZLTchar* text = static_cast<ZLTchar*>(PlatformGlobalAllocate(sizeof(ZLTchar) * (units + 1)));
        if (!text) return 0;
        StringEntry& entry = table[placed++];
        entry.text = text;
        entry.extra = extra;
        entry.id = id;
        for (uint32_t u = 0; u < units; ++u)
            text[u] = static_cast<ZLTchar>(source[2 * u] | (source[2 * u + 1] << 8));
    }

    std::sort(table, table + distinct,
              [](const StringEntry& a, const StringEntry& b) { return CompareEntries(&a, &b) < 0; });
    uint32_t* buckets = StringTableBuckets(table, distinct);
    uint16_t* ids = StringTableIds(table, distinct);
    uint32_t bucket = 0;
    for (uint32_t i = 0; i < distinct; ++i) {
        ids[i] = static_cast<uint16_t>(table[i].id);
        for (; bucket <= (table[i].id >> kIdBucketShift); ++bucket) buckets[bucket] = i;
    }
    for (; bucket <= kIdBuckets; ++bucket) buckets[bucket] = distinct;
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
