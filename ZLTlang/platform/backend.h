// What each backend (posix/posix.cpp, win32/win32.cpp) provides beneath the shared
// platform code: raw heap blocks and files (the system's calls
// of system_calls.h), and per-thread call state; and what the
// shared platform code gives the backends.
#ifndef ZLTLANG_PLATFORM_BACKEND_H
#define ZLTLANG_PLATFORM_BACKEND_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "ZLTlang.h"

// Zero-initialised blocks; release accepts null.
void* BackendLocalAllocate(size_t bytes);
void BackendLocalRelease(void* block);
void* BackendGlobalAllocate(size_t bytes);
void* BackendGlobalAllocateUnfilled(size_t bytes);  // contents undefined
void BackendGlobalRelease(void* block);
// A movable block's handle (see PlatformMovableAllocate).
void* BackendMovableAllocate(size_t bytes);
void BackendMovableRelease(void* handle);

// Read-only binary files, as platform.h's PlatformFile calls.
struct PlatformFile;
struct PlatformFileStamp;
PlatformFile* BackendFileOpenWide(const ZLTchar* name, uint64_t* size);
PlatformFile* BackendFileOpenAnsi(const char* name, uint64_t* size);
size_t BackendFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes);
int BackendFileStampOf(PlatformFile* file, PlatformFileStamp* stamp);

// The calling thread's state of the library call it is in, for
// shared_wait.cpp: 0 until it is first set.
unsigned BackendCallState();
void BackendSetCallState(unsigned state);

// The bound in milliseconds of the next wait for a lock (0: only try), and
// how that wait ended (shared_wait.cpp): the shared-settings lock, or the
// shared or exclusive locks on settings files (Linux), each remembering
// whether its last wait ran out (an exclusive one taken also clears the
// shared ones' memory); a wait of any that ran out inside a call ends the
// call's waits.
const int kSharedSettingsLock = 0;
const int kSettingsFileReadLock = 1;
const int kSettingsFileWriteLock = 2;
unsigned SharedLockWaitBound(int lock = kSharedSettingsLock);
void SharedLockWaitEnded(unsigned bound, int acquired, int lock = kSharedSettingsLock);
// How many waits for the shared-settings lock ran out (tries that did not
// wait are not counted).
extern std::atomic<long> g_sharedLockWaitsRunOut;

#endif
