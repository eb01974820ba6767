// The lock by which profile writers and readers take turns: an open file
// description lock on the whole file, waited for as long as the caller's
// IniLockWait allows (anyone who may read the file may hold a lock on it).
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "profile_files.h"

namespace {

const unsigned kDefaultLockWaitMs = 2000;

long long NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int ProfileLock(int fd, short type, IniLockWait* wait) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    const int kind = type == F_WRLCK;
    const unsigned bound = !wait                                  ? kDefaultLockWaitMs
                           : wait->ranOut[0] || wait->ranOut[1] ? 0
                                                                : wait->bound[kind];
    if (wait) wait->tried[kind] = 1;
    const long long deadline = NowMs() + bound;
    long pauseUs = 100;
    for (;;) {
        if (fcntl(fd, F_OFD_SETLK, &range) == 0) return kLocked;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return kLockFailed;
        const long long left = deadline - NowMs();
        if (left <= 0) {
            if (wait) wait->ranOut[kind] = 1;
            return kLockTimedOut;
        }
        const long us = left * 1000 < pauseUs ? long(left * 1000) : pauseUs;
        struct timespec pause = {0, us * 1000};
        nanosleep(&pause, nullptr);
        if (pauseUs < 5000) pauseUs *= 2;
    }
}

void ProfileUnlock(int fd) {
    struct flock range = {};
    range.l_type = F_UNLCK;
    range.l_whence = SEEK_SET;
    fcntl(fd, F_OFD_SETLK, &range);
}

