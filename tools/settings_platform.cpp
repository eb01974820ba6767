// The three platform calls that values.cpp makes, for the tool's copy of the
// settings reader; they behave as the Linux platform layer's do.
#include <stdlib.h>

#include "platform/platform.h"

void* PlatformGlobalAllocate(size_t bytes) { return calloc(1, bytes ? bytes : 1); }
void PlatformGlobalRelease(void* block) { free(block); }
int PlatformIsLeadByte(unsigned char) { return 0; }
