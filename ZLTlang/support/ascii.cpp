/*
 * Compares text without regard to case, decodes hex digits and formats bounded section names,
 * keeping no state.
 */
#include "ascii.h"

#include <stdio.h>

int AsciiEqualNoCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return 0;
    return 1;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

size_t LanguageSectionName(unsigned long index, char* out, size_t capacity) {
    int written = snprintf(out, capacity, "Lang%03lu", index);
    // snprintf returns the uncut length: index 1000 gives 8 and needs capacity 9. A cut name is
    // emptied.
    if (written < 0 || static_cast<size_t>(written) >= capacity) {
        if (capacity) out[0] = 0;
        return 0;
    }
    return static_cast<size_t>(written);
}
