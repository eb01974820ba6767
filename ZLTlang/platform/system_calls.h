// The system calls the library makes through its platform layer, in a table
// by name, after SQLite's: every allocation and release of the heaps, the
// read-only files' opening and reading and, on Linux, what the settings files
// do on their way to the disk (pread, pwrite, fsync, fallocate, ftruncate,
// renameat). Each entry holds the call in use, the system's own until it is
// replaced: a test replaces one to make it fail, and puts it back.
#ifndef ZLTLANG_PLATFORM_SYSTEM_CALLS_H
#define ZLTLANG_PLATFORM_SYSTEM_CALLS_H

#include <string.h>

#include "backend.h"

// The platform's own calls, as (name, the system's call).
#define ZLT_PLATFORM_CALLS(X)                                  \
    X(LocalAllocate, BackendLocalAllocate)                     \
    X(LocalRelease, BackendLocalRelease)                       \
    X(GlobalAllocate, BackendGlobalAllocate)                   \
    X(GlobalAllocateUnfilled, BackendGlobalAllocateUnfilled)   \
    X(GlobalRelease, BackendGlobalRelease)                     \
    X(MovableAllocate, BackendMovableAllocate)                 \
    X(MovableRelease, BackendMovableRelease)                   \
    X(FileOpenWide, BackendFileOpenWide)                       \
    X(FileOpenAnsi, BackendFileOpenAnsi)                       \
    X(FileReadAt, BackendFileReadAt)                           \
    X(FileStampOf, BackendFileStampOf)

struct PlatformCalls {
#define ZLT_CALL_FIELD(name, standard) decltype(&standard) name;
    ZLT_PLATFORM_CALLS(ZLT_CALL_FIELD)
#undef ZLT_CALL_FIELD
};
// The calls in use.
extern PlatformCalls g_platformCalls;

// Any call, as the table holds it.
typedef void (*SystemCallPointer)();

// Replaces the call named name (one of the names above, or of the backend's
// table) by call, which must have its type; null puts the system's own back.
// 1, or 0 for a name this system does not have.
int PlatformReplaceCall(const char* name, SystemCallPointer call);
// The system's own call named name; null for a name this system does not have.
SystemCallPointer PlatformSystemCall(const char* name);

// The same for the backend's own table (posix/files.cpp; Windows has none).
int BackendReplaceCall(const char* name, SystemCallPointer call);
SystemCallPointer BackendSystemCall(const char* name);

// For the setters of the tables: when name is entry's, sets *field to call
// (null: standard) and gives 1; else 0.
template <typename Call>
inline int ReplaceNamedCall(const char* name, const char* entry, Call* field, Call standard, SystemCallPointer call) {
    if (strcmp(name, entry) != 0) return 0;
    *field = call ? reinterpret_cast<Call>(call) : standard;
    return 1;
}
// standard when name is entry's, else null.
template <typename Call>
inline SystemCallPointer NamedSystemCall(const char* name, const char* entry, Call standard) {
    return strcmp(name, entry) == 0 ? reinterpret_cast<SystemCallPointer>(standard) : nullptr;
}

#endif
