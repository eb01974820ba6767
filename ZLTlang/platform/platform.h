// What the library needs from the operating system, in the library's own
// words. win32/win32.cpp forwards each call to Windows; posix/posix.cpp and posix/shared.cpp (the shared block)
// implement it, over the POSIX stand-ins beside them in posix/; heaps.cpp and files.cpp reach
// the backends through the table of system_calls.h.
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

// What identifies an open file and its contents as far as the system tells:
// its volume, its id there (up to 128 bits), its size, and the times of its last write and
// of its last change (of contents or attributes, 0 where the system keeps
// none). Equal stamps name the same, unchanged file once it has settled: a
// file system keeps its times in steps (up to two seconds), so a file
// written a moment ago may be written again without a change of its times.
struct PlatformFileStamp {
    uint64_t volume;
    uint64_t fileId;
    uint64_t fileIdHigh;  // 0 where ids are 64 bits
    uint64_t size;
    uint64_t modified;
    uint64_t changed;
    int32_t settled;  // 1 when both times lie kFileSettleSeconds or more in the past
};
const int kFileSettleSeconds = 3;
// 1 with the stamp of file; 0 when the system cannot tell.
int PlatformFileStampOf(PlatformFile* file, PlatformFileStamp* stamp);

// ---- A lock of the process ----------------------------------------------
// Serialises the process's threads over what they share (the loaded
// tables). Held for a few steps at a time, never across a file operation; a
// fork waits until no other thread holds it.
void PlatformProcessLock();
void PlatformProcessUnlock();

// ---- Private-profile (INI) files ----------------------------------------
// Copies the value of key in section of file into out (at most capacity - 1
// bytes and a terminator), or fallback when the file, section or key is
// missing. Returns the number of bytes copied, terminator excluded.
unsigned PlatformProfileRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                             const char* file);
// The same as GetPrivateProfileStringW reads it: the value as UTF-16, exact
// whatever the system's code page when the file is Unicode (UTF-16LE, or
// UTF-8 with a byte-order mark), at most capacity - 1 units and a
// terminator. The names, fallback and file are in the system's ANSI code
// page. Returns the units copied.
unsigned PlatformProfileReadWide(const char* section, const char* key, const char* fallback, ZLTchar* out,
                                 unsigned capacity, const char* file);
// What file leads to, found as the profile calls find it: nothing, a file
// (or other thing) that cannot be read, or a readable file.
const int kProfileFileMissing = 0;
const int kProfileFileUnreadable = 1;
const int kProfileFileReadable = 2;
int PlatformProfileFileState(const char* file);
// Sets key in section of file to value. 1 on success, 0 on failure.
int PlatformProfileWrite(const char* section, const char* key, const char* value, const char* file);
// file as a name that leads every process to the same file, into out
// (capacity bytes with the terminator): on Linux a relative name is joined to
// the working directory; on Windows a relative name with a directory part
// (or a drive without a directory, or a root without a drive) gets its full
// path, while a bare name stays, since the profile functions take it in the
// Windows directory for every process. 0 when it does not fit.
int PlatformProfilePathForAll(const char* file, char* out, unsigned capacity);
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

// ---- The user's languages -------------------------------------------------
// The Windows language IDs of the user's preferred user-interface languages,
// most preferred first, into ids (capacity of them); how many. Windows:
// GetUserPreferredUILanguages where the system has it, else
// GetUserDefaultUILanguage; Linux: LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// as gettext reads them.
int PlatformUserLanguages(uint16_t* ids, int capacity);

// ---- Operating-system version -----------------------------------------------
// platformId 2 is the NT family. 1 when the version could be queried.
int PlatformVersion(uint32_t* platformId, uint32_t* majorVersion);

// ---- Diagnostics --------------------------------------------------------
// Shows text with caption to the user and waits until it is acknowledged.
void PlatformShowMessage(const char* text, const char* caption);

// ---- Memory shared by every process that loads the library --------------
// Every process that has a copy of the library loaded, of any version, maps
// the same block, so its size never changes: 1489 bytes, the flag and the
// path's area.
const unsigned kSharedSettingsSize = 1489;
const unsigned kOverridePathSize = kSharedSettingsSize - sizeof(int32_t);
#pragma pack(push, 1)
struct SharedSettings {
    int32_t overrideSet;                   // 1: overridePath is in force
    char overridePath[kOverridePathSize];  // zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(SharedSettings) == kSharedSettingsSize, "SharedSettings is two packed fields");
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

#endif
