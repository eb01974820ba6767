// Rewriting a profile file in place, through its own descriptor: under an
// exclusive lock (other writers of the library take turns), with the space
// reserved first, and the old bytes put back when the write fails.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "posix_files.h"
#include "posix_profile_files.h"

int ProfileRewriteInPlace(const ProfileOriginal& original, const IniBuffer& updated) {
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
    if (fstat(original.fd, &now) != 0 || !ProfileUnchanged(now, original.status)) {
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
