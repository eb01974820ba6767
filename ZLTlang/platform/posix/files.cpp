#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#define ZLT_REPLACEABLE __attribute__((weak))
ZLT_REPLACEABLE ssize_t FileReadAt(int fd, void* into, size_t size, off_t at) { return pread(fd, into, size, at); }
ZLT_REPLACEABLE ssize_t FileWriteAt(int fd, const void* data, size_t size, off_t at) {
    return pwrite(fd, data, size, at);
}
ZLT_REPLACEABLE int FileSync(int fd) { return fsync(fd); }
ZLT_REPLACEABLE int FileReserve(int fd, off_t size) { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }
ZLT_REPLACEABLE int FileTruncate(int fd, off_t size) { return ftruncate(fd, size); }
ZLT_REPLACEABLE int FileRenameAt(int fromDirectory, const char* from, int toDirectory, const char* to) {
    return renameat(fromDirectory, from, toDirectory, to);
}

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
        ssize_t put = FileWriteAt(fd, data, size, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        data += put;
        at += put;
        size -= size_t(put);
    }
    return 1;
}

int FitsFileSizeLimit(size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1;
    return (unsigned long long)size <= (unsigned long long)limit.rlim_cur;
}
