// Replacing a profile file: the new contents go to a temporary file beside
// it with the same owner, group, mode and extended attributes (POSIX ACLs
// among them), which is synced and renamed over it, provided the name still
// leads to the unchanged file that was read. A file with more than one link,
// one whose owner, group, mode or attributes the replacement cannot have, one
// that cannot be renamed over (a file mounted on its name, as containers
// mount single files) and one beside which there is no room for another is
// left to be rewritten in place.
//
// Temporary files are named ".NAME~zlt" and six letters or digits. A writer
// holds an open file description lock on its temporary file from just after
// making it until it is renamed or removed, so the temporary files of live
// writers are known by their locks: a later write of the same file removes
// every other one at once, the ones of killed writers. (Where files cannot
// be locked, one is removed only once it is older than any write takes.) The
// directory is looked through only when it changed since this process last
// wrote there.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "files.h"
#include "profile_files.h"

namespace {

const char kTemporaryMark[] = "~zlt";
const size_t kTemporarySuffix = 6;
const time_t kStaleSeconds = 10 * 60;

int TemporaryPrefix(const char* name, char* out, size_t capacity) {
    int written = snprintf(out, capacity, ".%s%s", name, kTemporaryMark);
    return written > 0 && size_t(written) + kTemporarySuffix < capacity &&
           size_t(written) + kTemporarySuffix <= NAME_MAX;
}

// Tries an open file description lock of type on the whole file open on
// fd, without waiting: 1 when taken, 0 when someone holds one against it, -1
// when the file cannot be locked.
int LockTemporary(int fd, short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return 1;
    return errno == EAGAIN || errno == EACCES ? 0 : -1;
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
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1) continue;
        // Holding a shared lock on it, this writer keeps its maker from
        // taking its own, should it have made it only just now.
        int fd = openat(directory, candidate, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened;
        int same = fd >= 0 && fstat(fd, &opened) == 0 && ProfileSameFile(opened, status);
        int lock = same ? LockTemporary(fd, F_RDLCK) : -1;
        if (lock == 1 || (lock < 0 && status.st_mtim.tv_sec <= now.tv_sec - kStaleSeconds)) {
            struct stat named;
            if (fstatat(directory, candidate, &named, AT_SYMLINK_NOFOLLOW) == 0 && ProfileSameFile(named, status))
                unlinkat(directory, candidate, 0);
        }
        if (fd >= 0) close(fd);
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
        if (fd < 0 && errno != EEXIST) return fd;
        if (fd < 0) continue;
        // Marked live, and still under its name: another writer may have
        // found it unlocked in between and removed it.
        struct stat made;
        struct stat named;
        if (LockTemporary(fd, F_WRLCK) != 0 && fstat(fd, &made) == 0 &&
            fstatat(directory, temporary, &named, AT_SYMLINK_NOFOLLOW) == 0 && ProfileSameFile(made, named))
            return fd;
        close(fd);
    }
    return -1;
}

// 1 when err, from creating a file beside the original, leaves only the
// rewrite in place: no right to create one there, a name too long, or no
// room for one.
int NoRoomBeside(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == ENOSPC || err == EDQUOT;
}

void SyncDirectory(int directory) {
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FileSync(fd);
    close(fd);
}

// ---- Stale temporaries looked for once ----
// Each slot holds the state (identity, modification and change times) in
// which this process last left a directory after writing a file there; while
// the directory is in that state, no writer has left anything new in it.
// Directories and names that share a slot only cost an extra look.
const size_t kScanSlots = 64;
std::atomic<uint64_t> g_scanned[kScanSlots];

uint64_t Mix(uint64_t hash, uint64_t value) { return (hash ^ value) * 1099511628211u; }

uint64_t ScanSlot(const struct stat& directory, const char* name) {
    uint64_t hash = Mix(Mix(14695981039346656037u, uint64_t(directory.st_dev)), uint64_t(directory.st_ino));
    for (const char* c = name; *c; ++c) hash = Mix(hash, (unsigned char)*c);
    return hash;
}

uint64_t DirectoryState(uint64_t slot, const struct stat& directory) {
    uint64_t state = Mix(Mix(slot, uint64_t(directory.st_mtim.tv_sec)), uint64_t(directory.st_mtim.tv_nsec));
    return Mix(Mix(state, uint64_t(directory.st_ctim.tv_sec)), uint64_t(directory.st_ctim.tv_nsec)) | 1;
}

int ScannedAsItIs(uint64_t slot, const struct stat& directory) {
    return g_scanned[slot % kScanSlots].load(std::memory_order_relaxed) == DirectoryState(slot, directory);
}

void RememberScan(uint64_t slot, const struct stat& directory) {
    g_scanned[slot % kScanSlots].store(DirectoryState(slot, directory), std::memory_order_relaxed);
}

// ---- The replacement's owner, group and attributes ----

// The names in the extended-attribute list of fd (malloc'd, *size bytes of
// zero-terminated names); null with *size 0 when there are none or the file
// system keeps none. 0 when they cannot be listed.
int ListAttributes(int fd, char** names, ssize_t* size) {
    *names = nullptr;
    *size = flistxattr(fd, nullptr, 0);
    if (*size < 0) {
        *size = 0;
        return errno == ENOTSUP;
    }
    if (*size == 0) return 1;
    *names = static_cast<char*>(malloc(size_t(*size)));
    if (!*names) return 0;
    *size = flistxattr(fd, *names, size_t(*size));
    if (*size >= 0) return 1;
    free(*names);
    *names = nullptr;
    return 0;
}

int Listed(const char* names, ssize_t size, const char* name) {
    for (const char* at = names; at < names + size; at += strlen(at) + 1)
        if (strcmp(at, name) == 0) return 1;
    return 0;
}

// Gives the extended attributes of from, its POSIX ACL among them, to to,
// and removes those to has and from lacks. 1 when to has them all.
int CopyAttributes(int from, int to) {
    char* names;
    ssize_t size;
    char* present;
    ssize_t presentSize;
    if (!ListAttributes(from, &names, &size)) return 0;
    if (!ListAttributes(to, &present, &presentSize)) {
        free(names);
        return 0;
    }
    int ok = 1;
    for (const char* at = present; ok && at < present + presentSize; at += strlen(at) + 1)
        if (!Listed(names, size, at)) ok = fremovexattr(to, at) == 0;
    for (const char* at = names; ok && at < names + size; at += strlen(at) + 1) {
        ssize_t length = fgetxattr(from, at, nullptr, 0);
        char* value = length >= 0 ? static_cast<char*>(malloc(size_t(length) + 1)) : nullptr;
        if (value) length = fgetxattr(from, at, value, size_t(length));
        ok = value && length >= 0 && fsetxattr(to, at, value, size_t(length), 0) == 0;
        free(value);
    }
    free(names);
    free(present);
    return ok;
}

// Makes the temporary file open on fd the original's: its owner and group,
// then its extended attributes. 0 when it cannot be made so.
int TakeOver(int fd, const ProfileOriginal& original) {
    struct stat made;
    if (fstat(fd, &made) != 0) return 0;
    if ((made.st_uid != original.status.st_uid || made.st_gid != original.status.st_gid) &&
        fchown(fd, original.status.st_uid, original.status.st_gid) != 0)
        return 0;
    return CopyAttributes(original.fd, fd);
}

}  // namespace

int ProfileReplace(const ProfileName& file, const ProfileOriginal& original, const IniBuffer& updated, int* inPlace) {
    *inPlace = 0;
    int exists = original.fd >= 0;
    // A rename would split the file's links from the name written.
    if (exists && original.status.st_nlink > 1) {
        *inPlace = 1;
        return kRefused;
    }
    struct stat directory;
    // A directory without any write permission bit is read-only, for root
    // too; so is one the process's real user may not write to.
    if (fstat(file.directory, &directory) != 0) return kRefused;
    if ((directory.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        faccessat(file.directory, ".", W_OK | X_OK, 0) != 0) {
        *inPlace = 1;
        return kRefused;
    }
    const uint64_t slot = ScanSlot(directory, file.name);
    if (!ScannedAsItIs(slot, directory)) RemoveStaleTemporaries(file.directory, file.name);
    char temporary[NAME_MAX + 1];
    int fd = CreateTemporary(file.directory, file.name, temporary, sizeof temporary);
    if (fd < 0) {
        *inPlace = NoRoomBeside(errno);
        return kRefused;
    }
    mode_t mode = exists ? mode_t(original.status.st_mode & 07777) : mode_t(0666 & ~CurrentUmask());
    int outcome = kRefused;
    struct stat made;
    if (exists && !TakeOver(fd, original)) {
        *inPlace = 1;  // the replacement could not be the same kind of file
    } else if (fchmod(fd, mode) != 0 || fstat(fd, &made) != 0) {
        outcome = kRefused;
    } else if (exists && (made.st_mode & 07777) != mode) {
        *inPlace = 1;  // a set-group-ID bit this user cannot give
    } else if (!WriteAllAt(fd, updated.data, updated.size, 0) || FileSync(fd) != 0) {
        *inPlace = errno == ENOSPC || errno == EDQUOT;  // a change in place may need no new blocks
    } else {
        struct stat named;
        int present = fstatat(file.directory, file.name, &named, AT_SYMLINK_NOFOLLOW) == 0;
        struct stat now;
        int same = exists ? present && ProfileSameFile(named, original.status) && fstat(original.fd, &now) == 0 &&
                                ProfileUnchanged(now, original.status)
                          : !present && errno == ENOENT;
        if (!same) {
            outcome = kRaced;
        } else if (FileRenameAt(file.directory, temporary, file.directory, file.name) == 0) {
            outcome = kWritten;
        } else {
            // A file mounted on its name (EBUSY, or EXDEV from another file
            // system), or one a sticky directory keeps for its owner (EPERM),
            // can still be written through its descriptor.
            *inPlace = exists && (errno == EBUSY || errno == EXDEV || errno == EPERM || errno == EACCES);
        }
    }
    close(fd);
    if (outcome != kWritten) {
        unlinkat(file.directory, temporary, 0);
        return outcome;
    }
    SyncDirectory(file.directory);
    if (fstat(file.directory, &directory) == 0) RememberScan(slot, directory);
    return kWritten;
}
