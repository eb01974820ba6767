// The lock by which profile writers and readers take turns: an open file
// description lock on the whole file, waited for a bounded time.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "profile_files.h"

namespace {

// How long a lock is waited for: 200 tries 5 ms apart.
const int kLockTries = 200;
const long kLockPauseNanoseconds = 5 * 1000 * 1000;

}  // namespace

int ProfileLock(int fd, short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (fcntl(fd, F_OFD_SETLK, &range) == 0) return kLocked;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return kLockFailed;
        struct timespec pause = {0, kLockPauseNanoseconds};
        nanosleep(&pause, nullptr);
    }
    return kLockTimedOut;
}

void ProfileUnlock(int fd) {
    struct flock range = {};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &range);
}
