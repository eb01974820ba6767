// How long an access waits for the shared-settings lock, for both backends.
// Anyone may hold the lock and never let go (a stopped process, one that
// created the Windows mutex first): a wait is bounded, and past it the access
// goes on without the lock, as the shared settings were designed to work.
// Once a wait has run out, the first wait of later calls is short until one
// succeeds, and the rest of the call that waited does not wait at all, so a
// load of many settings costs one wait, not one per key.
#include <atomic>

#include "backend.h"
#include "platform.h"

namespace {
const unsigned kLockWaitMs = 2000;
const unsigned kStuckLockWaitMs = 50;
std::atomic<int> g_lockStuck{0};  // 1 after a wait ran out, until one succeeds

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

unsigned SharedLockWaitBound() {
    if (BackendCallState() & kGaveUp) return 0;
    return g_lockStuck.load() ? kStuckLockWaitMs : kLockWaitMs;
}

void SharedLockWaitEnded(unsigned bound, int acquired) {
    g_lockStuck.store(acquired ? 0 : 1);
    if (acquired) return;
    if (bound) ++g_sharedLockWaitsRunOut;
    unsigned state = BackendCallState();
    if (state >= kDepthStep) BackendSetCallState(state | kGaveUp);
}
