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
// end as the file's first line does (LF in a new file). The result goes
// to a temporary file beside the original, which is synced and renamed over
// it. Refused with 0: null arguments, empty names, any CR or LF in a name or
// the value (which would start new lines), a key containing '=' or starting
// with '[', a file that is not a regular file, and a file or directory without
// any write permission bit, even for root.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

int IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

int IsLineBreak(char c) { return c == '\n' || c == '\r'; }

IniSpan Trim(const char* text, IniSpan span) {
    while (span.begin < span.end && IsBlank((unsigned char)text[span.begin])) ++span.begin;
    while (span.end > span.begin && IsBlank((unsigned char)text[span.end - 1])) --span.end;
    return span;
}

// A name or value read from the file ends at its first NUL.
IniSpan CutAtNul(const char* text, IniSpan span) {
    const void* nul = memchr(text + span.begin, 0, span.end - span.begin);
    if (nul) span.end = size_t(static_cast<const char*>(nul) - text);
    return span;
}

int SameName(const char* text, IniSpan span, const char* name, IniSpan wanted) {
    if (span.end - span.begin != wanted.end - wanted.begin) return 0;
    return AsciiEqualNoCase(text + span.begin, name + wanted.begin, span.end - span.begin);
}

IniSpan TrimmedName(const char* name) { return Trim(name, IniSpan{0, strlen(name)}); }

// ---- Whole files ------------------------------------------------------------

// Reads a regular file whole. 0 when it is missing, not a regular file, too
// large or unreadable; *status gets the file's mode, owner and group.
int ReadWholeFile(const char* file, ProfileBytes* bytes, struct stat* status) {
    bytes->data = nullptr;
    bytes->size = 0;
    int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode) || status->st_size < 0 ||
        (unsigned long long)status->st_size > kProfileMaxBytes) {
        close(fd);
        return 0;
    }
    size_t size = size_t(status->st_size);
    if (size > 0) {
        bytes->data = static_cast<char*>(malloc(size));
        if (!bytes->data) {
            close(fd);
            return 0;
        }
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, bytes->data + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            free(bytes->data);
            bytes->data = nullptr;
            close(fd);
            return 0;
        }
        if (got == 0) break;  // shrank meanwhile
        done += size_t(got);
    }
    close(fd);
    bytes->size = done;
    return 1;
}

size_t SkipByteOrderMark(const char* text, size_t size) {
    return size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

}  // namespace

// ---- Lines ------------------------------------------------------------------

int IniNextLine(const char* text, size_t size, size_t* position, IniLine* line) {
    size_t begin = *position;
    if (begin >= size) return 0;
    size_t end = begin;
    while (end < size && !IsLineBreak(text[end])) ++end;
    size_t contentEnd = end;
    if (end < size) end += text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1;
    *position = end;

    line->whole = IniSpan{begin, end};
    line->lineBreak = contentEnd;
    line->content = Trim(text, IniSpan{begin, contentEnd});
    line->isSection = 0;
    line->hasValue = 0;
    line->equals = 0;
    line->name = line->content;
    line->value = IniSpan{line->content.end, line->content.end};
    const IniSpan c = line->content;
    if (c.begin == c.end) return 1;

    if (text[c.begin] == '[') {
        size_t close = c.end;
        while (close > c.begin + 1 && text[close - 1] != ']') --close;
        if (close > c.begin + 1) {  // text[close - 1] is the last ']'
            line->isSection = 1;
            line->name = CutAtNul(text, Trim(text, IniSpan{c.begin + 1, close - 1}));
            return 1;
        }
    }
    const void* equals = memchr(text + c.begin, '=', c.end - c.begin);
    if (equals) {
        size_t at = size_t(static_cast<const char*>(equals) - text);
        line->hasValue = 1;
        line->equals = at;
        line->name = Trim(text, IniSpan{c.begin, at});
        line->value = Trim(text, IniSpan{at + 1, c.end});
    }
    line->name = CutAtNul(text, line->name);
    return 1;
}

void IniFindKey(const char* text, size_t size, const char* section, const char* key, IniKeyLocation* where) {
    const IniSpan wantedSection = TrimmedName(section);
    const IniSpan wantedKey = key ? TrimmedName(key) : IniSpan{0, 0};
    where->sectionFound = 0;
    where->sectionAt = 0;
    where->sectionTail = 0;
    where->keyFound = 0;
    size_t position = SkipByteOrderMark(text, size);
    // Lines before the first header belong to the section named "".
    int inSection = wantedSection.begin == wantedSection.end;
    if (inSection) {
        where->sectionFound = 1;
        where->sectionAt = position;
        where->sectionTail = position;
    }
    IniLine line;
    while (IniNextLine(text, size, &position, &line)) {
        if (line.content.begin == line.content.end) continue;
        if (line.isSection) {
            if (inSection) return;  // only the first section of a name counts
            inSection = SameName(text, line.name, section, wantedSection);
            if (inSection) {
                where->sectionFound = 1;
                where->sectionAt = line.whole.begin;
                where->sectionTail = line.whole.end;
            }
            continue;
        }
        if (!inSection) continue;
        where->sectionTail = line.whole.end;
        if (key && SameName(text, line.name, key, wantedKey)) {
            where->keyFound = 1;
            where->key = line;
            return;
        }
    }
}

namespace {

// Copies value as Windows does: one pair of enclosing quotes goes, and when
// capacity is exactly the length without the opening quote, the last byte
// that fits goes as well. capacity is at least 1.
unsigned CopyValue(const char* value, size_t length, char* out, unsigned capacity) {
    size_t copy;
    if (length >= 2 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
        size_t rest = length - 1;
        copy = rest < capacity - 1 ? rest : capacity - 1;
        if (capacity >= rest && copy > 0) --copy;
        ++value;
    } else {
        copy = length < capacity - 1 ? length : capacity - 1;
    }
    memcpy(out, value, copy);
    out[copy] = 0;
    return unsigned(copy);
}

unsigned CopyFallback(const char* fallback, char* out, unsigned capacity) {
    if (!fallback) fallback = "";
    size_t length = strlen(fallback);
    while (length > 1 && fallback[length - 1] == ' ') --length;  // a lone space stays
    return CopyValue(fallback, length, out, capacity);
}

// ---- Writing ------------------------------------------------------------------

int HasLineBreak(const char* text) { return strchr(text, '\n') || strchr(text, '\r'); }

// The line break that the file's first line ends with; LF when there is none.
const char* FileLineBreak(const ProfileBytes& bytes) {
    for (size_t i = 0; i < bytes.size; ++i) {
        if (bytes.data[i] == '\n') return "\n";
        if (bytes.data[i] == '\r') return i + 1 < bytes.size && bytes.data[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

int WriteText(int fd, const char* text) { return WriteAll(fd, text, strlen(text)); }

int WriteSpan(int fd, const char* text, IniSpan span) {
    return WriteAll(fd, text + span.begin, span.end - span.begin);
}

int Writable(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return 0;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return 0;
    return access(path, S_ISDIR(status.st_mode) ? W_OK | X_OK : W_OK) == 0;
}

// Splits path into its directory ("." when there is none) and its base name.
int SplitPath(const char* path, char* directory, size_t directoryCapacity, const char** base) {
    const char* slash = strrchr(path, '/');
    if (!slash) {
        if (directoryCapacity < 2) return 0;
        memcpy(directory, ".", 2);
        *base = path;
        return 1;
    }
    size_t length = slash == path ? 1 : size_t(slash - path);
    if (length >= directoryCapacity) return 0;
    memcpy(directory, path, length);
    directory[length] = 0;
    *base = slash + 1;
    return **base != 0;
}

// Writes the new contents of the file to fd: the old bytes with the value of
// the key replaced, or with the key (and its section) added.
int WriteUpdated(int fd, const ProfileBytes& bytes, const IniKeyLocation& where, const char* section,
                 const char* key, const char* value) {
    const char* text = bytes.data;
    const char* lineBreak = FileLineBreak(bytes);
    const IniSpan keyName = TrimmedName(key);
    if (where.keyFound) {
        const IniLine& line = where.key;
        // Everything after the '=' (or after the name) up to the line break
        // is the old value.
        size_t keep = line.hasValue ? line.equals + 1 : line.content.end;
        return WriteSpan(fd, text, IniSpan{0, keep}) && (line.hasValue || WriteText(fd, "=")) &&
               WriteText(fd, value) && WriteSpan(fd, text, IniSpan{line.lineBreak, bytes.size});
    }
    size_t at = where.sectionFound ? where.sectionTail : bytes.size;
    if (!WriteSpan(fd, text, IniSpan{0, at})) return 0;
    if (at > SkipByteOrderMark(text, bytes.size) && !IsLineBreak(text[at - 1]) && !WriteText(fd, lineBreak))
        return 0;
    if (!where.sectionFound) {
        const IniSpan sectionName = TrimmedName(section);
        if (!WriteText(fd, "[") || !WriteSpan(fd, section, sectionName) || !WriteText(fd, "]") ||
            !WriteText(fd, lineBreak))
            return 0;
    }
    return WriteSpan(fd, key, keyName) && WriteText(fd, "=") && WriteText(fd, value) &&
           WriteText(fd, lineBreak) && WriteSpan(fd, text, IniSpan{at, bytes.size});
}

int AcceptableForWriting(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file || !*file) return 0;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
    const IniSpan sectionName = TrimmedName(section);
    const IniSpan keyName = TrimmedName(key);
    if (sectionName.begin == sectionName.end || keyName.begin == keyName.end) return 0;
    if (strchr(key, '=') || key[keyName.begin] == '[') return 0;
    return 1;
}

}  // namespace

unsigned IniReadValue(const char* text, size_t size, const char* section, const char* key, const char* fallback,
                      char* out, unsigned capacity) {
    if (!out || capacity == 0) return 0;
    if (!section || !key) return CopyFallback(fallback, out, capacity);
    IniKeyLocation where;
    IniFindKey(text, size, section, key, &where);
    if (!where.keyFound || !where.key.hasValue) return CopyFallback(fallback, out, capacity);
    const IniSpan value = CutAtNul(text, where.key.value);
    return CopyValue(text + value.begin, value.end - value.begin, out, capacity);
}

unsigned IniRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                 const char* file) {
    if (!out || capacity == 0) return 0;
    if (!section || !key || !file) return CopyFallback(fallback, out, capacity);
    ProfileBytes bytes;
    struct stat status;
    if (!ReadWholeFile(file, &bytes, &status)) return CopyFallback(fallback, out, capacity);
    unsigned copied = IniReadValue(bytes.data, bytes.size, section, key, fallback, out, capacity);
    free(bytes.data);
    return copied;
}

int IniWrite(const char* section, const char* key, const char* value, const char* file) {
    if (!AcceptableForWriting(section, key, value, file)) return 0;

    // Work on the file a symbolic link leads to, so that the link stays.
    char target[PATH_MAX];
    struct stat status;
    int exists = lstat(file, &status) == 0;
    if (exists) {
        if (!realpath(file, target)) return 0;
    } else {
        if (errno != ENOENT || strlen(file) >= sizeof target) return 0;
        strcpy(target, file);
    }

    char directory[PATH_MAX];
    const char* base = nullptr;
    if (!SplitPath(target, directory, sizeof directory, &base)) return 0;
    if (!Writable(directory)) return 0;

    ProfileBytes bytes{nullptr, 0};
    if (exists) {
        if (!ReadWholeFile(target, &bytes, &status)) return 0;
        if (!Writable(target)) {
            free(bytes.data);
            return 0;
        }
    }

    // The temporary file: ".NAME.XXXXXX" in the same directory.
    char temporary[PATH_MAX];
    size_t directoryLength = strlen(directory);
    size_t baseLength = strlen(base);
    if (directoryLength + 1 + 1 + baseLength + 7 + 1 > sizeof temporary) {
        free(bytes.data);
        return 0;
    }
    char* cursor = temporary;
    memcpy(cursor, directory, directoryLength);
    cursor += directoryLength;
    *cursor++ = '/';
    *cursor++ = '.';
    memcpy(cursor, base, baseLength);
    cursor += baseLength;
    memcpy(cursor, ".XXXXXX", 8);

    int fd = mkstemp(temporary);
    if (fd < 0) {
        free(bytes.data);
        return 0;
    }
    IniKeyLocation where;
    IniFindKey(bytes.data, bytes.size, section, key, &where);
    mode_t mode = exists ? mode_t(status.st_mode & 07777) : mode_t(0666 & ~CurrentUmask());
    int ok = fchmod(fd, mode) == 0;
    if (ok && exists && (status.st_uid != geteuid() || status.st_gid != getegid())) {
        if (fchown(fd, status.st_uid, status.st_gid) != 0) {
            // Not permitted for ordinary users: the file then belongs to the writer.
        }
    }
    ok = ok && WriteUpdated(fd, bytes, where, section, key, value);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    free(bytes.data);
    ok = ok && rename(temporary, target) == 0;
    if (!ok) {
        unlink(temporary);
        return 0;
    }
    int directoryFd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return 1;
}
