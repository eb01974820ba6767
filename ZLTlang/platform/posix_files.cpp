/*
 * Reads the process's umask, writes whole buffers to descriptors despite short or interrupted
 * writes, and checks a size against the process's file size limit.
 */
#include "posix_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

// umask() can tell the mask only by setting it, which other threads would feel, so it is read from
// /proc, with 022 when that fails.
mode_t CurrentUmask() {
    mode_t mask = 022;
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return mask;
    char status[4096];
    ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    if (got <= 0) return mask;
    status[got] = 0;
    const char* line = strstr(status, "\nUmask:");
    // Seven characters are matched, newline included; strtoul skips the tab, and "0022" in octal
    // gives 022.
    if (line) mask = mode_t(strtoul(line + 7, nullptr, 8) & 0777);
    return mask;
}

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        data += put;
        size -= size_t(put);
    }
    return 1;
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

// Asked beforehand, since writing past the limit raises SIGXFSZ, which by default ends the
// process.
int FitsFileSizeLimit(size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1;
    return (unsigned long long)size <= (unsigned long long)limit.rlim_cur;
}
