// Reading a file once for many keys: between IniSessionBegin and
// IniSessionEnd a thread keeps one parse of the file it reads, with an index
// of where the first section of each name begins, found by a hash of its name
// folded to ASCII upper case. At most kMaxIndexedSections names are indexed;
// a name not among them is then searched for from the first header left out.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "profile.h"
#include "profile_files.h"
#include "support/ascii.h"

namespace {

const size_t kMaxIndexedSections = size_t(1) << 20;

uint32_t NameHash(const char* text, IniSpan span) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (size_t i = span.begin; i < span.end; ++i) hash = (hash ^ (unsigned char)AsciiUpper(text[i])) * 16777619u;
    return hash;
}

struct SectionIndex {
    uint32_t* slots;   // offset of a header line + 1; 0 marks a free slot
    size_t slotCount;  // a power of two
    size_t used;
    size_t restFrom;  // the first header left out; the text's size when none was
};

// The name of the header line at offset.
IniSpan HeaderName(const ProfileBytes& bytes, size_t offset) {
    IniLine line;
    IniNextLine(bytes.data, bytes.size, &offset, &line);
    return line.name;
}

// The slot of name: the one that holds it, or the free one where it belongs.
size_t FindSlot(const ProfileBytes& bytes, const SectionIndex& index, const char* name, IniSpan span) {
    size_t mask = index.slotCount - 1;
    for (size_t slot = NameHash(name, span) & mask;; slot = (slot + 1) & mask) {
        uint32_t entry = index.slots[slot];
        if (entry == 0 || IniSameName(bytes.data, HeaderName(bytes, entry - 1), name, span)) return slot;
    }
}

int GrowIndex(const ProfileBytes& bytes, SectionIndex* index) {
    SectionIndex grown = *index;
    grown.slotCount = index->slotCount * 2;
    grown.slots = static_cast<uint32_t*>(calloc(grown.slotCount, sizeof(uint32_t)));
    if (!grown.slots) return 0;
    for (size_t i = 0; i < index->slotCount; ++i) {
        if (!index->slots[i]) continue;
        size_t offset = index->slots[i] - 1;
        grown.slots[FindSlot(bytes, grown, bytes.data, HeaderName(bytes, offset))] = index->slots[i];
    }
    free(index->slots);
    *index = grown;
    return 1;
}

int BuildIndex(const ProfileBytes& bytes, SectionIndex* index) {
    index->slotCount = 1024;
    index->used = 0;
    index->restFrom = bytes.size;
    index->slots = static_cast<uint32_t*>(calloc(index->slotCount, sizeof(uint32_t)));
    if (!index->slots) return 0;
    size_t position = IniByteOrderMarkSize(bytes.data, bytes.size);
    IniLine line;
    for (size_t begin = position; IniNextLine(bytes.data, bytes.size, &position, &line); begin = position) {
        if (!line.isSection) continue;
        size_t slot = FindSlot(bytes, *index, bytes.data, line.name);
        if (index->slots[slot]) continue;  // a later section of a name already indexed
        if (index->used == kMaxIndexedSections) {
            index->restFrom = begin;
            break;
        }
        if ((index->used + 1) * 2 > index->slotCount) {
            if (!GrowIndex(bytes, index)) {
                free(index->slots);
                index->slots = nullptr;
                return 0;
            }
            slot = FindSlot(bytes, *index, bytes.data, line.name);
        }
        index->slots[slot] = uint32_t(begin + 1);  // files are far below 4 GiB
        ++index->used;
    }
    return 1;
}

// Where a search for section begins; the text's size when it has no such section.
size_t IndexedStart(const ProfileBytes& bytes, const SectionIndex& index, const char* section) {
    const IniSpan wanted = IniTrimmedName(section);
    if (wanted.begin == wanted.end) return IniByteOrderMarkSize(bytes.data, bytes.size);
    uint32_t entry = index.slots[FindSlot(bytes, index, section, wanted)];
    return entry ? entry - 1 : index.restFrom;
}

// The calling thread's parsed file (a UTF-16LE file's text), kept between IniSessionBegin and
// IniSessionEnd while its name leads to the same unchanged file.
struct ParsedProfile {
    int inSession;
    char* file;
    struct stat status;
    ProfileBytes bytes;
    SectionIndex index;
};
thread_local ParsedProfile t_parsed;

int SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void DropParsed() {
    free(t_parsed.file);
    free(t_parsed.bytes.data);
    free(t_parsed.index.slots);
    int inSession = t_parsed.inSession;
    memset(&t_parsed, 0, sizeof t_parsed);
    t_parsed.inSession = inSession;
}

// The session's parse of file, made now when there is none or the file
// changed; null when the file cannot be read.
const ParsedProfile* Parsed(const char* file, IniLockWait* wait) {
    struct stat now;
    if (t_parsed.file && strcmp(t_parsed.file, file) == 0 && stat(file, &now) == 0 && SameState(now, t_parsed.status))
        return &t_parsed;
    DropParsed();
    size_t length = strlen(file);
    t_parsed.file = static_cast<char*>(malloc(length + 1));
    if (!t_parsed.file) return nullptr;
    memcpy(t_parsed.file, file, length + 1);
    if (!ProfileReadText(file, &t_parsed.bytes, &t_parsed.status, wait) ||
        !BuildIndex(t_parsed.bytes, &t_parsed.index)) {
        DropParsed();
        return nullptr;
    }
    return &t_parsed;
}

}  // namespace

int ProfileSessionRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                       const char* file, unsigned* copied, IniLockWait* wait) {
    const ParsedProfile* parsed = t_parsed.inSession ? Parsed(file, wait) : nullptr;
    if (!parsed) return 0;
    const ProfileBytes& bytes = parsed->bytes;
    *copied = IniReadValueFrom(bytes.data, bytes.size, IndexedStart(bytes, parsed->index, section), section, key,
                               fallback, out, capacity);
    return 1;
}

int ProfileSessionReadWide(const char* section, const char* key, const char* fallback, uint16_t* out,
                           unsigned capacity, const char* file, unsigned* copied, IniLockWait* wait) {
    const ParsedProfile* parsed = t_parsed.inSession ? Parsed(file, wait) : nullptr;
    if (!parsed) return 0;
    const ProfileBytes& bytes = parsed->bytes;
    *copied = IniReadWideValueFrom(bytes.data, bytes.size, IndexedStart(bytes, parsed->index, section), section, key,
                                   fallback, out, capacity);
    return 1;
}

void IniSessionBegin() { t_parsed.inSession = 1; }

void IniSessionEnd() {
    DropParsed();
    t_parsed.inSession = 0;
}
