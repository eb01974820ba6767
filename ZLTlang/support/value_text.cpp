/*
 * Compares, searches and cleans zero-terminated settings values in buffers the caller owns,
 * without allocating. Comparison and search step by whole characters, as isLeadByte tells them, so
 * a trail byte that equals an ASCII character is not mistaken for it. Cutting an ANSI comment and
 * looking for a hexadecimal prefix both rest on that search. The number parser expects a value
 * whose comment is already cut and whose blanks are already collapsed.
 */
#include "value_text.h"

#include <string.h>

#include "ascii.h"
#include "settings_format.h"

// One character of text at *position: a byte, or a lead and trail byte as one
// 16-bit unit. A lead byte just before the terminator counts as the end.
static unsigned NextUnit(const unsigned char*& position, LeadByteTest isLeadByte) {
    unsigned unit = *position;
    if (unit == 0) return 0;
    if (isLeadByte(static_cast<unsigned char>(unit))) {
        if (position[1] == 0) return 0;
        // Bytes 0x83 0x5C give 0x835C, so double-byte characters are above 0xFF and order after
        // single bytes.
        unit = (unit << 8) | position[1];
        position += 2;
        return unit;
    }
    ++position;
    return unit;
}

int CompareAnsiText(const char* first, const char* second, LeadByteTest isLeadByte) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
    for (;;) {
        unsigned unitA = NextUnit(a, isLeadByte);
        unsigned unitB = NextUnit(b, isLeadByte);
        if (unitA != unitB) return unitA < unitB ? -1 : 1;
        if (unitA == 0) return 0;
    }
}

size_t CutAnsiComment(char* value, LeadByteTest isLeadByte) {
    char* marker = const_cast<char*>(FindAnsiText(value, "//", isLeadByte));
    if (marker) *marker = 0;
    return marker ? static_cast<size_t>(marker - value) : strlen(value);
}

int SettingsValuePresent(const char* value, LeadByteTest isLeadByte) {
    return CompareAnsiText(value, kMissing, isLeadByte) != 0;
}

const char* FindAnsiText(const char* value, const char* pattern, LeadByteTest isLeadByte) {
    size_t patternLength = strlen(pattern);
    size_t remaining = strlen(value);
    const char* position = value;
    while (remaining >= patternLength) {
        if (memcmp(position, pattern, patternLength) == 0) return position;
        // A lead byte just before the terminator steps by 1, which keeps position from passing the
        // terminator.
        size_t step = isLeadByte(static_cast<unsigned char>(*position)) && position[1] ? 2 : 1;
        if (step > remaining) break;
        position += step;
        remaining -= step;
    }
    return nullptr;
}

static int IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '"'; }

// out may be value itself: a unit is never written ahead of where it is read.
template <class Unit>
static size_t CollapseUnits(const Unit* value, size_t length, Unit* out) {
    size_t m = 0;
    int inRun = 0;
    for (size_t i = 0; i < length; ++i) {
        if (IsBlank(value[i])) {
            // Only the first blank of a run is written, and a tab or quote becomes a space too.
            if (!inRun) out[m++] = ' ';
            inRun = 1;
        } else {
            out[m++] = value[i];
            inRun = 0;
        }
    }
    // Runs are single spaces by now, so dropping one unit at each end trims fully. A value of
    // blanks alone leaves m = 1, start = 1 and end = 1, hence kept = 0.
    size_t start = m > 0 && out[0] == ' ' ? 1 : 0;
    size_t end = m;
    if (end > start && out[end - 1] == ' ') --end;
    size_t kept = end > start ? end - start : 0;
    // Source and target overlap when a leading space is dropped, so memcpy would not do.
    memmove(out, out + start, kept * sizeof(Unit));
    out[kept] = 0;
    return kept;
}

size_t CollapseBlanks(const char* value, size_t length, char* out) { return CollapseUnits(value, length, out); }

// Reading value[length + 1] stays inside the text, since it happens only when value[length] is a
// slash and not the terminator.
size_t CutWideComment(uint16_t* value) {
    size_t length = 0;
    while (value[length] && !(value[length] == '/' && value[length + 1] == '/')) ++length;
    return CollapseUnits(value, length, value);
}

static int IsDecimalSpace(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

uint32_t ParseCleanNumber(const char* value, LeadByteTest isLeadByte) {
    const char* lower = FindAnsiText(value, "0x", isLeadByte);
    const char* upper = FindAnsiText(value, "0X", isLeadByte);
    uint32_t result = 0;
    if (!lower && !upper) {
        const char* p = value;
        while (IsDecimalSpace(*p)) ++p;
        int negative = 0;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        while (*p >= '0' && *p <= '9') result = result * 10u + static_cast<uint32_t>(*p++ - '0');
        // Arithmetic is modulo 2^32: "-1" gives 0xFFFFFFFF.
        if (negative) result = 0u - result;
    } else if (!lower || !upper) {
        // Text before the prefix is ignored, and one bad digit makes the whole value 0, whereas
        // decimal reading just stops there.
        for (const char* p = (lower ? lower : upper) + 2; *p; ++p) {
            int digit = HexDigitValue(*p);
            if (digit < 0) return 0;
            result = (result << 4) | static_cast<uint32_t>(digit);
        }
    }
    return result;
}
