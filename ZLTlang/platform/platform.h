// What the library needs from the operating system, in the library's own
// words. win32/win32.cpp forwards each call to Windows; posix/posix.cpp and posix/shared.cpp (the shared block)
// implement it, over the POSIX stand-ins beside them in posix/; heaps.cpp adds the test builds' allocation accounting above both.
#ifndef ZLTLANG_PLATFORM_H
#define ZLTLANG_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include "ZLTlang.h"
#include "platform_text.h"

// ---- Thread-local slots -------------------------------------------------
const uint32_t kNoSlot = 0xFFFFFFFFu;
uint32_t PlatformSlotAllocate();                  // kNoSlot when none is free
int PlatformSlotSet(uint32_t slot, void* value);  // 1 or 0
void* PlatformSlotGet(uint32_t slot);             // null for kNoSlot, unknown or freed slots
int PlatformSlotFree(uint32_t slot);              // 1 or 0

// ---- Heaps: fixed, zero-initialised blocks ------------------------------
void* PlatformLocalAllocate(size_t bytes);  // the context record
void PlatformLocalRelease(void* block);
void* PlatformGlobalAllocate(size_t bytes);  // everything a context owns, temporaries
// A global block left as it comes, for blocks written whole before they are read.
void* PlatformGlobalAllocateUnfilled(size_t bytes);
void PlatformGlobalRelease(void* block);
// A movable, zero-initialised global block: allocate, lock for use, unlock, release.
void* PlatformMovableAllocate(size_t bytes);
void* PlatformMovableLock(void* handle);
void PlatformMovableUnlock(void* handle);
void PlatformMovableRelease(void* handle);

// ---- Read-only binary files ---------------------------------------------
// Only a file on a disk is opened (no directory, pipe or device); *size
// receives its size in bytes. null when it cannot be opened.
struct PlatformFile;
PlatformFile* PlatformFileOpenWide(const ZLTchar* name, uint64_t* size);
PlatformFile* PlatformFileOpenAnsi(const char* name, uint64_t* size);
// Reads up to bytes bytes from offset on; the number read, fewer only at the
// end of the file or on a failure.
size_t PlatformFileReadAt(PlatformFile* file, uint64_t offset, void* into, size_t bytes);
void PlatformFileClose(PlatformFile* file);
// The bytes a large file is best read in at a time: small enough that what a
// read brings in is still in the processor's caches when it is walked, large
// where each read is a costly call.
uint32_t PlatformFileReadStep();

// ---- Private-profile (INI) files ----------------------------------------
// Copies the value of key in section of file into out (at most capacity - 1
// bytes and a terminator), or fallback when the file, section or key is
// missing. Returns the number of bytes copied, terminator excluded.
unsigned PlatformProfileRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                             const char* file);
// Sets key in section of file to value. 1 on success, 0 on failure.
int PlatformProfileWrite(const char* section, const char* key, const char* value, const char* file);
// Between these two calls the calling thread's reads may answer from one
// parse of a file, made again whenever the file's identity, size or times
// change; the answers are those of separate reads.
void PlatformProfileSessionBegin();
void PlatformProfileSessionEnd();

// ---- The library's own module ---------------------------------------------
extern const char kDirectorySeparator;
// Full file name of the library's own module into out (cut to capacity,
// terminated); returns the length, 0 when nothing was fetched.
unsigned PlatformModuleFileName(char* out, unsigned capacity);

// ---- Operating-system version -----------------------------------------------
// platformId 2 is the NT family. 1 when the version could be queried.
int PlatformVersion(uint32_t* platformId, uint32_t* majorVersion);

// ---- Diagnostics --------------------------------------------------------
// Shows text with caption to the user and waits until it is acknowledged.
void PlatformShowMessage(const char* text, const char* caption);

// ---- Memory shared by every process that loads the library --------------
const unsigned kOverridePathSize = 1485;
#pragma pack(push, 1)
struct SharedSettings {
    int32_t overrideSet;                   // 1: overridePath is in force
    char overridePath[kOverridePathSize];  // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(SharedSettings) == 1489, "SharedSettings is two packed fields");
SharedSettings* PlatformSharedSettings();  // never null
// Serialises accesses to SharedSettings across threads and processes. The
// wait for another holder is bounded; past it the access goes on without
// the lock.
void PlatformSharedSettingsLock();
void PlatformSharedSettingsUnlock();
// Around one library call of the calling thread (they may nest): once a wait
// for the lock has run out inside it, its later accesses do not wait.
void PlatformSharedCallBegin();
void PlatformSharedCallEnd();

// ---- Test builds only ---------------------------------------------------
#ifdef ZLTLANG_TEST_HOOKS
// I/O faults, as the allocation failures: the n-th file operation from now on
// (1 is the next one) fails as fault says; 0 disarms. The operations are
// those on MLG files (open, seek, position, read) and, on Linux, the settings
// files' reads, writes, syncs, space reservations, truncations and the
// replacing rename (Windows writes its settings files itself).
const int kTestIoError = 1;      // fails (EIO)
const int kTestIoNoSpace = 2;    // fails with ENOSPC (reads: EIO)
const int kTestIoShort = 3;      // a read or write moves half the bytes; other operations go ahead
const int kTestIoInterrupt = 4;  // a read or write fails with EINTR before moving any; others go ahead
void PlatformTestFailIo(long n, int fault);
// 1 while an armed I/O fault has not happened yet.
int PlatformTestIoFailurePending();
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

#endif
