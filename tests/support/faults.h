// Faults and accounts the tests make through the library's table of system
// calls (platform/system_calls.h): allocations counted, limited and made to
// fail, file operations made to fail. Every test program that uses them has
// the counting calls in the table from its start.
#ifndef ZLTLANG_TEST_FAULTS_H
#define ZLTLANG_TEST_FAULTS_H

#include <cstddef>

// I/O faults, as the allocation failures: the n-th file operation from now on
// (1 is the next one) fails as fault says; 0 disarms. The operations are
// those on MLG files (open, stamp, read) and, on Linux, the settings files' reads,
// writes, syncs, space reservations, truncations and the replacing rename
// (Windows writes its settings files itself).
const int kTestIoError = 1;      // fails (EIO)
const int kTestIoNoSpace = 2;    // fails with ENOSPC (reads: EIO)
const int kTestIoShort = 3;      // a read or write moves half the bytes; other operations go ahead
const int kTestIoInterrupt = 4;  // a read or write fails with EINTR before moving any; others go ahead
void PlatformTestFailIo(long n, int fault);
// 1 while an armed I/O fault has not happened yet.
int PlatformTestIoFailurePending();
// 1: from now on every MLG file's stamp counts as settled, so that the
// tables of files just written are shared; 0: as the library finds it.
void PlatformTestSettleFilesAtOnce(int atOnce);
// The n-th allocation from now on fails (1 is the next one); 0 disarms.
void PlatformTestFailAllocation(long n);
// 1 while an armed failure has not happened yet.
int PlatformTestFailurePending();
// Blocks of all heaps that are allocated and not yet released.
long PlatformTestBlocksAllocated();
// From now on blocks larger than bytes are refused; the largest block asked
// for since, refused or not.
void PlatformTestLimitAllocations(size_t bytes);
size_t PlatformTestLargestAllocation();
// How often the settings reader has read a whole file (0 where the platform
// reads the files itself: Windows).
long PlatformTestProfileFileReads();
// The released block the Windows heaps keep for the next large allocation;
// null when none is kept (always on Linux, where the C library keeps its own).
const void* PlatformTestSpareBlock();
// Frees that block, as unloading the library does.
void PlatformTestFreeSpareBlock();
// How many waits for the shared-settings lock ran out (tries that did not
// wait are not counted).
long PlatformTestLockWaitsRunOut();
// The full path of the file that holds SharedSettings for the library file
// libraryFile in this process's environment; 0 where the platform names none
// (Windows) or there is none.
int PlatformTestSharedBlockName(const char* libraryFile, char* out, unsigned capacity);

#endif
