// File helpers over POSIX shared by the settings writer and the tool's
// writer, which both replace a file through a temporary one.
#ifndef ZLTLANG_PLATFORM_POSIX_FILES_H
#define ZLTLANG_PLATFORM_POSIX_FILES_H

#include <stddef.h>
#include <sys/types.h>

// The process's file-creation mask, read without changing it (022 when it
// cannot be read).
mode_t CurrentUmask();

// The calls of the settings files that can fail on their way to the disk,
// each made in one place, through the table of system calls
// (platform/system_calls.h: pread, pwrite, fsync, fallocate, ftruncate,
// renameat), where a test can make them fail.
ssize_t FileReadAt(int fd, void* into, size_t size, off_t at);                           // pread
ssize_t FileWriteAt(int fd, const void* data, size_t size, off_t at);                    // pwrite
int FileSync(int fd);                                                                    // fsync
int FileReserve(int fd, off_t size);                                                     // fallocate, keeping the size
int FileTruncate(int fd, off_t size);                                                    // ftruncate
int FileRenameAt(int fromDirectory, const char* from, int toDirectory, const char* to);  // renameat

// Writes all size bytes of data to fd, retrying after interruptions. 1 or 0.
int WriteAll(int fd, const char* data, size_t size);

// Writes all size bytes of data to fd at offset at, retrying after
// interruptions. 1 or 0.
int WriteAllAt(int fd, const char* data, size_t size, off_t at);

// 1 when a file of size bytes stays within the process's file-size limit
// (RLIMIT_FSIZE), which a longer write would meet with SIGXFSZ.
int FitsFileSizeLimit(size_t size);

#endif
