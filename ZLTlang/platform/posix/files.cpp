/*
 * Routes six file system calls through one table of function pointers, which BackendReplaceCall
 * can change by name, and adds write loops and two queries about process limits. The File
 * functions call whatever the table holds at that moment, and WriteAllAt goes through FileWriteAt,
 * so a replaced pwrite reaches it too. WriteAll, by contrast, calls write directly and is not
 * affected by the table.
 */
#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/system_calls.h"

namespace {
// Gives fallocate a two-argument form, so a replacement for the "fallocate" entry must take (fd,
// size), not the system call's four arguments.
int ReserveKeepingSize(int fd, off_t size) { return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }
}  // namespace

// The settings files' entries of the table of system calls.
#define ZLT_POSIX_FILE_CALLS(X) \
    X(pread, pread)             \
    X(pwrite, pwrite)           \
    X(fsync, fsync)             \
    X(fallocate, ReserveKeepingSize) \
    X(ftruncate, ftruncate)     \
    X(renameat, renameat)

namespace {
struct PosixFileCalls {
#define ZLT_CALL_FIELD(name, standard) decltype(&standard) call_##name;
    ZLT_POSIX_FILE_CALLS(ZLT_CALL_FIELD)
#undef ZLT_CALL_FIELD
};
// Fields and initializers expand from the same list, so their order always matches.
PosixFileCalls g_fileCalls = {
#define ZLT_CALL_STANDARD(name, standard) standard,
    ZLT_POSIX_FILE_CALLS(ZLT_CALL_STANDARD)
#undef ZLT_CALL_STANDARD
};
}  // namespace

int BackendReplaceCall(const char* name, SystemCallPointer call) {
#define ZLT_CALL_REPLACE(entry, standard) \
    if (ReplaceNamedCall(name, #entry, &g_fileCalls.call_##entry, &standard, call)) return 1;
    ZLT_POSIX_FILE_CALLS(ZLT_CALL_REPLACE)
#undef ZLT_CALL_REPLACE
    return 0;
}

SystemCallPointer BackendSystemCall(const char* name) {
#define ZLT_CALL_FIND(entry, standard) \
    if (SystemCallPointer found = NamedSystemCall(name, #entry, &standard)) return found;
    ZLT_POSIX_FILE_CALLS(ZLT_CALL_FIND)
#undef ZLT_CALL_FIND
    return nullptr;
}

ssize_t FileReadAt(int fd, void* into, size_t size, off_t at) { return g_fileCalls.call_pread(fd, into, size, at); }
ssize_t FileWriteAt(int fd, const void* data, size_t size, off_t at) { return g_fileCalls.call_pwrite(fd, data, size, at); }
int FileSync(int fd) { return g_fileCalls.call_fsync(fd); }
int FileReserve(int fd, off_t size) { return g_fileCalls.call_fallocate(fd, size); }
int FileTruncate(int fd, off_t size) { return g_fileCalls.call_ftruncate(fd, size); }
int FileRenameAt(int fromDirectory, const char* from, int toDirectory, const char* to) {
    return g_fileCalls.call_renameat(fromDirectory, from, toDirectory, to);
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
    // The leading newline ties the match to the start of a line; with it the label is 7
    // characters, hence line + 7 below. The digits are octal: "0022" gives 022.
    const char* line = strstr(status, "\nUmask:");
    if (line) mask = mode_t(strtoul(line + 7, nullptr, 8) & 0777);
    return mask;
}

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        // A zero return counts as failure, since retrying it could loop forever. Bytes already
        // written stay in the file.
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
        // The offset moves with the data, so a short write of 3 bytes at 10 resumes at 13.
        at += put;
        size -= size_t(put);
    }
    return 1;
}

int FitsFileSizeLimit(size_t size) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1;
    // A size equal to the limit still fits: with a limit of 1000, 1000 passes and 1001 does not.
    return (unsigned long long)size <= (unsigned long long)limit.rlim_cur;
}
