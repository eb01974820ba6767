// What the parts of the POSIX profile files share: whole files, the name a
// path leads to, and the two ways of putting new contents in place.
#ifndef ZLTLANG_PLATFORM_POSIX_PROFILE_FILES_H
#define ZLTLANG_PLATFORM_POSIX_PROFILE_FILES_H

#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include "profile.h"
#include "support/ini.h"

// Larger files are taken as unreadable, and are never rewritten.
const size_t kProfileMaxBytes = size_t(64) << 20;

struct ProfileBytes {
    char* data;  // malloc'd, null when empty
    size_t size;
};

// What follows a file's contents when an in-place rewrite that moves bytes
// was under way (profile_inplace.cpp).
const int kNoJournal = 0;
const int kPartialJournal = 1;   // cut before it was complete: the contents end at `at`
const int kCompleteJournal = 2;  // the contents are the journal's; the file's own bytes from `at` on are it
struct ProfileJournal {
    int kind;
    size_t at;
};
// Takes what a journal at the end of the bytes read from a file says: the
// contents it holds in place of the bytes when it is complete, the bytes up
// to it when it was cut. 0 when memory is short.
int ProfileTakeJournal(ProfileBytes* bytes, ProfileJournal* journal);

// Reads the regular file open on fd whole, as its contents stand (see
// ProfileTakeJournal; journal, when not null, gets what was found); *status
// gets its mode, owner, group and times. 0 when it is not a regular file,
// too large or unreadable.
int ProfileReadDescriptor(int fd, ProfileBytes* bytes, struct stat* status, ProfileJournal* journal = nullptr);
// Reads a regular file whole: found as ProfileFindFile finds it, opened
// without waiting for a device or pipe, read under a shared lock (waited for
// a bounded time); counts the read for IniFileReads.
int ProfileReadWhole(const char* file, ProfileBytes* bytes, struct stat* status, IniLockWait* wait);
// ProfileReadWhole, with a UTF-16LE file's bytes replaced by its text (IniDecode).
int ProfileReadText(const char* file, ProfileBytes* text, struct stat* status, IniLockWait* wait);

int ProfileSameFile(const struct stat& a, const struct stat& b);
// The same file with the same size and modification time.
int ProfileUnchanged(const struct stat& a, const struct stat& b);

// The calling thread's session answer for IniRead: 1 with *copied set when a
// session is open and the file could be parsed, else 0.
int ProfileSessionRead(const char* section, const char* key, const char* fallback, char* out, unsigned capacity,
                       const char* file, unsigned* copied, IniLockWait* wait);
int ProfileSessionReadWide(const char* section, const char* key, const char* fallback, uint16_t* out,
                           unsigned capacity, const char* file, unsigned* copied, IniLockWait* wait);

// The file a path names: the directory that holds it, open, and its name
// there, which is no link.
struct ProfileName {
    int directory;  // O_PATH descriptor
    char name[NAME_MAX + 1];
    int exists;
    struct stat status;  // of the name, when it exists
};

// Walks path one component at a time from "/" or the working directory; a
// link in a sticky, world-writable directory is followed only when it
// belongs to this process's user or to the directory's owner. A missing last
// component is a file to create, unless a link led to it. 0 when the path
// leads nowhere usable.
int ProfileFindFile(const char* path, ProfileName* found);

// Outcomes of one attempt at a write.
const int kWritten = 1;
const int kRefused = 0;
const int kRaced = -1;  // the file changed under the write: try again

// The file's bytes and what it is; fd is open for reading and writing, or -1
// for a file to create.
struct ProfileOriginal {
    int fd;
    ProfileBytes bytes;
    struct stat status;
    ProfileJournal journal;
};

// Puts the new contents into a temporary file with the original's owner,
// group and mode, and renames it over the name, provided the name still leads
// to the file that was read. kRefused with *inPlace set when no such
// replacement can be made.
int ProfileReplace(const ProfileName& file, const ProfileOriginal& original, const IniBuffer& updated, int* inPlace);
// Rewrites the file through its own descriptor, for when no replacement with
// the same owner, group, mode, attributes and links can be made; a journal
// found behind the contents is completed or removed first.
int ProfileRewriteInPlace(const ProfileOriginal& original, const IniBuffer& updated, IniLockWait* wait);

// Takes an open file description lock of type (F_RDLCK or F_WRLCK) on the
// whole file open on fd, waiting as wait allows.
const int kLocked = 1;
const int kLockTimedOut = 0;
const int kLockFailed = -1;  // the file cannot be locked at all
int ProfileLock(int fd, short type, IniLockWait* wait);
void ProfileUnlock(int fd);

#endif
