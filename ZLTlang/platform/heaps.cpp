// The heaps of platform.h over the backend's raw blocks. Test builds count
// the blocks and can make an allocation fail; shipped builds only forward.
#include "backend.h"
#include "platform.h"

#ifdef ZLTLANG_TEST_HOOKS
#include <atomic>

namespace {
std::atomic<long> g_countdown{0};
std::atomic<long> g_live{0};

// 0 when this allocation must fail.
int Permit() {
    long n = g_countdown.load();
    while (n > 0) {
        if (g_countdown.compare_exchange_weak(n, n - 1)) return n != 1;
    }
    return 1;
}
void Allocated(const void* block) {
    if (block) ++g_live;
}
void Released(const void* block) {
    if (block) --g_live;
}

std::atomic<size_t> g_limit{~size_t(0)};
std::atomic<size_t> g_largest{0};
// 0 when a block of bytes is over the test's limit; records the largest asked for.
int Fits(size_t bytes) {
    size_t seen = g_largest.load();
    while (bytes > seen && !g_largest.compare_exchange_weak(seen, bytes)) {
    }
    return bytes <= g_limit.load();
}
}  // namespace

void PlatformTestFailAllocation(long n) { g_countdown = n > 0 ? n : 0; }
int PlatformTestFailurePending() { return g_countdown.load() > 0; }
long PlatformTestBlocksAllocated() { return g_live.load(); }
void PlatformTestLimitAllocations(size_t bytes) {
    g_limit = bytes;
    g_largest = 0;
}
size_t PlatformTestLargestAllocation() { return g_largest.load(); }

#else
namespace {
inline int Permit() { return 1; }
inline int Fits(size_t) { return 1; }
inline void Allocated(const void*) {}
inline void Released(const void*) {}
}  // namespace
#endif

namespace {
void* Allocate(void* (*allocate)(size_t), size_t bytes) {
    if (!Permit() || !Fits(bytes)) return nullptr;
    void* block = allocate(bytes);
    Allocated(block);
    return block;
}
void Release(void (*release)(void*), void* block) {
    Released(block);
    release(block);
}
}  // namespace

void* PlatformLocalAllocate(size_t bytes) { return Allocate(BackendLocalAllocate, bytes); }
void PlatformLocalRelease(void* block) { Release(BackendLocalRelease, block); }
void* PlatformGlobalAllocate(size_t bytes) { return Allocate(BackendGlobalAllocate, bytes); }
void* PlatformGlobalAllocateUnfilled(size_t bytes) { return Allocate(BackendGlobalAllocateUnfilled, bytes); }
void PlatformGlobalRelease(void* block) { Release(BackendGlobalRelease, block); }
void* PlatformMovableAllocate(size_t bytes) { return Allocate(BackendMovableAllocate, bytes); }
void PlatformMovableRelease(void* handle) { Release(BackendMovableRelease, handle); }
