// Private-profile (INI) files over POSIX, read and written the way
// GetPrivateProfileStringA and WritePrivateProfileStringA do it (the text
// rules are support/ini.h's): the Linux backend's settings files.
#ifndef ZLTLANG_PLATFORM_POSIX_PROFILE_H
#define ZLTLANG_PLATFORM_POSIX_PROFILE_H

#include <stdint.h>

#include <atomic>

// How long the file locks of one read or write wait for another holder
// (anyone who may read a file may lock it), for shared locks ([0]) and
// exclusive ones ([1]): a wait up to bound milliseconds, and once any wait
// ran out (its ranOut set) the others only try. tried is set for each kind
// tried. A null record waits up to 2 s each time.
struct IniLockWait {
    unsigned bound[2];
    int ranOut[2];
    int tried[2];
};

// Copies the value of key in section of file into out (at most capacity - 1
// bytes and a terminator), or fallback when the section or key is missing; a
// file that cannot be read counts as empty, and so do files over 64 MiB. A
// null section, key or file reads as missing (Windows gives null section and
// key other meanings, which the library never uses). Returns the number of
// bytes copied, terminator excluded.
unsigned IniRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                 const char* file, IniLockWait* wait = nullptr);

// IniRead as GetPrivateProfileStringW reads: the value in UTF-16 units, the
// fallback given in UTF-8.
unsigned IniReadWide(const char* section, const char* key, const char* fallback, uint16_t* out, unsigned capacity,
                     const char* file, IniLockWait* wait = nullptr);

// Between these two calls the calling thread's IniRead calls may answer from
// one parse of a file, made again whenever the file's identity, size or times
// change; the answers are those of separate reads.
void IniSessionBegin();
void IniSessionEnd();
// How often IniRead has read a whole file, in every thread.
extern std::atomic<long> g_profileFileReads;
inline long IniFileReads() { return g_profileFileReads.load(); }

// What file leads to, as IniRead finds it: kProfileFileMissing (0), a
// file that cannot be read (1: no permission, no regular file, a link the
// reader does not follow, too large) or a readable file (2).
int IniFileState(const char* file);

// Sets key in section of file to value, replacing the file. 1 or 0.
int IniWrite(const char* section, const char* key, const char* value, const char* file, IniLockWait* wait = nullptr);

#endif
