/*
 * Scans the table in order for a code page; the system's pages and UTF-8 are accepted without an
 * entry.
 */
#include "codepage_list.h"

int FindCodePage(int codePage) {
    for (int i = 0; i < kCodePageCount; ++i) {
        if (kCodePageList[i].codePage == codePage) return i;
    }
    return -1;
}

int IsSupportedCodePage(int codePage) {
    return codePage == kAnsiCodePage || codePage == kOemCodePage || codePage == kThreadAnsiCodePage ||
           codePage == kUtf8CodePage || FindCodePage(codePage) >= 0;
}
