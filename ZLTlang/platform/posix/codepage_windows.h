// What WideCharToMultiByte gives where the Linux converter's tables, built
// from glibc's, give something else: best-fit mappings, the user-defined
// areas of the East Asian code pages, and the few characters on which the
// two disagree. codepage_windows.cpp is generated (scripts/codepage-data.sh).
#ifndef ZLTLANG_CODEPAGE_WINDOWS_H
#define ZLTLANG_CODEPAGE_WINDOWS_H

#include <stdint.h>

// Units first to first + count - 1 become bytes to bytes + count - 1, in the
// table's form: a single byte b as b, a lead and trail byte as lead << 8 | trail.
struct WindowsRun {
    uint16_t first;
    uint16_t count;
    uint16_t bytes;
};

struct WindowsRuns {
    int codePage;
    const WindowsRun* runs;  // ascending by first, not overlapping
    int count;
};

extern const WindowsRuns kWindowsRuns[];
extern const int kWindowsRunsCount;

#endif
