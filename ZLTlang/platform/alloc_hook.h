// Allocation accounting shared by both backends. Compiled in only for test
// builds; in shipped builds every function is empty and allocations never fail.
#ifndef ZLTLANG_PLATFORM_ALLOC_HOOK_H
#define ZLTLANG_PLATFORM_ALLOC_HOOK_H

#ifdef ZLTLANG_TEST_HOOKS
#include <atomic>

namespace alloc_hook {
inline std::atomic<long> countdown{0};
inline std::atomic<long> live{0};

// 0 when this allocation must fail.
inline int Permit() {
    long n = countdown.load();
    while (n > 0) {
        if (countdown.compare_exchange_weak(n, n - 1)) return n != 1;
    }
    return 1;
}
inline void Allocated(const void* block) {
    if (block) ++live;
}
inline void Released(const void* block) {
    if (block) --live;
}
}  // namespace alloc_hook

void PlatformTestFailAllocation(long n) { alloc_hook::countdown = n > 0 ? n : 0; }
int PlatformTestFailurePending() { return alloc_hook::countdown.load() > 0; }
long PlatformTestBlocksAllocated() { return alloc_hook::live.load(); }

#else
namespace alloc_hook {
inline int Permit() { return 1; }
inline void Allocated(const void*) {}
inline void Released(const void*) {}
}  // namespace alloc_hook
#endif

#endif
