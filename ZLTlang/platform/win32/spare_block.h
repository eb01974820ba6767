// The one released block the Windows heaps keep for the next large
// allocation (null when none is kept), and its release, as unloading the
// library makes it.
#ifndef ZLTLANG_PLATFORM_WIN32_SPARE_BLOCK_H
#define ZLTLANG_PLATFORM_WIN32_SPARE_BLOCK_H

extern void* g_spareBlock;  // taken and put back by interlocked exchanges
void FreeSpareBlock();

#endif
