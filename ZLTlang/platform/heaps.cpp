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
}  // namespace

void PlatformTestFailAllocation(long n) { g_countdown = n > 0 ? n : 0; }
int PlatformTestFailurePending() { return g_countdown.load() > 0; }
long PlatformTestBlocksAllocated() { return g_live.load(); }

#else
namespace {
inline int Permit() { return 1; }
inline void Allocated(const void*) {}
inline void Released(const void*) {}
}  // namespace
#endif

void* PlatformLocalAllocate(size_t bytes) {
    if (!Permit()) return nullptr;
    void* block = BackendLocalAllocate(bytes);
    Allocated(block);
    return block;
}
void PlatformLocalRelease(void* block) {
    Released(block);
    BackendLocalRelease(block);
}

void* PlatformGlobalAllocate(size_t bytes) {
    if (!Permit()) return nullptr;
    void* block = BackendGlobalAllocate(bytes);
    Allocated(block);
    return block;
}
void PlatformGlobalRelease(void* block) {
    Released(block);
    BackendGlobalRelease(block);
}

void* PlatformMovableAllocate(size_t bytes) {
    if (!Permit()) return nullptr;
    void* handle = BackendMovableAllocate(bytes);
    Allocated(handle);
    return handle;
}
void PlatformMovableRelease(void* handle) {
    Released(handle);
    BackendMovableRelease(handle);
}
