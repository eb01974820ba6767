// How long an access waits for the shared-settings lock, for both backends,
// and for the locks on a settings file (Linux). Anyone may hold such a lock
// and never let go (a stopped process, one that created the Windows mutex
// first, another user who may read the settings file): a wait is bounded,
// and past it the access goes on without the lock, as the shared settings
// and Windows' settings files were designed to work. Once a wait has run
// out, the first wait of later calls for that lock is short until one
// succeeds, and the rest of the call that waited does not wait at all, so a
// load of many settings, or a write, costs one wait, not one per access.
#include <atomic>

#include "backend.h"
#include "platform.h"

namespace {
const unsigned kLockWaitMs = 2000;
const unsigned kStuckLockWaitMs = 50;
std::atomic<int> g_lockStuck[3];  // per lock: 1 after a wait ran out, until one succeeds

// The calling thread's call state: how deep it is in calls, times 2, plus 1
// once a wait ran out inside the outermost one.
const unsigned kGaveUp = 1;
const unsigned kDepthStep = 2;
}  // namespace

std::atomic<long> g_sharedLockWaitsRunOut{0};

void PlatformSharedCallBegin() {
    unsigned state = BackendCallState();
    // A new outermost call starts with waiting allowed again.
    BackendSetCallState(state < kDepthStep ? kDepthStep : state + kDepthStep);
}

void PlatformSharedCallEnd() {
    unsigned state = BackendCallState();
    if (state < kDepthStep) return;
    state -= kDepthStep;
    BackendSetCallState(state < kDepthStep ? 0 : state);
}

unsigned SharedLockWaitBound(int lock) {
    if (BackendCallState() & kGaveUp) return 0;
    return g_lockStuck[lock].load() ? kStuckLockWaitMs : kLockWaitMs;
}

void SharedLockWaitEnded(unsigned bound, int acquired, int lock) {
    g_lockStuck[lock].store(acquired ? 0 : 1);
    if (acquired && lock == kSettingsFileWriteLock) g_lockStuck[kSettingsFileReadLock].store(0);
    if (acquired) return;
    if (bound && lock == kSharedSettingsLock) ++g_sharedLockWaitsRunOut;
    unsigned state = BackendCallState();
    if (state >= kDepthStep) BackendSetCallState(state | kGaveUp);
}
