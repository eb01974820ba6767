/*
 * Applies the support text rules with the system's lead-byte test, using temporary blocks from the
 * platform's global allocator that are released before returning.
 */
#include "values.h"

#include <string.h>

#include "platform/platform.h"
#include "support/value_text.h"

void NormalizeBlanks(char* value) {
    if (!value || !value[0]) return;
    size_t n = strlen(value);
    char* block = static_cast<char*>(PlatformGlobalAllocate(n + 2));
    // Without memory the value keeps its blanks as they are.
    if (!block) return;
    size_t length = CollapseBlanks(value, n, block);
    // Collapsing never lengthens a text, so the result and its terminator fit in value.
    memcpy(value, block, length + 1);
    PlatformGlobalRelease(block);
}

void CutComment(char* value) {
    CutAnsiComment(value, PlatformIsLeadByte);
    NormalizeBlanks(value);
}

uint32_t ParseNumber(const char* value) {
    size_t n = strlen(value);
    if (n == 0) return 0;
    char* copy = static_cast<char*>(PlatformGlobalAllocate(n + 1));
    if (!copy) return 0;
    memcpy(copy, value, n);
    CutComment(copy);
    NormalizeBlanks(copy);
    uint32_t result = ParseCleanNumber(copy, PlatformIsLeadByte);
    PlatformGlobalRelease(copy);
    return result;
}
