#include "values.h"

#include <string.h>

#include "platform/platform.h"

// One character of text at *position: a byte, or a lead and trail byte as one
// 16-bit unit. A lead byte just before the terminator counts as the end.
static unsigned NextUnit(const unsigned char*& position) {
    unsigned unit = *position;
    if (unit == 0) return 0;
    if (PlatformIsLeadByte(static_cast<unsigned char>(unit))) {
        if (position[1] == 0) return 0;
        unit = (unit << 8) | position[1];
        position += 2;
        return unit;
    }
    ++position;
    return unit;
}

int CompareText(const char* first, const char* second) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
    for (;;) {
        unsigned unitA = NextUnit(a);
        unsigned unitB = NextUnit(b);
        if (unitA != unitB) return unitA < unitB ? -1 : 1;
        if (unitA == 0) return 0;
    }
}

const char* FindText(const char* value, const char* pattern) {
    size_t patternLength = strlen(pattern);
    size_t remaining = strlen(value);
    const char* position = value;
    while (remaining >= patternLength) {
        if (memcmp(position, pattern, patternLength) == 0) return position;
        size_t step = PlatformIsLeadByte(static_cast<unsigned char>(*position)) && position[1] ? 2 : 1;
        if (step > remaining) break;
        position += step;
        remaining -= step;
    }
    return nullptr;
}

static int IsBlank(char c) { return c == ' ' || c == '\t' || c == '"'; }

void NormalizeBlanks(char* value) {
    if (!value || !value[0]) return;
    size_t n = strlen(value);
    char* block = static_cast<char*>(PlatformGlobalAllocate(n + 2));
    if (!block) return;
    size_t m = 0;
    int inRun = 0;
    for (size_t i = 0; i < n; ++i) {
        if (IsBlank(value[i])) {
            if (!inRun) block[m++] = ' ';
            inRun = 1;
        } else {
            block[m++] = value[i];
            inRun = 0;
        }
    }
    size_t start = block[0] == ' ' ? 1 : 0;
    size_t end = m;
    if (end > start && block[end - 1] == ' ') --end;
    size_t length = end > start ? end - start : 0;
    memcpy(value, block + start, length);
    value[length] = 0;
    PlatformGlobalRelease(block);
}

void CutComment(char* value) {
    char* marker = const_cast<char*>(FindText(value, "//"));
    if (marker) *marker = 0;
    NormalizeBlanks(value);
}

static int IsDecimalSpace(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t ParseNumber(const char* value) {
    size_t n = strlen(value);
    if (n == 0) return 0;
    char* copy = static_cast<char*>(PlatformGlobalAllocate(n + 1));
    if (!copy) return 0;
    memcpy(copy, value, n);
    CutComment(copy);
    NormalizeBlanks(copy);

    const char* lower = FindText(copy, "0x");
    const char* upper = FindText(copy, "0X");
    uint32_t result = 0;
    if (!lower && !upper) {
        const char* p = copy;
        while (IsDecimalSpace(*p)) ++p;
        int negative = 0;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        while (*p >= '0' && *p <= '9') result = result * 10u + static_cast<uint32_t>(*p++ - '0');
        if (negative) result = 0u - result;
    } else if (!lower || !upper) {
        for (const char* p = (lower ? lower : upper) + 2; *p; ++p) {
            int digit = HexDigit(*p);
            if (digit < 0) {
                result = 0;
                break;
            }
            result = (result << 4) | static_cast<uint32_t>(digit);
        }
    }
    PlatformGlobalRelease(copy);
    return result;
}
