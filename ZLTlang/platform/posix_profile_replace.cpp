// Replacing a profile file: the new contents go to a temporary file beside
// it with the same owner, group and mode, which is synced and renamed over
// it, provided the name still leads to the unchanged file that was read.
//
// Temporary files are named ".NAME~zlt" and six letters or digits. One left
// by a killed writer is removed by a later write of the same file once it is
// older than any write takes (a few seconds for the largest file a write
// accepts).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "posix_files.h"
#include "posix_profile_files.h"

namespace {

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

void SyncDirectory(int directory) {
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

int ProfileReplace(const ProfileName& file, const ProfileOriginal& original, const IniBuffer& updated, int* inPlace) {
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
        int same = exists ? present && ProfileSameFile(named, original.status) && fstat(original.fd, &now) == 0 &&
                                ProfileUnchanged(now, original.status)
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
