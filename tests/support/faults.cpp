/*
 * Puts counting wrappers into the library's table of system calls, so that tests can make a chosen
 * allocation or file operation fail and can measure what a load takes. A static initializer
 * installs the wrappers. Each one consults shared atomic state (a countdown, a limit, a fault
 * code) and then either reports failure itself or hands on to the platform's own call, looked up
 * by the same name. The PlatformTest functions at the end arm that state and read the counts back,
 * so a test arms a fault first and then calls the library.
 */
#include "faults.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/platform.h"
#include "platform/system_calls.h"
#ifdef _WIN32
#include <windows.h>

#include "platform/win32/spare_block.h"
#else
#include <sys/types.h>

#include "platform/posix/profile.h"
#include "platform/posix/shared.h"
#endif

namespace {

// The system's own call of an entry, with its type.
template <typename Call>
Call Standard(const char* name) {
    // Wrappers ask for this on their first call, when their own pointer is already in the table,
    // so the lookup has to yield the platform's call and not the table's current one; otherwise a
    // wrapper would call itself.
    return reinterpret_cast<Call>(PlatformSystemCall(name));
}
template <typename Call>
void Replace(const char* name, Call call) {
    PlatformReplaceCall(name, reinterpret_cast<SystemCallPointer>(call));
}

// ---- Allocations -----------------------------------------------------------
std::atomic<long> g_allocationCountdown{0};
std::atomic<long> g_live{0};
std::atomic<size_t> g_limit{~size_t(0)};
std::atomic<size_t> g_largest{0};

// 0 when this allocation must fail.
int Permit() {
    // With the countdown at 3, two allocations pass and leave 1; the third swaps 1 for 0 and
    // fails, and later ones pass again. A failed exchange reloads n, so concurrent allocations
    // each use up one count and only one of them gets the failure.
    long n = g_allocationCountdown.load();
    while (n > 0) {
        if (g_allocationCountdown.compare_exchange_weak(n, n - 1)) return n != 1;
    }
    return 1;
}
// 0 when a block of bytes is over the limit; records the largest asked for.
int Fits(size_t bytes) {
    // A raise of the maximum that loses to another thread reloads seen and tries again only while
    // bytes is still larger. Recording comes before the limit test, so refused sizes count too.
    size_t seen = g_largest.load();
    while (bytes > seen && !g_largest.compare_exchange_weak(seen, bytes)) {
    }
    return bytes <= g_limit.load();
}

using Allocator = void* (*)(size_t);
using Releaser = void (*)(void*);
// One counted allocator and releaser per entry of the heaps.
template <const char* name>
void* Allocate(size_t bytes) {
    // Each instantiation has its own static, so every heap keeps its own underlying allocator.
    static const Allocator standard = Standard<Allocator>(name);
    // Permit runs first: an allocation failed by the countdown never reaches Fits and leaves the
    // largest size unchanged, while one refused for its size has still used up a count.
    if (!Permit() || !Fits(bytes)) return nullptr;
    void* block = standard(bytes);
    if (block) ++g_live;
    return block;
}
template <const char* name>
void Release(void* block) {
    static const Releaser standard = Standard<Releaser>(name);
    // Releasing null is passed on but not counted, matching Allocate, which counts only blocks it
    // really got.
    if (block) --g_live;
    standard(block);
}
// Named arrays because a string literal cannot be a template argument; the same array is also the
// key into the table.
constexpr char kLocalAllocate[] = "LocalAllocate";
constexpr char kGlobalAllocate[] = "GlobalAllocate";
constexpr char kGlobalAllocateUnfilled[] = "GlobalAllocateUnfilled";
constexpr char kMovableAllocate[] = "MovableAllocate";
constexpr char kLocalRelease[] = "LocalRelease";
constexpr char kGlobalRelease[] = "GlobalRelease";
constexpr char kMovableRelease[] = "MovableRelease";

// ---- File operations -------------------------------------------------------
std::atomic<long> g_ioCountdown{0};
std::atomic<int> g_fault{0};

// The fault the file operation about to be made gets, counting it; 0 when
// it goes ahead.
int IoFault() {
    long n = g_ioCountdown.load();
    while (n > 0) {
        // The operation that takes the countdown from 1 to 0 gets the fault; the earlier ones get
        // 0 and go ahead.
        if (g_ioCountdown.compare_exchange_weak(n, n - 1)) return n == 1 ? g_fault.load() : 0;
    }
    return 0;
}

constexpr char kFileOpenWide[] = "FileOpenWide";
constexpr char kFileOpenAnsi[] = "FileOpenAnsi";
constexpr char kFileReadAt[] = "FileReadAt";
// 1 when fault makes an operation that moves no bytes fail.
int Fails(int fault) { return fault == kTestIoError || fault == kTestIoNoSpace; }
template <typename Name, const char* name>
PlatformFile* Open(const Name* file, uint64_t* size) {
    static const auto standard = Standard<PlatformFile* (*)(const Name*, uint64_t*)>(name);
    // Short and interrupt faults let an open proceed, yet the open still uses up its place in the
    // countdown.
    return Fails(IoFault()) ? nullptr : standard(file, size);
}
// A file's stamp fails as an open does; the tests may have the files they
// have just written taken as settled.
constexpr char kFileStampOf[] = "FileStampOf";
std::atomic<int> g_settleAtOnce{0};
int StampOf(PlatformFile* file, PlatformFileStamp* stamp) {
    static const auto standard = Standard<decltype(&StampOf)>(kFileStampOf);
    if (Fails(IoFault()) || !standard(file, stamp)) return 0;
    // Only ever raises settled to 1; with the switch off, the platform's answer stands.
    if (g_settleAtOnce.load()) stamp->settled = 1;
    return 1;
}
// An interrupted read moves nothing.
size_t ReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes) {
    static const auto standard = Standard<decltype(&ReadAt)>(kFileReadAt);
    const int fault = IoFault();
    // A short read of 9 bytes asks for 4, and one of a single byte asks for none; any other fault
    // returns 0 without touching the file.
    const size_t allowed = fault == kTestIoShort ? bytes / 2 : fault ? 0 : bytes;
    return allowed ? standard(file, offset, into, allowed) : 0;
}

#ifndef _WIN32
// The settings files' calls: -1 with errno set when fault makes the call
// fail; 0 when it goes ahead. Only a read or write (moves) is interrupted; no
// read runs out of space.
int FailCall(int fault, int moves, int reads) {
    int error = fault == kTestIoError                ? EIO
                : fault == kTestIoNoSpace            ? (reads ? EIO : ENOSPC)
                : fault == kTestIoInterrupt && moves ? EINTR
                                                     : 0;
    if (error) errno = error;
    return error ? -1 : 0;
}
// The bytes a read or write under fault moves.
size_t Moved(int fault, size_t size) { return fault == kTestIoShort && size > 1 ? size / 2 : size; }

ssize_t ReadFile(int fd, void* into, size_t size, off_t at) {
    static const auto standard = Standard<decltype(&ReadFile)>("pread");
    const int fault = IoFault();
    // A short transfer of one byte stays whole, because a pread result of 0 would look like the
    // end of the file.
    return FailCall(fault, 1, 1) ? -1 : standard(fd, into, Moved(fault, size), at);
}
ssize_t WriteFile(int fd, const void* data, size_t size, off_t at) {
    static const auto standard = Standard<decltype(&WriteFile)>("pwrite");
    const int fault = IoFault();
    return FailCall(fault, 1, 0) ? -1 : standard(fd, data, Moved(fault, size), at);
}
int Sync(int fd) {
    static const auto standard = Standard<decltype(&Sync)>("fsync");
    // With moves 0, an interrupt fault yields no error here, so the sync goes ahead.
    return FailCall(IoFault(), 0, 0) ? -1 : standard(fd);
}
int Reserve(int fd, off_t size) {
    static const auto standard = Standard<decltype(&Reserve)>("fallocate");
    return FailCall(IoFault(), 0, 0) ? -1 : standard(fd, size);
}
int Truncate(int fd, off_t size) {
    static const auto standard = Standard<decltype(&Truncate)>("ftruncate");
    return FailCall(IoFault(), 0, 0) ? -1 : standard(fd, size);
}
int Rename(int fromDirectory, const char* from, int toDirectory, const char* to) {
    static const auto standard = Standard<decltype(&Rename)>("renameat");
    return FailCall(IoFault(), 0, 0) ? -1 : standard(fromDirectory, from, toDirectory, to);
}
#endif

// The counting calls, in the table from the program's start.
int InstallFaultCalls() {
    // Allocators and releasers are replaced together; a block counted on one side only would leave
    // the live count wrong for good.
    Replace(kLocalAllocate, &Allocate<kLocalAllocate>);
    Replace(kGlobalAllocate, &Allocate<kGlobalAllocate>);
    Replace(kGlobalAllocateUnfilled, &Allocate<kGlobalAllocateUnfilled>);
    Replace(kMovableAllocate, &Allocate<kMovableAllocate>);
    Replace(kLocalRelease, &Release<kLocalRelease>);
    Replace(kGlobalRelease, &Release<kGlobalRelease>);
    Replace(kMovableRelease, &Release<kMovableRelease>);
    Replace(kFileOpenWide, &Open<ZLTchar, kFileOpenWide>);
    Replace(kFileOpenAnsi, &Open<char, kFileOpenAnsi>);
    Replace(kFileReadAt, &ReadAt);
    Replace(kFileStampOf, &StampOf);
#ifndef _WIN32
    Replace("pread", &ReadFile);
    Replace("pwrite", &WriteFile);
    Replace("fsync", &Sync);
    Replace("fallocate", &Reserve);
    Replace("ftruncate", &Truncate);
    Replace("renameat", &Rename);
#endif
    return 1;
}
// Runs during static initialization. The atomics above have constant initial values, so they are
// ready before any wrapper can be called.
const int g_installed = InstallFaultCalls();

}  // namespace

void PlatformTestFailAllocation(long n) { g_allocationCountdown = n > 0 ? n : 0; }
int PlatformTestFailurePending() { return g_allocationCountdown.load() > 0; }
long PlatformTestBlocksAllocated() { return g_installed ? g_live.load() : 0; }
void PlatformTestLimitAllocations(size_t bytes) {
    // Setting a limit also starts a new record of the largest request, so a test calls this just
    // before the load it measures.
    g_limit = bytes;
    g_largest = 0;
}
size_t PlatformTestLargestAllocation() { return g_largest.load(); }

void PlatformTestFailIo(long n, int fault) {
    // The fault is stored before the countdown is armed, so an operation that finds the countdown
    // running also finds the new fault.
    g_fault = fault;
    g_ioCountdown = n > 0 ? n : 0;
}
int PlatformTestIoFailurePending() { return g_ioCountdown.load() > 0; }
void PlatformTestSettleFilesAtOnce(int atOnce) { g_settleAtOnce = atOnce; }

long PlatformTestLockWaitsRunOut() { return g_sharedLockWaitsRunOut.load(); }

#ifdef _WIN32
long PlatformTestProfileFileReads() { return 0; }
// Exchanging null for null changes nothing and serves as an atomic read of the pointer.
const void* PlatformTestSpareBlock() { return InterlockedCompareExchangePointer(&g_spareBlock, nullptr, nullptr); }
void PlatformTestFreeSpareBlock() { FreeSpareBlock(); }
int PlatformTestSharedBlockName(const char*, char* out, unsigned capacity) {
    if (capacity) out[0] = 0;
    return 0;
}
#else
long PlatformTestProfileFileReads() { return IniFileReads(); }
const void* PlatformTestSpareBlock() { return nullptr; }
void PlatformTestFreeSpareBlock() {}
int PlatformTestSharedBlockName(const char* libraryFile, char* out, unsigned capacity) {
    return SharedBlockName(libraryFile, out, capacity, 0);
}
#endif
