// Linux backend: the memory shared by the processes that load one library
// file, which holds the settings-file override.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "platform/backend.h"
#include "shared.h"
#include "platform/platform.h"

// ---- Shared memory ----------------------------------------------------------------
// One file in memory per effective user and library file, in a directory
// where only that user can create names (see BlockDirectory). Every
// attached process holds a shared flock on an open file description of its
// own; a process that obtains the exclusive lock is the only one attached and
// zeroes the block, so no override outlives its processes, and the last one to
// detach removes it. Blocks left by killed processes are removed by the next
// process to attach.
// Accesses are serialised by an OFD lock on the file (between processes) and
// a mutex (between threads of one process). Under the lock the block is read
// into a copy of this process and written back when it changed: a block that
// someone shrank gives a short read instead of SIGBUS, and no unload pulls a
// mapping from under a thread. A process that cannot share safely keeps the
// copy to itself.
namespace {
SharedSettings g_view;    // what callers use, between Lock and Unlock
SharedSettings g_stored;  // the block as last read or written
int g_sharedFd = -1;
pid_t g_attachedPid = 0;  // the process that attached g_sharedFd
int g_attachTried = 0;    // 1 once attaching was tried (or the library unloaded)
char g_sharedName[512];   // the block's full path
std::mutex g_sharedMutex;
int g_ofdHeld = 0;  // 1 while this process holds the OFD lock
thread_local unsigned t_callState = 0;

// Milliseconds since an arbitrary start.
long long NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Tries take until it returns 0 or an error other than "held by someone
// else", for at most the bound of shared_wait.cpp, pausing between tries.
// kTaken, kWaitedOut when the wait ran out, kLockFailed on another error.
const int kTaken = 1;
const int kWaitedOut = 0;
const int kLockFailed = -1;
template <class Take>
int TakeBounded(Take take) {
    unsigned bound = SharedLockWaitBound();
    long long deadline = NowMs() + bound;
    long pauseUs = 50;
    for (;;) {
        if (take() == 0) {
            SharedLockWaitEnded(bound, 1);
            return kTaken;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EWOULDBLOCK && errno != EINTR) return kLockFailed;
        long long left = deadline - NowMs();
        if (left <= 0) {
            SharedLockWaitEnded(bound, 0);
            return kWaitedOut;
        }
        struct timespec pause = {0, (left * 1000 < pauseUs ? left * 1000 : pauseUs) * 1000};
        nanosleep(&pause, nullptr);
        if (pauseUs < 10000) pauseUs *= 2;
    }
}

const char kBlockPrefix[] = "ZLTlang-";
const size_t kHashDigits = 16;
const char kFallbackDirectory[] = "/dev/shm/ZLTlang-";

// 1 when fd is a directory of this user that nobody else may enter or write.
int PrivateDirectory(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0777) == 0700;
}

// The directory of the blocks into out: $XDG_RUNTIME_DIR when it is a
// directory of this user with mode 0700 (not a link); else
// /dev/shm/ZLTlang-<euid>, made with mode 0700 when make is 1 and used only
// while it is a directory of this user with that mode. Another user can
// create neither a block nor a link in either; at worst one who made the
// second first keeps the library from sharing there. 0 when neither serves.
int BlockDirectory(char* out, size_t capacity, int make) {
    const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && strlen(runtime) < capacity) {
        int fd = open(runtime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int usable = fd >= 0 && PrivateDirectory(fd);
        if (fd >= 0) close(fd);
        if (usable) {
            snprintf(out, capacity, "%s", runtime);
            return 1;
        }
    }
    int written = snprintf(out, capacity, "%s%u", kFallbackDirectory, static_cast<unsigned>(geteuid()));
    if (written < 0 || static_cast<size_t>(written) >= capacity) return 0;
    if (!make) return 1;
    if (mkdir(out, 0700) != 0 && errno != EEXIST) return 0;
    int fd = open(out, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    // The umask applies at creation; the mode must not depend on it.
    struct stat info;
    int usable = fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
                 ((info.st_mode & 0777) == 0700 || fchmod(fd, 0700) == 0) && PrivateDirectory(fd);
    close(fd);
    return usable;
}

}  // namespace

// "<directory>/ZLTlang-<hash of the library's real file name>": like the
// DLL's section, the block belongs to one library file, so applications that
// bring their own copies of the library do not share an override. 0 when
// there is no directory or the name does not fit.
int SharedBlockName(const char* libraryFile, char* out, size_t capacity, int make) {
    char directory[sizeof g_sharedName];
    if (!BlockDirectory(directory, sizeof directory, make)) return 0;
    char* resolved = realpath(libraryFile, nullptr);
    const char* file = resolved ? resolved : libraryFile;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char* p = file; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    free(resolved);
    int written =
        snprintf(out, capacity, "%s/%s%016llx", directory, kBlockPrefix, static_cast<unsigned long long>(hash));
    return written >= 0 && static_cast<size_t>(written) < capacity;
}

namespace {

// A set-user-ID, set-group-ID or otherwise elevated process: the block of its
// effective user may have been planted by its real one, and its own override
// must not reach the effective user's other processes.
int Privileged() { return getuid() != geteuid() || getgid() != getegid() || getauxval(AT_SECURE) != 0; }

// 1 when the file-size limit lets this process write the whole block: past
// the limit a write raises SIGXFSZ, which ends the process.
int BlockFitsSizeLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= sizeof(SharedSettings);
}

// 1 when fd still is the file named name.
int StillNamed(int fd, const char* name) {
    struct stat mine, named;
    return lstat(name, &named) == 0 && fstat(fd, &mine) == 0 && named.st_dev == mine.st_dev &&
           named.st_ino == mine.st_ino;
}

// What AttachTo found.
const int kAttached = 1;
const int kUnattachable = 0;
const int kVanished = -1;  // the last process to detach removed the object meanwhile: try again

// Gives up fd; an object this process created is removed when nobody else
// came meanwhile, so that no unusable one is left behind. kUnattachable.
int Abandon(int fd, const char* name, int created) {
    if (created && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, name)) unlink(name);
    close(fd);
    return kUnattachable;
}

// Attaches to the object named name: kAttached, kUnattachable when it cannot
// be had, kVanished when the last process to detach removed it meanwhile. Makes only
// system calls, so that a forked child may run it.
int AttachTo(const char* name) {
    int created = 1;
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = 0;
        fd = open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) return kVanished;
    }
    if (fd < 0) return kUnattachable;
    // The umask applies at creation; the mode must not depend on it.
    struct stat info;
    if ((created && fchmod(fd, 0600) != 0) || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != geteuid())
        return Abandon(fd, name, created);
    int alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    // A stray file of this user with another mode that nobody uses is
    // replaced by a new one; while someone uses it, it is left alone.
    if ((info.st_mode & 07777) != 0600) {
        if (alone && StillNamed(fd, name)) {
            unlink(name);
            close(fd);
            return kVanished;
        }
        return Abandon(fd, name, created);
    }
    // Someone holds the exclusive lock only while it zeroes or removes the
    // object; one stopped there must not hang this process.
    if (!alone && TakeBounded([fd] { return flock(fd, LOCK_SH | LOCK_NB); }) != kTaken)
        return Abandon(fd, name, created);
    // Holding a lock, nobody removes the object any more: is it still the named one?
    if (!StillNamed(fd, name)) {
        close(fd);
        return kVanished;
    }
    if (alone) {
        // Emptied, then sized: zero from end to end.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(SharedSettings)) != 0) return Abandon(fd, name, created);
        flock(fd, LOCK_SH);
    } else if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(SharedSettings))) {
        close(fd);
        return kUnattachable;
    }
    g_sharedFd = fd;
    g_attachedPid = getpid();
    return kAttached;
}

void AttachByName() {
    for (int attempt = 0; attempt < 8 && AttachTo(g_sharedName) == kVanished; ++attempt) {
    }
}

// Removes the blocks beside the one named own that no process is attached
// to: those of processes that were killed. Taking the exclusive lock, as the
// last process to detach does, keeps this from racing with one that attaches.
void RemoveAbandonedBlocks(const char* own) {
    const char* slash = strrchr(own, '/');
    char path[sizeof g_sharedName];
    size_t directoryLength = static_cast<size_t>(slash - own);
    memcpy(path, own, directoryLength);
    path[directoryLength] = 0;
    DIR* directory = opendir(path);
    if (!directory) return;
    while (struct dirent* entry = readdir(directory)) {
        const char* leaf = entry->d_name;
        size_t prefix = sizeof kBlockPrefix - 1;
        if (strncmp(leaf, kBlockPrefix, prefix) != 0 || strlen(leaf) != prefix + kHashDigits ||
            strspn(leaf + prefix, "0123456789abcdef") != kHashDigits || strcmp(leaf, slash + 1) == 0)
            continue;
        if (snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(directoryLength), own, leaf) >=
            static_cast<int>(sizeof path))
            continue;
        int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
            unlink(path);
        close(fd);
    }
    closedir(directory);
}

// Under g_sharedMutex. Without a block the copy stays private.
void Attach() {
    g_attachTried = 1;
    if (Privileged() || !BlockFitsSizeLimit()) return;
    char library[4096];
    if (!PlatformModuleFileName(library, sizeof library)) return;
    if (!SharedBlockName(library, g_sharedName, sizeof g_sharedName, 1)) return;
    AttachByName();
    if (g_sharedFd >= 0) RemoveAbandonedBlocks(g_sharedName);
}

// Gives up the block (and with it both locks), as a process detaches: the
// last one removes it. The copy stays, now private.
void KeepPrivate() {
    // A child forked without the fork handlers shares its parent's locks: it
    // must not act on them.
    if (g_attachedPid == getpid() && flock(g_sharedFd, LOCK_EX | LOCK_NB) == 0) unlink(g_sharedName);
    close(g_sharedFd);
    g_sharedFd = -1;
    g_ofdHeld = 0;
}

// In a forked child: the descriptor is the parent's open file description,
// and with it the parent's locks. The child closes it (the parent keeps its
// own) and attaches for itself.
void AttachAgain() {
    close(g_sharedFd);
    g_sharedFd = -1;
    g_ofdHeld = 0;
    AttachByName();
}

int OfdRange(short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_len = 0;
    return fcntl(g_sharedFd, F_OFD_SETLK, &range);
}

// Takes the OFD lock, waiting a bounded time for a holder: 1 when taken or
// given up waiting (g_ofdHeld tells which), 0 on an error.
int OfdLock() {
    int taken = TakeBounded([] { return OfdRange(F_WRLCK); });
    g_ofdHeld = taken == kTaken;
    return taken != kLockFailed;
}

void OfdUnlock() {
    if (g_ofdHeld) OfdRange(F_UNLCK);
    g_ofdHeld = 0;
}

// Writes the copy to the block when it changed; 0 when it cannot.
int Publish() {
    if (memcmp(&g_view, &g_stored, sizeof g_view) == 0) return 1;
    if (!BlockFitsSizeLimit() || pwrite(g_sharedFd, &g_view, sizeof g_view, 0) != static_cast<ssize_t>(sizeof g_view))
        return 0;
    g_stored = g_view;
    return 1;
}

// A fork waits until no thread is inside the block's lock, so that the child
// finds it free and the block consistent.
void BeforeFork() { g_sharedMutex.lock(); }
void AfterForkInParent() { g_sharedMutex.unlock(); }
void AfterForkInChild() {
    if (g_sharedFd >= 0) AttachAgain();
    g_sharedMutex.unlock();
}
}  // namespace

__attribute__((constructor)) static void RegisterForkHandlers() {
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

SharedSettings* PlatformSharedSettings() { return &g_view; }

unsigned BackendCallState() { return t_callState; }
void BackendSetCallState(unsigned state) { t_callState = state; }

// Unloading gives back the descriptor, so that a host that loads and unloads
// the library again and again keeps none; the last process attached removes
// the object, so that none is left behind. Threads still inside the library
// (a host that exits while they run) go on with the private copy.
__attribute__((destructor)) static void LibraryDetach() {
    std::lock_guard<std::mutex> hold(g_sharedMutex);
    g_attachTried = 1;
    if (g_sharedFd >= 0) KeepPrivate();
}

void PlatformSharedSettingsLock() {
    g_sharedMutex.lock();
    if (!g_attachTried) Attach();
    if (g_sharedFd >= 0 && g_attachedPid != getpid()) AttachAgain();
    if (g_sharedFd < 0) return;
    // The record may also be written without the lock: such a change is
    // published first. A block shrunk by someone else is no longer shared:
    // the last copy stays.
    if (!OfdLock() || !Publish()) {
        KeepPrivate();
        return;
    }
    if (pread(g_sharedFd, &g_view, sizeof g_view, 0) != static_cast<ssize_t>(sizeof g_view)) {
        g_view = g_stored;
        KeepPrivate();
        return;
    }
    g_stored = g_view;
}

void PlatformSharedSettingsUnlock() {
    if (g_sharedFd >= 0) {
        if (Publish())
            OfdUnlock();
        else
            KeepPrivate();
    }
    g_sharedMutex.unlock();
}
