// Rewriting a profile file in place, through its own descriptor, for files
// that cannot be replaced. Writers and readers take turns through an open
// file description lock on the whole file: the rewriter holds it exclusively,
// readers shared, both waiting as long as the caller's IniLockWait allows
// (anyone who may read the file may hold a lock on it), then going on
// without it.
//
// A writer killed at any point leaves the old or the new contents. A kill
// cuts a write only between pages, so a change of a file that does not get
// shorter and lies within one page (from its first changed byte to its last,
// or to the end of a longer file) is written in one call, a longer file's
// space reserved first. Any other change first appends a journal behind the
// contents, synced before the contents are touched:
//
//   LF "[~ZLTlang journal " M "]" LF     M: where the contents end
//   spaces up to J                       J: at least the new length
//   the new contents, two hex digits a byte
//   LF "[~ZLTlang journal end " M " " J " " N " " C "]" LF
//
// with M, J, the new length N and the checksum C (FNV-1a of J, N and the new
// contents) in 16 hex digits each. Nothing in it reads as settings. Then the
// new contents are written, synced, and the file is cut to N. A reader that
// finds a complete journal (its trailer at the very end, the checksum right)
// takes the contents from it; a journal cut short is recognised by its
// header, which names its own offset, and is no part of the contents; so is
// a header cut short, which a kill leaves only where the header crosses a
// page, so that the file ends at a multiple of 4096 bytes in the first bytes
// the header would have there (two or more). A writer completes the first
// and cuts off the others before its own change.
// A journaled file may take up to three times its contents; results that
// would pass the largest file readers take (over 21 MiB), or the file-size
// limit, are written in one call, and a kill may cut them.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "files.h"
#include "profile_files.h"

namespace {

size_t CommonPrefix(const char* a, size_t aSize, const char* b, size_t bSize) {
    size_t n = aSize < bSize ? aSize : bSize;
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// ---- The journal ----
const char kHeader[] = "\n[~ZLTlang journal ";
const char kTrailer[] = "\n[~ZLTlang journal end ";
const size_t kHeaderSize = sizeof kHeader - 1 + 16 + 2;
const size_t kTrailerSize = sizeof kTrailer - 1 + 4 * 16 + 3 + 2;
const char kDigits[] = "0123456789abcdef";

void PutHex(char* out, uint64_t value) {
    for (int i = 15; i >= 0; --i, value >>= 4) out[i] = kDigits[value & 15];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 16 hex digits at text; 0 when they are not.
int GetHex(const char* text, uint64_t* value) {
    *value = 0;
    for (int i = 0; i < 16; ++i) {
        int digit = HexDigit(text[i]);
        if (digit < 0) return 0;
        *value = *value << 4 | unsigned(digit);
    }
    return 1;
}

uint64_t Checksum(uint64_t at, uint64_t size, const char* data) {
    uint64_t hash = 14695981039346656037u;
    for (int i = 0; i < 8; ++i) hash = (hash ^ ((at >> (8 * i)) & 0xFF)) * 1099511628211u;
    for (int i = 0; i < 8; ++i) hash = (hash ^ ((size >> (8 * i)) & 0xFF)) * 1099511628211u;
    for (uint64_t i = 0; i < size; ++i) hash = (hash ^ (unsigned char)data[i]) * 1099511628211u;
    return hash;
}

// 1 when a header naming offset at stands at at.
int HeaderAt(const char* data, size_t size, size_t at) {
    uint64_t named;
    return at + kHeaderSize <= size && memcmp(data + at, kHeader, sizeof kHeader - 1) == 0 &&
           GetHex(data + at + sizeof kHeader - 1, &named) && named == at &&
           memcmp(data + at + kHeaderSize - 2, "]\n", 2) == 0;
}

// 1 when the file ends in the first bytes, two or more, of the header it
// would have at at, on a page boundary (any page size is a multiple of 4096).
int CutHeaderAt(const char* data, size_t size, size_t at) {
    if (size % 4096 != 0 || size - at < 2 || size - at >= kHeaderSize) return 0;
    char header[kHeaderSize];
    memcpy(header, kHeader, sizeof kHeader - 1);
    PutHex(header + sizeof kHeader - 1, at);
    return memcmp(data + at, header, size - at) == 0;
}

// The journal of the new contents for a file whose contents end at end: its
// bytes go at end, and the contents themselves at journalAt. 0 when memory is
// short.
int BuildJournal(const IniBuffer& updated, size_t end, size_t journalAt, IniBuffer* journal) {
    const size_t contentsAt = journalAt;
    journal->size = contentsAt - end + 2 * updated.size + kTrailerSize;
    journal->capacity = journal->size;
    journal->data = static_cast<char*>(malloc(journal->size));
    if (!journal->data) return 0;
    char* out = journal->data;
    memcpy(out, kHeader, sizeof kHeader - 1);
    PutHex(out + sizeof kHeader - 1, end);
    memcpy(out + kHeaderSize - 2, "]\n", 2);
    memset(out + kHeaderSize, ' ', contentsAt - end - kHeaderSize);
    out += contentsAt - end;
    for (size_t i = 0; i < updated.size; ++i) {
        *out++ = kDigits[(unsigned char)updated.data[i] >> 4];
        *out++ = kDigits[(unsigned char)updated.data[i] & 15];
    }
    memcpy(out, kTrailer, sizeof kTrailer - 1);
    out += sizeof kTrailer - 1;
    const uint64_t fields[] = {end, contentsAt, updated.size, Checksum(contentsAt, updated.size, updated.data)};
    for (int i = 0; i < 4; ++i) {
        PutHex(out, fields[i]);
        out[16] = i < 3 ? ' ' : ']';
        out += 17;
    }
    *out = '\n';
    return 1;
}

// Makes the file hold exactly its contents as read (bytes): a complete
// journal's are written over the file's own and the file cut to them; a
// journal cut short is cut off. 1 or 0.
int SettleJournal(int fd, const ProfileBytes& bytes, const ProfileJournal& journal) {
    if (journal.kind == kPartialJournal) return FileTruncate(fd, off_t(journal.at)) == 0;
    if (journal.kind != kCompleteJournal) return 1;
    return WriteAllAt(fd, bytes.data, bytes.size, 0) && FileSync(fd) == 0 &&
           FileTruncate(fd, off_t(bytes.size)) == 0 && FileSync(fd) == 0;
}

// Page-sized pieces are written whole or not at all.
size_t PageSize() {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : 4096;
}

}  // namespace

int ProfileTakeJournal(ProfileBytes* bytes, ProfileJournal* journal) {
    journal->kind = kNoJournal;
    journal->at = bytes->size;
    const char* data = bytes->data;
    const size_t size = bytes->size;
    if (size < kTrailerSize || !data) return 1;
    const char* trailer = data + size - kTrailerSize;
    uint64_t fields[4];
    int complete = memcmp(trailer, kTrailer, sizeof kTrailer - 1) == 0 && data[size - 1] == '\n';
    for (int i = 0; complete && i < 4; ++i)
        complete = GetHex(trailer + sizeof kTrailer - 1 + 17 * i, &fields[i]) &&
                   trailer[sizeof kTrailer - 1 + 17 * i + 16] == (i < 3 ? ' ' : ']');
    // M <= J, N <= J, and the contents' digits end where the trailer begins.
    complete = complete && fields[0] <= fields[1] && fields[2] <= fields[1] && fields[2] <= kProfileMaxBytes &&
               fields[1] <= size - kTrailerSize && size - kTrailerSize - fields[1] == 2 * fields[2];
    if (complete) {
        const size_t contentsSize = size_t(fields[2]);
        char* contents = static_cast<char*>(malloc(contentsSize ? contentsSize : 1));
        if (!contents) return 0;
        const char* digits = data + fields[1];
        for (size_t i = 0; complete && i < contentsSize; ++i) {
            int high = HexDigit(digits[2 * i]);
            int low = HexDigit(digits[2 * i + 1]);
            complete = high >= 0 && low >= 0;
            contents[i] = char(high << 4 | low);
        }
        if (complete && Checksum(fields[1], contentsSize, contents) == fields[3]) {
            free(bytes->data);
            bytes->data = contents;
            bytes->size = contentsSize;
            journal->kind = kCompleteJournal;
            journal->at = size_t(fields[0]);
            return 1;
        }
        free(contents);
    }
    // A journal cut short: the last header, which names its own offset. Only
    // spaces, digits and perhaps the start of its trailer follow it, so it is
    // the last line that opens with '[' or the one before.
    for (size_t at = size - 2; at + kHeaderSize > size && at > 0; --at) {
        if (data[at] == '\n' && CutHeaderAt(data, size, at)) {
            bytes->size = at;
            journal->kind = kPartialJournal;
            journal->at = at;
            return 1;
        }
    }
    size_t at = size - 1;
    for (int candidate = 0; candidate < 2; ++candidate) {
        while (at > 0 && !(data[at - 1] == '\n' && data[at] == '[')) --at;
        if (at == 0) break;
        const size_t line = at - 1;
        if (HeaderAt(data, size, line)) {
            bytes->size = line;
            journal->kind = kPartialJournal;
            journal->at = line;
            return 1;
        }
        const size_t tail = size - line < sizeof kTrailer - 1 ? size - line : sizeof kTrailer - 1;
        if (memcmp(data + line, kTrailer, tail) != 0) break;
        at = line;
    }
    return 1;
}

int ProfileRewriteInPlace(const ProfileOriginal& original, const IniBuffer& updated, IniLockWait* wait) {
    // Past the wait the rewrite goes on without the lock, as Windows' writer
    // does; a reader that reads meanwhile finds the journal, or reads again.
    const int locked = ProfileLock(original.fd, F_WRLCK, wait) == kLocked;
    const ProfileBytes& old = original.bytes;
    int outcome = kRefused;
    struct stat now;
    if (fstat(original.fd, &now) != 0 || !ProfileUnchanged(now, original.status)) {
        if (locked) ProfileUnlock(original.fd);
        return kRaced;  // rewritten since it was read
    }
    if (!SettleJournal(original.fd, old, original.journal)) {
        if (locked) ProfileUnlock(original.fd);
        return kRefused;
    }
    // The file now holds exactly the old contents.
    const size_t from = CommonPrefix(old.data, old.size, updated.data, updated.size);
    const size_t length = updated.size > old.size ? updated.size : old.size;
    size_t changedEnd = updated.size;
    if (updated.size == old.size)
        while (changedEnd > from && old.data[changedEnd - 1] == updated.data[changedEnd - 1]) --changedEnd;
    const size_t page = PageSize();
    const size_t journalAt = length > old.size + kHeaderSize ? length : old.size + kHeaderSize;
    const size_t journaledSize = journalAt + 2 * updated.size + kTrailerSize;
    const int onePage = updated.size >= old.size && (changedEnd <= from || from / page == (changedEnd - 1) / page);
    IniBuffer journal{nullptr, 0, 0};
    if (updated.size == old.size && changedEnd <= from) {
        outcome = kWritten;
    } else if (!onePage && journaledSize <= kProfileMaxBytes && FitsFileSizeLimit(journaledSize)) {
        if (!BuildJournal(updated, old.size, journalAt, &journal)) {
            outcome = kRefused;
        } else if (!WriteAllAt(original.fd, journal.data, journal.size, off_t(old.size)) ||
                   FileSync(original.fd) != 0) {
            FileTruncate(original.fd, off_t(old.size));  // the journal cut short is no part of the file
            outcome = kRefused;
        } else if (WriteAllAt(original.fd, updated.data + from, updated.size - from, off_t(from)) &&
                   FileSync(original.fd) == 0) {
            // From here on the file reads as the new one, journal or not.
            outcome = kWritten;
            if (FileTruncate(original.fd, off_t(updated.size)) == 0) FileSync(original.fd);
        } else if (WriteAllAt(original.fd, old.data + from, old.size - from, off_t(from)) &&
                   FileTruncate(original.fd, off_t(old.size)) == 0) {
            FileSync(original.fd);
        } else {
            outcome = kWritten;  // the journal, complete, holds the new contents
        }
        free(journal.data);
    } else if (updated.size > old.size && FileReserve(original.fd, off_t(updated.size)) != 0 &&
               errno != EOPNOTSUPP) {
        outcome = kRefused;  // no room
    } else if (WriteAllAt(original.fd, updated.data + from, changedEnd - from, off_t(from)) &&
               (updated.size >= old.size || FileTruncate(original.fd, off_t(updated.size)) == 0) &&
               FileSync(original.fd) == 0) {
        // A shorter file gets here only when it is too large for a journal.
        outcome = kWritten;
    } else if (WriteAllAt(original.fd, old.data + from, old.size - from, off_t(from)) &&
               FileTruncate(original.fd, off_t(old.size)) == 0) {
        FileSync(original.fd);
    }
    if (locked) ProfileUnlock(original.fd);
    return outcome;
}
