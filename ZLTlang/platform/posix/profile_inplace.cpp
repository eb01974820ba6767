// Rewriting a profile file in place, through its own descriptor, for files
// that cannot be replaced. Writers and readers take turns through an open
// file description lock on the whole file: the rewriter holds it exclusively,
// readers shared, both waiting a bounded time.
//
// The steps are ordered so that a writer killed at any point leaves the old
// or the new contents: only the bytes from the first one that changes are
// written, in one call; a shorter file is first written at its old length,
// the new contents followed by spaces (blanks, which readers skip), and only
// then cut to its new length. A longer file has its space reserved first.
#include <errno.h>
#include <fcntl.h>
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

// The new contents from offset at on, followed by spaces up to length bytes
// in all, written at at. 1 or 0.
int WritePadded(int fd, const IniBuffer& updated, size_t at, size_t length) {
    if (length == updated.size) return WriteAllAt(fd, updated.data + at, updated.size - at, off_t(at));
    char* padded = static_cast<char*>(malloc(length - at));
    if (!padded) return 0;
    memcpy(padded, updated.data + at, updated.size - at);
    memset(padded + (updated.size - at), ' ', length - updated.size);
    int written = WriteAllAt(fd, padded, length - at, off_t(at));
    free(padded);
    return written;
}

}  // namespace

int ProfileRewriteInPlace(const ProfileOriginal& original, const IniBuffer& updated) {
    if (ProfileLock(original.fd, F_WRLCK) != kLocked) return kRefused;
    const ProfileBytes& old = original.bytes;
    const size_t from = CommonPrefix(old.data, old.size, updated.data, updated.size);
    const size_t length = updated.size > old.size ? updated.size : old.size;
    int outcome = kRefused;
    struct stat now;
    if (fstat(original.fd, &now) != 0 || !ProfileUnchanged(now, original.status)) {
        outcome = kRaced;  // rewritten since it was read
    } else if (updated.size > old.size && FileReserve(original.fd, off_t(updated.size)) != 0 && errno != EOPNOTSUPP) {
        outcome = kRefused;  // no room
    } else if (WritePadded(original.fd, updated, from, length) &&
               (updated.size == length || FileTruncate(original.fd, off_t(updated.size)) == 0) &&
               FileSync(original.fd) == 0) {
        outcome = kWritten;
    } else if (WriteAllAt(original.fd, old.data + from, old.size - from, off_t(from)) &&
               FileTruncate(original.fd, off_t(old.size)) == 0) {
        FileSync(original.fd);
    }
    ProfileUnlock(original.fd);
    return outcome;
}
