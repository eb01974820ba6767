// Private-profile (INI) files over POSIX, read the way GetPrivateProfileStringA
// reads them; a write rewrites the whole file with one value changed.
//
// Reading, as Windows does it:
// - a line ends at CR LF, LF or CR, and blank lines do not count; blanks
//   (space, tab, CR, LF, VT, FF and Ctrl-Z) around lines, names and values do
//   not count; a UTF-8 byte-order mark at the start is skipped;
// - "[name]" starts a section; the name runs to the last ']' of the line, and
//   lines before the first section form a section named "";
// - "name=value" is a key; a line without '=' is a key without a value, which
//   reads as missing; a line starting with ';' is a key like any other, so only
//   a key that starts with ';' can find it;
// - names compare without regard to ASCII case; a NUL byte ends a name or a
//   value; only the first section of a name is searched, and the first key of
//   a name in it counts;
// - the value, or the fallback, loses one pair of enclosing quotes (" or ') and
//   is cut to capacity - 1 bytes; the fallback also loses trailing spaces.
// A null section, key or file reads as missing (Windows gives null section and
// key other meanings, which the library never uses). Files are taken as bytes:
// UTF-16 files are not understood, and files over 64 MiB are not read.
//
// Writing replaces the rest of the line after the '=' of the first such key
// and keeps every other byte of the file; the value goes in as given. A missing key goes after the last
// non-blank line of its section, a missing section goes to the end, a missing
// file is created; new lines carry the names without surrounding blanks and
// end as the file's first line does (LF in a new file).
//
// The file is found one path component at a time; a link in a sticky,
// world-writable directory is followed only when it belongs to the writer or
// to the directory's owner, and the link itself stays. The file is opened
// once and read through that descriptor. The result goes to a temporary file
// beside it with the same owner, group and mode, which is synced and renamed
// over it, provided the name still leads to the unchanged file that was read
// (otherwise the write starts again). Where no such replacement can be made
// (a directory without write permission, an owner or group the writer cannot
// give away), the file is rewritten in place through its descriptor.
// Refused with 0: null arguments, empty names, any CR or LF in a name or
// the value (which would start new lines), a key containing '=' or starting
// with '[', a file that is not a regular file, a file without any write
// permission bit (even for root), and a file to create in a directory without
// one.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "ini.h"

#include "ascii.h"
#include "posix_files.h"

namespace {

// Larger files are taken as unreadable, and are never rewritten.
const size_t kProfileMaxBytes = size_t(64) << 20;

struct ProfileBytes {
    char* data;  // malloc'd, null when empty
    size_t size;
};

// ---- Whole files ------------------------------------------------------------

// Reads the regular file open on fd whole; *status gets its mode, owner,
// group and times. 0 when it is not a regular file, too large or unreadable.
int ReadDescriptor(int fd, ProfileBytes* bytes, struct stat* status) {
    bytes->data = nullptr;
    bytes->size = 0;
    if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode) || status->st_size < 0 ||
        (unsigned long long)status->st_size > kProfileMaxBytes)
        return 0;
    size_t size = size_t(status->st_size);
    if (size > 0) {
        bytes->data = static_cast<char*>(malloc(size));
        if (!bytes->data) return 0;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes->data + done, size - done, off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            free(bytes->data);
            bytes->data = nullptr;
            return 0;
        }
        if (got == 0) break;  // shrank meanwhile
        done += size_t(got);
    }
    bytes->size = done;
    return 1;
}

// Reads a regular file whole, opened without waiting for a device or pipe.
int ReadWholeFile(const char* file, ProfileBytes* bytes, struct stat* status) {
    bytes->data = nullptr;
    bytes->size = 0;
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int read = ReadDescriptor(fd, bytes, status);
    close(fd);
    return read;
}

// ---- Reading a file once for many keys --------------------------------------
// Where the first section of each name begins, found by a hash of its name
// folded to ASCII upper case. At most kMaxIndexedSections names are indexed;
// a name not among them is then searched for from the first header left out.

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

// The calling thread's parsed file, kept between IniSessionBegin and
// IniSessionEnd while its name leads to the same unchanged file.
struct ParsedProfile {
    int inSession;
    char* file;
    struct stat status;
    ProfileBytes bytes;
    SectionIndex index;
};
thread_local ParsedProfile t_parsed;

std::atomic<long> g_fileReads{0};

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
const ParsedProfile* Parsed(const char* file) {
    struct stat now;
    if (t_parsed.file && strcmp(t_parsed.file, file) == 0 && stat(file, &now) == 0 && SameState(now, t_parsed.status))
        return &t_parsed;
    DropParsed();
    size_t length = strlen(file);
    t_parsed.file = static_cast<char*>(malloc(length + 1));
    if (!t_parsed.file) return nullptr;
    memcpy(t_parsed.file, file, length + 1);
    ++g_fileReads;
    if (!ReadWholeFile(file, &t_parsed.bytes, &t_parsed.status) || !BuildIndex(t_parsed.bytes, &t_parsed.index)) {
        DropParsed();
        return nullptr;
    }
    return &t_parsed;
}

// ---- Writing: the new contents -------------------------------------------------

int HasLineBreak(const char* text) { return strchr(text, '\n') || strchr(text, '\r'); }

// The line break that the file's first line ends with; LF when there is none.
const char* FileLineBreak(const ProfileBytes& bytes) {
    for (size_t i = 0; i < bytes.size; ++i) {
        if (bytes.data[i] == '\n') return "\n";
        if (bytes.data[i] == '\r') return i + 1 < bytes.size && bytes.data[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

// A bounded buffer that the new contents are put together in.
struct Output {
    char* data;
    size_t size;
    size_t capacity;
};

int Append(Output* out, const char* text, size_t length) {
    if (length > out->capacity - out->size) return 0;
    if (length) memcpy(out->data + out->size, text, length);
    out->size += length;
    return 1;
}
int AppendText(Output* out, const char* text) { return Append(out, text, strlen(text)); }
int AppendSpan(Output* out, const char* text, IniSpan span) {
    return Append(out, text + span.begin, span.end - span.begin);
}

// The old bytes with the value of the key replaced, or with the key (and its
// section) added. out->data is malloc'd; 0 when memory is short.
int BuildUpdated(const ProfileBytes& bytes, const IniKeyLocation& where, const char* section, const char* key,
                 const char* value, Output* out) {
    // Brackets, '=' and three line breaks of at most two bytes each.
    out->capacity = bytes.size + strlen(section) + strlen(key) + strlen(value) + 16;
    out->size = 0;
    out->data = static_cast<char*>(malloc(out->capacity));
    if (!out->data) return 0;
    const char* text = bytes.data;
    const char* lineBreak = FileLineBreak(bytes);
    const IniSpan keyName = IniTrimmedName(key);
    int ok;
    if (where.keyFound) {
        const IniLine& line = where.key;
        // Everything after the '=' (or after the name) up to the line break
        // is the old value.
        size_t keep = line.hasValue ? line.equals + 1 : line.content.end;
        ok = AppendSpan(out, text, IniSpan{0, keep}) && (line.hasValue || AppendText(out, "=")) &&
             AppendText(out, value) && AppendSpan(out, text, IniSpan{line.lineBreak, bytes.size});
    } else {
        size_t at = where.sectionFound ? where.sectionTail : bytes.size;
        ok = AppendSpan(out, text, IniSpan{0, at});
        if (ok && at > IniByteOrderMarkSize(bytes.data, bytes.size) && text[at - 1] != '\n' && text[at - 1] != '\r')
            ok = AppendText(out, lineBreak);
        if (ok && !where.sectionFound)
            ok = AppendText(out, "[") && AppendSpan(out, section, IniTrimmedName(section)) && AppendText(out, "]") &&
                 AppendText(out, lineBreak);
        ok = ok && AppendSpan(out, key, keyName) && AppendText(out, "=") && AppendText(out, value) &&
             AppendText(out, lineBreak) && AppendSpan(out, text, IniSpan{at, bytes.size});
    }
    if (!ok) {
        free(out->data);
        out->data = nullptr;
    }
    return ok;
}

int AcceptableForWriting(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file || !*file) return 0;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
    const IniSpan sectionName = IniTrimmedName(section);
    const IniSpan keyName = IniTrimmedName(key);
    if (sectionName.begin == sectionName.end || keyName.begin == keyName.end) return 0;
    if (strchr(key, '=') || key[keyName.begin] == '[') return 0;
    return 1;
}

// ---- Writing: finding the file ----------------------------------------------------

// As many links as the kernel follows in one lookup.
const int kMaxLinks = 40;

// The kernel's rule for links in sticky, world-writable directories (as with
// fs.protected_symlinks set, which is applied whatever the setting): such a
// link is followed only when it belongs to this process's user or to the
// directory's owner.
int MayFollow(const struct stat& link, const struct stat& directory) {
    if (link.st_uid == geteuid()) return 1;
    if (!(directory.st_mode & S_ISVTX) || !(directory.st_mode & S_IWOTH)) return 1;
    return link.st_uid == directory.st_uid;
}

// The file a path names: the directory that holds it, open, and its name
// there, which is no link.
struct FileName {
    int directory;  // O_PATH descriptor
    char name[NAME_MAX + 1];
    int exists;
    struct stat status;  // of the name, when it exists
};

// Walks path one component at a time from "/" or the working directory,
// following each link only as MayFollow allows. A missing last component is
// a file to create, unless a link led to it. 0 when the path leads nowhere
// usable.
int FindFile(const char* path, FileName* found) {
    char rest[PATH_MAX];
    char joined[PATH_MAX];
    size_t length = strlen(path);
    if (length == 0 || length >= sizeof rest) return 0;
    memcpy(rest, path, length + 1);
    int directory = open(rest[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return 0;
    size_t at = 0;
    int links = 0;
    for (;;) {
        while (rest[at] == '/') ++at;
        size_t end = at;
        while (rest[end] && rest[end] != '/') ++end;
        size_t next = end;
        while (rest[next] == '/') ++next;
        // No name at all, a name too long, or a last name followed by '/'.
        if (end == at || end - at > NAME_MAX || (rest[next] == 0 && next != end)) break;
        int last = rest[next] == 0;
        char name[NAME_MAX + 1];
        memcpy(name, rest + at, end - at);
        name[end - at] = 0;

        struct stat status;
        if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT || links > 0) break;
            found->directory = directory;
            memcpy(found->name, name, end - at + 1);
            found->exists = 0;
            return 1;
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat parent;
            if (++links > kMaxLinks || fstat(directory, &parent) != 0 || !MayFollow(status, parent)) break;
            char target[PATH_MAX];
            ssize_t got = readlinkat(directory, name, target, sizeof target);
            if (got <= 0 || size_t(got) >= sizeof target) break;
            target[got] = 0;
            // The link's text takes the place of its name in what is left.
            int written = snprintf(joined, sizeof joined, "%s%s%s", target, last ? "" : "/", rest + next);
            if (written < 0 || size_t(written) >= sizeof joined) break;
            memcpy(rest, joined, size_t(written) + 1);
            at = 0;
            if (target[0] == '/') {
                close(directory);
                directory = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (directory < 0) return 0;
            }
            continue;
        }
        if (last) {
            found->directory = directory;
            memcpy(found->name, name, end - at + 1);
            found->exists = 1;
            found->status = status;
            return 1;
        }
        int child = openat(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(directory);
        if (child < 0) return 0;
        directory = child;
        at = next;
    }
    close(directory);
    return 0;
}

int SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int Unchanged(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// ---- Writing: temporary files -------------------------------------------------------
// ".NAME~zlt" and six letters or digits, beside the file. One left by a killed
// writer is removed by a later write of the same file once it is older than
// any write takes (a few seconds for the largest file a write accepts).

const char kTemporaryMark[] = "~zlt";
const size_t kTemporarySuffix = 6;
const time_t kStaleSeconds = 10 * 60;

int TemporaryPrefix(const char* name, char* out, size_t capacity) {
    int written = snprintf(out, capacity, ".%s%s", name, kTemporaryMark);
    return written > 0 && size_t(written) + kTemporarySuffix < capacity &&
           size_t(written) + kTemporarySuffix <= NAME_MAX;
}

int IsSuffixCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void RemoveStaleTemporaries(int directory, const char* name) {
    char prefix[NAME_MAX + 1];
    if (!TemporaryPrefix(name, prefix, sizeof prefix)) return;
    size_t prefixLength = strlen(prefix);
    int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    while (struct dirent* entry = readdir(entries)) {
        const char* candidate = entry->d_name;
        if (strncmp(candidate, prefix, prefixLength) != 0 || strlen(candidate) != prefixLength + kTemporarySuffix)
            continue;
        int ours = 1;
        for (size_t i = prefixLength; i < prefixLength + kTemporarySuffix; ++i)
            ours = ours && IsSuffixCharacter(candidate[i]);
        struct stat status;
        if (!ours || fstatat(directory, candidate, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_mtim.tv_sec > now.tv_sec - kStaleSeconds)
            continue;
        unlinkat(directory, candidate, 0);
    }
    closedir(entries);
}

// Creates a new temporary file for name in directory; its name goes to
// temporary. -1 when none can be made.
int CreateTemporary(int directory, const char* name, char* temporary, size_t capacity) {
    if (!TemporaryPrefix(name, temporary, capacity)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    size_t prefixLength = strlen(temporary);
    static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 64; ++attempt) {
        unsigned char noise[kTemporarySuffix];
        if (getrandom(noise, sizeof noise, GRND_NONBLOCK) != ssize_t(sizeof noise)) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t mix = uint64_t(now.tv_nsec) * 2654435761u ^ uint64_t(getpid()) << 20 ^ uint64_t(attempt);
            for (size_t i = 0; i < sizeof noise; ++i) noise[i] = (unsigned char)(mix >> (i * 8));
        }
        for (size_t i = 0; i < kTemporarySuffix; ++i) temporary[prefixLength + i] = kLetters[noise[i] % 62];
        temporary[prefixLength + kTemporarySuffix] = 0;
        int fd = openat(directory, temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int WriteAllAt(int fd, const char* data, size_t size, off_t at) {
    while (size > 0) {
        ssize_t put = pwrite(fd, data, size, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        data += put;
        at += put;
        size -= size_t(put);
    }
    return 1;
}

void SyncDirectory(int directory) {
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// ---- Writing: replacing or rewriting the file ------------------------------------------

const int kWritten = 1;
const int kRefused = 0;
const int kRaced = -1;  // the file changed under the write: try again

// The file's bytes and what it is; fd is open for reading and writing, or -1
// for a file to create.
struct Original {
    int fd;
    ProfileBytes bytes;
    struct stat status;
};

// Rewrites the file through its own descriptor, for when no replacement with
// the same owner and group can be made: under an exclusive lock (other
// writers of the library take turns), with the space reserved first, and the
// old bytes put back when the write fails.
int RewriteInPlace(const Original& original, const Output& updated) {
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    int locked = 0;
    for (int attempt = 0; attempt < 200 && !locked; ++attempt) {
        locked = fcntl(original.fd, F_OFD_SETLK, &range) == 0;
        if (!locked) {
            if (errno != EAGAIN && errno != EACCES && errno != EINTR) return kRefused;
            struct timespec pause = {0, 5 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    if (!locked) return kRefused;
    int outcome = kRefused;
    struct stat now;
    if (fstat(original.fd, &now) != 0 || !Unchanged(now, original.status)) {
        outcome = kRaced;  // rewritten since it was read
    } else if (updated.size > original.bytes.size &&
               fallocate(original.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(updated.size)) != 0 && errno != EOPNOTSUPP) {
        outcome = kRefused;  // no room
    } else if (WriteAllAt(original.fd, updated.data, updated.size, 0) &&
               (updated.size >= original.bytes.size || ftruncate(original.fd, off_t(updated.size)) == 0) &&
               fsync(original.fd) == 0) {
        outcome = kWritten;
    } else {
        if (WriteAllAt(original.fd, original.bytes.data, original.bytes.size, 0))
            if (ftruncate(original.fd, off_t(original.bytes.size)) == 0) fsync(original.fd);
    }
    range.l_type = F_UNLCK;
    fcntl(original.fd, F_OFD_SETLK, &range);
    return outcome;
}

// Puts the new contents into a temporary file with the original's owner,
// group and mode, and renames it over the name, provided the name still leads
// to the file that was read. kRefused with *inPlace set when no such
// replacement can be made.
int Replace(const FileName& file, const Original& original, const Output& updated, int* inPlace) {
    *inPlace = 0;
    struct stat directory;
    // A directory without any write permission bit is read-only, for root
    // too; so is one the process's real user may not write to.
    if (fstat(file.directory, &directory) != 0) return kRefused;
    if ((directory.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        faccessat(file.directory, ".", W_OK | X_OK, 0) != 0) {
        *inPlace = 1;
        return kRefused;
    }
    RemoveStaleTemporaries(file.directory, file.name);
    char temporary[NAME_MAX + 1];
    int fd = CreateTemporary(file.directory, file.name, temporary, sizeof temporary);
    if (fd < 0) {
        *inPlace = errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG;
        return kRefused;
    }
    int exists = original.fd >= 0;
    mode_t mode = exists ? mode_t(original.status.st_mode & 07777) : mode_t(0666 & ~CurrentUmask());
    int outcome = kRefused;
    if (exists && (original.status.st_uid != geteuid() || original.status.st_gid != getegid()) &&
        fchown(fd, original.status.st_uid, original.status.st_gid) != 0) {
        *inPlace = 1;  // the file would change hands
    } else if (fchmod(fd, mode) == 0 && WriteAllAt(fd, updated.data, updated.size, 0) && fsync(fd) == 0) {
        struct stat named;
        int present = fstatat(file.directory, file.name, &named, AT_SYMLINK_NOFOLLOW) == 0;
        struct stat now;
        int same = exists ? present && SameFile(named, original.status) && fstat(original.fd, &now) == 0 &&
                                Unchanged(now, original.status)
                          : !present && errno == ENOENT;
        if (!same) {
            outcome = kRaced;
        } else if (renameat(file.directory, temporary, file.directory, file.name) == 0) {
            outcome = kWritten;
        }
    }
    close(fd);
    if (outcome != kWritten) {
        unlinkat(file.directory, temporary, 0);
        return outcome;
    }
    SyncDirectory(file.directory);
    return kWritten;
}

int WriteOnce(const char* section, const char* key, const char* value, const char* path) {
    FileName file;
    if (!FindFile(path, &file)) return kRefused;
    Original original{-1, {nullptr, 0}, {}};
    int outcome = kRefused;
    if (file.exists) {
        if (!S_ISREG(file.status.st_mode)) {
            close(file.directory);
            return kRefused;
        }
        original.fd = openat(file.directory, file.name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (original.fd < 0) {
            outcome = errno == ELOOP || errno == ENOENT ? kRaced : kRefused;
            close(file.directory);
            return outcome;
        }
        // Written only when it has a write permission bit (for root too) and
        // the process's real user may write it, as a setuid host's user may.
        int read = ReadDescriptor(original.fd, &original.bytes, &original.status);
        if (!read || !SameFile(original.status, file.status) ||
            (original.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            faccessat(file.directory, file.name, W_OK, 0) != 0) {
            // Another file took the name between the look and the opening.
            outcome = read && !SameFile(original.status, file.status) ? kRaced : kRefused;
            free(original.bytes.data);
            close(original.fd);
            close(file.directory);
            return outcome;
        }
    }
    IniKeyLocation where;
    IniFindKey(original.bytes.data, original.bytes.size, section, key, &where);
    Output updated;
    if (BuildUpdated(original.bytes, where, section, key, value, &updated)) {
        int inPlace = 0;
        outcome = Replace(file, original, updated, &inPlace);
        if (outcome == kRefused && inPlace && original.fd >= 0) outcome = RewriteInPlace(original, updated);
        free(updated.data);
    }
    free(original.bytes.data);
    if (original.fd >= 0) close(original.fd);
    close(file.directory);
    return outcome;
}

}  // namespace

unsigned IniRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                 const char* file) {
    if (!out || capacity == 0) return 0;
    if (!section || !key || !file) return IniReadValue(nullptr, 0, section, key, fallback, out, capacity);
    if (const ParsedProfile* parsed = t_parsed.inSession ? Parsed(file) : nullptr) {
        const ProfileBytes& bytes = parsed->bytes;
        return IniReadValueFrom(bytes.data, bytes.size, IndexedStart(bytes, parsed->index, section), section, key,
                                fallback, out, capacity);
    }
    ++g_fileReads;
    ProfileBytes bytes;
    struct stat status;
    if (!ReadWholeFile(file, &bytes, &status)) return IniReadValue(nullptr, 0, section, key, fallback, out, capacity);
    unsigned copied = IniReadValue(bytes.data, bytes.size, section, key, fallback, out, capacity);
    free(bytes.data);
    return copied;
}

void IniSessionBegin() { t_parsed.inSession = 1; }

void IniSessionEnd() {
    DropParsed();
    t_parsed.inSession = 0;
}

long IniFileReads() { return g_fileReads.load(); }

int IniWrite(const char* section, const char* key, const char* value, const char* file) {
    if (!AcceptableForWriting(section, key, value, file)) return 0;
    // Another writer replaced the file meanwhile: apply the change to its result.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int outcome = WriteOnce(section, key, value, file);
        if (outcome != kRaced) return outcome;
    }
    return 0;
}
