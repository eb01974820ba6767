// What each backend (posix.cpp, win32.cpp) provides beneath the shared
// platform code: raw heap blocks, before any accounting.
#ifndef ZLTLANG_PLATFORM_BACKEND_H
#define ZLTLANG_PLATFORM_BACKEND_H

#include <stddef.h>

// Zero-initialised blocks; release accepts null.
void* BackendLocalAllocate(size_t bytes);
void BackendLocalRelease(void* block);
void* BackendGlobalAllocate(size_t bytes);
void* BackendGlobalAllocateUnfilled(size_t bytes);  // contents undefined
void BackendGlobalRelease(void* block);
// A movable block's handle (see PlatformMovableAllocate).
void* BackendMovableAllocate(size_t bytes);
void BackendMovableRelease(void* handle);

#endif
