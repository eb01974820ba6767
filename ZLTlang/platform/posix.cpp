// Linux backend: what Windows supplies, implemented over POSIX. Settings
// files and code pages come from the support library.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform.h"
#include "backend.h"
#include "support/codepage.h"
#include "support/ini.h"
#include "support/utf.h"

// The loader runs this when the library is mapped. Its address lies inside
// the library, which dladdr turns back into the library's file name.
__attribute__((constructor)) static void LibraryAttach() { LibraryEntry(1); }

// ---- Thread-local slots -------------------------------------------------
// A bounded table of our own: every index is checked, so an index never handed
// out, a freed one or kNoSlot reads as null. Each allocation gets a new
// generation, so values that threads stored under a freed index are not seen
// by the next owner of that index.
namespace {
const uint32_t kSlotCount = 1088;  // as many as Windows offers a process
std::mutex g_slotMutex;
std::atomic<uint32_t> g_slotGeneration[kSlotCount];  // 0: free; odd numbers are never used
uint32_t g_nextGeneration = 2;

struct SlotValue {
    uint32_t generation;
    void* value;
};
thread_local SlotValue t_slots[kSlotCount];
}  // namespace

uint32_t PlatformSlotAllocate() {
    std::lock_guard<std::mutex> lock(g_slotMutex);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (g_slotGeneration[slot].load(std::memory_order_relaxed) == 0) {
            g_slotGeneration[slot].store(g_nextGeneration, std::memory_order_release);
            g_nextGeneration += 2;
            if (g_nextGeneration == 0) g_nextGeneration = 2;
            return slot;
        }
    }
    return kNoSlot;
}

int PlatformSlotSet(uint32_t slot, void* value) {
    if (slot >= kSlotCount) return 0;
    uint32_t generation = g_slotGeneration[slot].load(std::memory_order_acquire);
    if (generation == 0) return 0;
    t_slots[slot].generation = generation;
    t_slots[slot].value = value;
    return 1;
}

void* PlatformSlotGet(uint32_t slot) {
    if (slot >= kSlotCount) return nullptr;
    uint32_t generation = g_slotGeneration[slot].load(std::memory_order_acquire);
    if (generation == 0 || t_slots[slot].generation != generation) return nullptr;
    return t_slots[slot].value;
}

int PlatformSlotFree(uint32_t slot) {
    if (slot >= kSlotCount) return 0;
    std::lock_guard<std::mutex> lock(g_slotMutex);
    if (g_slotGeneration[slot].load(std::memory_order_relaxed) == 0) return 0;
    g_slotGeneration[slot].store(0, std::memory_order_release);
    return 1;
}

// ---- Heaps ----------------------------------------------------------------
// malloc and memset rather than calloc, which bypasses glibc's per-thread
// cache: the lookups take and release a small block on every call. (posix.cpp
// is built with -fno-builtin-malloc so that the pair is not folded into calloc.)
static void* ZeroedBlock(size_t bytes) {
    if (bytes == 0) bytes = 1;
    void* block = malloc(bytes);
    if (block) memset(block, 0, bytes);
    return block;
}

void* BackendLocalAllocate(size_t bytes) { return ZeroedBlock(bytes); }
void BackendLocalRelease(void* block) { free(block); }
void* BackendGlobalAllocate(size_t bytes) { return ZeroedBlock(bytes); }
void BackendGlobalRelease(void* block) { free(block); }
void* BackendMovableAllocate(size_t bytes) { return ZeroedBlock(bytes); }
void BackendMovableRelease(void* handle) { free(handle); }
void* PlatformMovableLock(void* handle) { return handle; }
void PlatformMovableUnlock(void*) {}

// ---- Files ------------------------------------------------------------------
struct PlatformFile {
    FILE* stream;
};
static PlatformFile* Wrap(FILE* stream) { return reinterpret_cast<PlatformFile*>(stream); }
static FILE* Stream(PlatformFile* file) { return reinterpret_cast<FILE*>(file); }

// UTF-16 to UTF-8, the file-system encoding. An unpaired surrogate has no
// UTF-8 form, so such a name names no file.
static int Utf16ToFileName(const ZLTchar* name, std::string& out) {
    for (size_t i = 0; name[i]; ++i) {
        const uint32_t unit = static_cast<uint16_t>(name[i]);
        unsigned units;
        const uint32_t c = Utf16Character(unit, IsHighSurrogate(unit) ? static_cast<uint16_t>(name[i + 1]) : 0, &units);
        i += units - 1;
        unsigned char bytes[kUtf8MaxBytes];
        const int length = EncodeUtf8(c, kUnpairedRefuse, bytes);
        if (length == 0) return 0;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }
    return 1;
}

PlatformFile* PlatformFileOpenWide(const ZLTchar* name) {
    std::string utf8;
    if (!Utf16ToFileName(name, utf8)) return nullptr;
    return PlatformFileOpenAnsi(utf8.c_str());
}
// Opened without waiting (a FIFO or a device would block fopen), and only a
// regular file is kept.
PlatformFile* PlatformFileOpenAnsi(const char* name) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    FILE* stream = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !(stream = fdopen(fd, "rb"))) {
        close(fd);
        return nullptr;
    }
    return Wrap(stream);
}
int PlatformFileSeekEnd(PlatformFile* file) { return fseek(Stream(file), 0, SEEK_END) == 0; }
int PlatformFileSeekStart(PlatformFile* file) { return fseek(Stream(file), 0, SEEK_SET) == 0; }
long PlatformFilePosition(PlatformFile* file) { return ftell(Stream(file)); }
size_t PlatformFileRead(PlatformFile* file, void* into, size_t bytes) {
    return fread(into, 1, bytes, Stream(file));
}
void PlatformFileClose(PlatformFile* file) { fclose(Stream(file)); }

// ---- Text -------------------------------------------------------------------
int PlatformConvertToCodePage(int codePage, const ZLTchar* text, char* into, int capacity) {
    return CodePageConvert(codePage, text, into, capacity);
}
// The system's ANSI code page is UTF-8, which has no double-byte lead bytes.
int PlatformIsLeadByte(unsigned char) { return 0; }

// ---- Private-profile files ------------------------------------------------
unsigned PlatformProfileRead(const char* section, const char* key, const char* fallback, char* out,
                             unsigned capacity, const char* file) {
    return IniRead(section, key, fallback, out, capacity, file);
}
int PlatformProfileWrite(const char* section, const char* key, const char* value, const char* file) {
    return IniWrite(section, key, value, file);
}
void PlatformProfileSessionBegin() { IniSessionBegin(); }
void PlatformProfileSessionEnd() { IniSessionEnd(); }

// ---- Module -------------------------------------------------------------------
const char kDirectorySeparator = '/';
unsigned PlatformModuleFileName(char* out, unsigned capacity) {
    if (capacity == 0) return 0;
    out[0] = 0;
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&LibraryAttach), &info) || !info.dli_fname) return 0;
    size_t length = strlen(info.dli_fname);
    // Like GetModuleFileNameA: cut to the capacity, still terminated.
    if (length >= capacity) length = capacity - 1;
    memcpy(out, info.dli_fname, length);
    out[length] = 0;
    return static_cast<unsigned>(length);
}

// ---- Version ------------------------------------------------------------------
// Linux opens files by their UTF-16 names (as UTF-8): report an NT-family system.
int PlatformVersion(uint32_t* platformId, uint32_t* majorVersion) {
    *platformId = 2;
    *majorVersion = 10;
    return 1;
}

// ---- Diagnostics ----------------------------------------------------------------
void PlatformShowMessage(const char* text, const char*) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

// ---- Shared memory ----------------------------------------------------------------
// One POSIX shared-memory object per effective user and library file. Every
// attached process holds a shared flock on an open file description of its
// own; a process that obtains the exclusive lock is the only one attached and
// zeroes the block, so no override outlives its processes, and the last one to
// detach removes it.
// Accesses are serialised by an OFD lock on the object (between processes) and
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
char g_sharedName[96];
std::mutex g_sharedMutex;

// "/ZLTlang-<euid>-<hash of the library's real file name>": like the DLL's
// section, the block belongs to one library file, so applications that bring
// their own copies of the library do not share an override.
void SharedBlockName(const char* libraryFile, char* out, size_t capacity) {
    char* resolved = realpath(libraryFile, nullptr);
    const char* file = resolved ? resolved : libraryFile;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char* p = file; *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    free(resolved);
    snprintf(out, capacity, "/ZLTlang-%u-%016llx", static_cast<unsigned>(geteuid()),
             static_cast<unsigned long long>(hash));
}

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

// 1 when fd still is the object named name.
int StillNamed(int fd, const char* name) {
    struct stat mine, named;
    int again = shm_open(name, O_RDONLY | O_CLOEXEC, 0);
    int same = again >= 0 && fstat(again, &named) == 0 && fstat(fd, &mine) == 0 && named.st_dev == mine.st_dev &&
               named.st_ino == mine.st_ino;
    if (again >= 0) close(again);
    return same;
}

// Gives up fd; an object this process created is removed when nobody else
// came meanwhile, so that no unusable one is left behind.
int Abandon(int fd, const char* name, int created) {
    if (created && flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, name)) shm_unlink(name);
    close(fd);
    return 0;
}

// Attaches to the object named name: 1 when attached, 0 when it cannot be
// had, -1 when the last process to detach removed it meanwhile. Makes only
// system calls, so that a forked child may run it.
int AttachTo(const char* name) {
    int created = 1;
    int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = 0;
        fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
        if (fd < 0 && errno == ENOENT) return -1;
    }
    if (fd < 0) return 0;
    // The umask applies at creation; the mode must not depend on it.
    struct stat info;
    if ((created && fchmod(fd, 0600) != 0) || fstat(fd, &info) != 0 || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return Abandon(fd, name, created);
    int alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!alone) {
        int locked;
        while ((locked = flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        if (locked != 0) return Abandon(fd, name, created);
    }
    // Holding a lock, nobody removes the object any more: is it still the named one?
    if (!StillNamed(fd, name)) {
        close(fd);
        return -1;
    }
    if (alone) {
        // Emptied, then sized: zero from end to end.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(SharedSettings)) != 0) return Abandon(fd, name, created);
        flock(fd, LOCK_SH);
    } else if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(SharedSettings))) {
        close(fd);
        return 0;
    }
    g_sharedFd = fd;
    g_attachedPid = getpid();
    return 1;
}

void AttachByName() {
    for (int attempt = 0; attempt < 8 && AttachTo(g_sharedName) < 0; ++attempt) {
    }
}

// Under g_sharedMutex. Without a block the copy stays private.
void Attach() {
    g_attachTried = 1;
    if (Privileged() || !BlockFitsSizeLimit()) return;
    char library[4096];
    if (!PlatformModuleFileName(library, sizeof library)) return;
    SharedBlockName(library, g_sharedName, sizeof g_sharedName);
    AttachByName();
}

// Gives up the block (and with it both locks), as a process detaches: the
// last one removes it. The copy stays, now private.
void KeepPrivate() {
    // A child forked without the fork handlers shares its parent's locks: it
    // must not act on them.
    if (g_attachedPid == getpid() && flock(g_sharedFd, LOCK_EX | LOCK_NB) == 0) shm_unlink(g_sharedName);
    close(g_sharedFd);
    g_sharedFd = -1;
}

// In a forked child: the descriptor is the parent's open file description,
// and with it the parent's locks. The child closes it (the parent keeps its
// own) and attaches for itself.
void AttachAgain() {
    close(g_sharedFd);
    g_sharedFd = -1;
    AttachByName();
}

int OfdLock(short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_len = 0;
    int result;
    while ((result = fcntl(g_sharedFd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &range)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// Writes the copy to the block when it changed; 0 when it cannot.
int Publish() {
    if (memcmp(&g_view, &g_stored, sizeof g_view) == 0) return 1;
    if (!BlockFitsSizeLimit() ||
        pwrite(g_sharedFd, &g_view, sizeof g_view, 0) != static_cast<ssize_t>(sizeof g_view))
        return 0;
    g_stored = g_view;
    return 1;
}

// A fork waits until no thread is inside the library's locks, so that the
// child finds them free and the shared block consistent.
void BeforeFork() {
    g_slotMutex.lock();
    g_sharedMutex.lock();
}
void AfterForkInParent() {
    g_sharedMutex.unlock();
    g_slotMutex.unlock();
}
void AfterForkInChild() {
    if (g_sharedFd >= 0) AttachAgain();
    g_sharedMutex.unlock();
    g_slotMutex.unlock();
}
}  // namespace

__attribute__((constructor)) static void RegisterForkHandlers() {
    pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
}

#ifdef ZLTLANG_TEST_HOOKS
long PlatformTestProfileFileReads() { return IniFileReads(); }
int PlatformTestSharedBlockName(const char* libraryFile, char* out, unsigned capacity) {
    SharedBlockName(libraryFile, out, capacity);
    return 1;
}
#endif

SharedSettings* PlatformSharedSettings() { return &g_view; }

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
    if (!OfdLock(F_WRLCK) || !Publish()) {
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
            OfdLock(F_UNLCK);
        else
            KeepPrivate();
    }
    g_sharedMutex.unlock();
}
