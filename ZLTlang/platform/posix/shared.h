// The file that holds SharedSettings on Linux.
#ifndef ZLTLANG_PLATFORM_POSIX_SHARED_H
#define ZLTLANG_PLATFORM_POSIX_SHARED_H

#include <stddef.h>

// Its full path for the library file libraryFile in this process's
// environment: "<directory>/ZLTlang-<hash of the library's real file name>",
// the directory made first where make is 1. 0 when there is no directory or
// the name does not fit capacity bytes.
int SharedBlockName(const char* libraryFile, char* out, size_t capacity, int make);

#endif
