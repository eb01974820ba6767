// Linux backend: what Windows supplies, implemented over POSIX. Settings
// files come from the POSIX stand-ins beside it (profile.h), the text
// conversions from codepage.cpp.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/backend.h"
#include "files.h"
#include "profile.h"
#include "support/language_match.h"
#include "support/utf.h"

// An address inside the library, which dladdr turns back into the
// library's file name.
static const char g_moduleAnchor = 0;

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
void* BackendGlobalAllocateUnfilled(size_t bytes) { return malloc(bytes ? bytes : 1); }
void BackendGlobalRelease(void* block) { free(block); }
void* BackendMovableAllocate(size_t bytes) { return ZeroedBlock(bytes); }
void BackendMovableRelease(void* handle) { free(handle); }
void* PlatformMovableLock(void* handle) { return handle; }
void PlatformMovableUnlock(void*) {}

// ---- Files ------------------------------------------------------------------
// A PlatformFile is the descriptor plus one, so that no descriptor is null.
static PlatformFile* Wrap(int fd) { return reinterpret_cast<PlatformFile*>(static_cast<intptr_t>(fd) + 1); }
static int Descriptor(PlatformFile* file) { return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1); }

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

PlatformFile* BackendFileOpenWide(const ZLTchar* name, uint64_t* size) {
    std::string utf8;
    if (!Utf16ToFileName(name, utf8)) return nullptr;
    return BackendFileOpenAnsi(utf8.c_str(), size);
}
// Opened without waiting (a FIFO or a device would block), and only a
// regular file is kept.
PlatformFile* BackendFileOpenAnsi(const char* name, uint64_t* size) {
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        close(fd);
        return nullptr;
    }
    *size = static_cast<uint64_t>(info.st_size);
    return Wrap(fd);
}
size_t BackendFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        ssize_t got = pread(Descriptor(file), static_cast<char*>(into) + done, bytes - done,
                            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A read is one system call. Walking a block read at once from the
// last-level cache measures faster than walking it in reads of 128 KiB from
// the second-level cache, which take more calls; 8 MiB stays within the
// last-level cache of most processors.
uint32_t PlatformFileReadStep() { return 8 * 1024 * 1024; }

void PlatformFileClose(PlatformFile* file) { close(Descriptor(file)); }

int BackendFileStampOf(PlatformFile* file, PlatformFileStamp* stamp) {
    struct stat info;
    struct timespec now;
    if (fstat(Descriptor(file), &info) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
    auto nanoseconds = [](const struct timespec& t) {
        return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
    };
    stamp->volume = static_cast<uint64_t>(info.st_dev);
    stamp->fileId = static_cast<uint64_t>(info.st_ino);
    stamp->fileIdHigh = 0;
    stamp->size = static_cast<uint64_t>(info.st_size);
    stamp->modified = nanoseconds(info.st_mtim);
    stamp->changed = nanoseconds(info.st_ctim);
    const uint64_t latest = stamp->modified > stamp->changed ? stamp->modified : stamp->changed;
    stamp->settled = nanoseconds(now) >= latest + uint64_t(kFileSettleSeconds) * 1000000000u ? 1 : 0;
    return 1;
}

// ---- The process's lock -------------------------------------------------------
static std::mutex g_processMutex;
void PlatformProcessLock() { g_processMutex.lock(); }
void PlatformProcessUnlock() { g_processMutex.unlock(); }


// ---- Private-profile files ------------------------------------------------
// The settings files' locks wait as the shared settings' lock does
// (shared_wait.cpp), with a memory of their own of a wait that ran out, for
// shared and for exclusive locks: a shared one taken says nothing of whether
// an exclusive one would be.
namespace {
IniLockWait FileLockWait() {
    return IniLockWait{{SharedLockWaitBound(kSettingsFileReadLock), SharedLockWaitBound(kSettingsFileWriteLock)},
                       {0, 0},
                       {0, 0}};
}
void FileLockWaitEnded(const IniLockWait& wait) {
    const int locks[2] = {kSettingsFileReadLock, kSettingsFileWriteLock};
    for (int i = 0; i < 2; ++i)
        if (wait.tried[i]) SharedLockWaitEnded(wait.bound[i], !wait.ranOut[i], locks[i]);
}
}  // namespace

unsigned PlatformProfileRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                             const char* file) {
    IniLockWait wait = FileLockWait();
    unsigned copied = IniRead(section, key, fallback, out, capacity, file, &wait);
    FileLockWaitEnded(wait);
    return copied;
}
unsigned PlatformProfileReadWide(const char* section, const char* key, const char* fallback, ZLTchar* out,
                                 unsigned capacity, const char* file) {
    static_assert(sizeof(ZLTchar) == sizeof(uint16_t), "UTF-16 units");
    IniLockWait wait = FileLockWait();
    const unsigned copied = IniReadWide(section, key, fallback, reinterpret_cast<uint16_t*>(out), capacity, file, &wait);
    FileLockWaitEnded(wait);
    return copied;
}
int PlatformProfileWrite(const char* section, const char* key, const char* value, const char* file) {
    IniLockWait wait = FileLockWait();
    int written = IniWrite(section, key, value, file, &wait);
    FileLockWaitEnded(wait);
    return written;
}
int PlatformProfileFileState(const char* file) { return IniFileState(file); }
void PlatformProfileSessionBegin() { IniSessionBegin(); }
void PlatformProfileSessionEnd() { IniSessionEnd(); }

// ---- Module -------------------------------------------------------------------
const char kDirectorySeparator = '/';
unsigned PlatformModuleFileName(char* out, unsigned capacity) {
    if (capacity == 0) return 0;
    out[0] = 0;
    Dl_info info;
    if (!dladdr(static_cast<const void*>(&g_moduleAnchor), &info) || !info.dli_fname) return 0;
    size_t length = strlen(info.dli_fname);
    // Like GetModuleFileNameA: cut to the capacity, still terminated.
    if (length >= capacity) length = capacity - 1;
    memcpy(out, info.dli_fname, length);
    out[length] = 0;
    return static_cast<unsigned>(length);
}

// ---- The user's languages --------------------------------------------------------
int PlatformUserLanguages(uint16_t* ids, int capacity) {
    const char* const variables[4] = {getenv("LANGUAGE"), getenv("LC_ALL"), getenv("LC_MESSAGES"), getenv("LANG")};
    return UserLanguagesOfEnvironment(variables, ids, capacity);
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

// A fork waits until no thread is inside the slot table's lock or the
// process's lock, so that the child finds them free.
__attribute__((constructor)) static void RegisterSlotForkHandlers() {
    pthread_atfork([] { g_slotMutex.lock(); }, [] { g_slotMutex.unlock(); }, [] { g_slotMutex.unlock(); });
    pthread_atfork([] { g_processMutex.lock(); }, [] { g_processMutex.unlock(); },
                   [] { g_processMutex.unlock(); });
}

