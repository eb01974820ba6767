// Reading profile files: each read finds the file as a write does, and takes
// it whole through one descriptor, opened without waiting for a device or
// pipe; a UTF-16LE file is read as its text in UTF-8 (support/ini.h).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "files.h"
#include "profile.h"
#include "profile_files.h"

std::atomic<long> g_profileFileReads{0};

int ProfileReadDescriptor(int fd, ProfileBytes* bytes, struct stat* status, ProfileJournal* journal) {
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
        ssize_t got = FileReadAt(fd, bytes->data + done, size - done, off_t(done));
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
    ProfileJournal found;
    if (!ProfileTakeJournal(bytes, journal ? journal : &found)) {
        free(bytes->data);
        bytes->data = nullptr;
        bytes->size = 0;
        return 0;
    }
    return 1;
}

int ProfileReadWhole(const char* file, ProfileBytes* bytes, struct stat* status, IniLockWait* wait) {
    bytes->data = nullptr;
    bytes->size = 0;
    ++g_profileFileReads;
    // Found as a write finds it, so that a read follows no link a write refuses.
    ProfileName name;
    if (!ProfileFindFile(file, &name)) return 0;
    int fd =
        name.exists ? openat(name.directory, name.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    close(name.directory);
    if (fd < 0) return 0;
    // Waits while the file is rewritten in place; past the wait, or when a
    // rewriter went on without the lock, a read that the file changed under
    // is made again, a few times at most.
    int locked = ProfileLock(fd, F_RDLCK, wait) == kLocked;
    int read = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt) free(bytes->data);
        read = ProfileReadDescriptor(fd, bytes, status);
        struct stat after;
        if (!read || fstat(fd, &after) != 0 || (ProfileUnchanged(after, *status) &&
                                                after.st_ctim.tv_sec == status->st_ctim.tv_sec &&
                                                after.st_ctim.tv_nsec == status->st_ctim.tv_nsec))
            break;
    }
    if (locked) ProfileUnlock(fd);
    close(fd);
    return read;
}

int ProfileReadText(const char* file, ProfileBytes* text, struct stat* status, IniLockWait* wait) {
    if (!ProfileReadWhole(file, text, status, wait)) return 0;
    IniText decoded;
    if (!IniDecode(text->data, text->size, &decoded)) {
        free(text->data);
        text->data = nullptr;
        text->size = 0;
        return 0;
    }
    if (decoded.owned) {
        free(text->data);
        text->data = decoded.owned;
        text->size = decoded.size;
    }
    return 1;
}

namespace {

// The value of key as a read of the kind of out gives it: session first,
// then the file read afresh; the fallback when the file cannot be read.
template <class Unit, class Session, class Value>
unsigned ReadWith(const char* section, const char* key, const char* fallback, Unit* out, unsigned capacity,
                  const char* file, IniLockWait* wait, Session session, Value value) {
    if (!out || capacity == 0) return 0;
    if (!section || !key || !file) return value(nullptr, 0, section, key, fallback, out, capacity);
    unsigned copied;
    if (session(section, key, fallback, out, capacity, file, &copied, wait)) return copied;
    ProfileBytes text;
    struct stat status;
    if (!ProfileReadText(file, &text, &status, wait)) return value(nullptr, 0, section, key, fallback, out, capacity);
    copied = value(text.data, text.size, section, key, fallback, out, capacity);
    free(text.data);
    return copied;
}

}  // namespace

unsigned IniRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                 const char* file, IniLockWait* wait) {
    return ReadWith(section, key, fallback, out, capacity, file, wait, ProfileSessionRead, IniReadValue);
}

unsigned IniReadWide(const char* section, const char* key, const char* fallback, uint16_t* out, unsigned capacity,
                     const char* file, IniLockWait* wait) {
    return ReadWith(section, key, fallback, out, capacity, file, wait, ProfileSessionReadWide, IniReadWideValue);
}

int IniFileState(const char* file) {
    ProfileName name;
    if (!file || !ProfileFindFile(file, &name)) {
        struct stat status;
        return !file || (stat(file, &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) ? 0 : 1;
    }
    int state = 0;
    if (name.exists) {
        const int fd = openat(name.directory, name.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat status;
        state = fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                        (unsigned long long)status.st_size <= kProfileMaxBytes
                    ? 2
                    : 1;
        if (fd >= 0) close(fd);
    }
    close(name.directory);
    return state;
}

