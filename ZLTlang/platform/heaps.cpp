// The heaps of platform.h over the backend's raw blocks, through the table
// of system calls.
#include "platform.h"
#include "system_calls.h"

void* PlatformLocalAllocate(size_t bytes) { return g_platformCalls.LocalAllocate(bytes); }
void PlatformLocalRelease(void* block) { g_platformCalls.LocalRelease(block); }
void* PlatformGlobalAllocate(size_t bytes) { return g_platformCalls.GlobalAllocate(bytes); }
void* PlatformGlobalAllocateUnfilled(size_t bytes) { return g_platformCalls.GlobalAllocateUnfilled(bytes); }
void PlatformGlobalRelease(void* block) { g_platformCalls.GlobalRelease(block); }
void* PlatformMovableAllocate(size_t bytes) { return g_platformCalls.MovableAllocate(bytes); }
void PlatformMovableRelease(void* handle) { g_platformCalls.MovableRelease(handle); }
