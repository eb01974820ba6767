// Private-profile text: lines, sections, keys and values, read the way
// GetPrivateProfileStringA reads them:
// - a line ends at CR LF, LF or CR, and blank lines do not count; blanks
//   (space, tab, CR, LF, VT, FF and Ctrl-Z) around lines, names and values do
//   not count; a UTF-8 byte-order mark at the start is skipped;
// - "[name]" starts a section; the name runs to the last ']' of the line, and
//   lines before the first section form a section named "";
// - "name=value" is a key; a line without '=' is a key without a value, which
//   reads as missing; a line starting with ';' is a key like any other, so only
//   a key that starts with ';' can find it;
// - names compare without regard to ASCII case; a NUL byte ends a name or a
//   value; only the first section of a name is searched, and the first key of
//   a name in it counts;
// - the value, or the fallback, loses one pair of enclosing quotes (" or ') and
//   is cut to capacity - 1 bytes; the fallback also loses trailing spaces;
// - in a file that starts with a UTF-8 byte-order mark, a value's sequences
//   that are no UTF-8 read as '?', as Windows reads them after decoding the
//   file; the rest of the value stays as it is, UTF-8 being the Linux ANSI
//   code page. A value cut to capacity ends at a whole character;
// - a text decoded from UTF-16LE (ini_encoding.cpp) reads the same way, a
//   surrogate outside a pair as one '?'.
// GetPrivateProfileStringW's reading takes the same lines and values as
// UTF-16 units.
// No files: this part is built for every platform.
#include <string.h>

#include "ini.h"

#include "ascii.h"
#include "utf.h"

namespace {

int IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

int IsLineBreak(char c) { return c == '\n' || c == '\r'; }

IniSpan Trim(const char* text, IniSpan span) {
    while (span.begin < span.end && IsBlank((unsigned char)text[span.begin])) ++span.begin;
    while (span.end > span.begin && IsBlank((unsigned char)text[span.end - 1])) --span.end;
    return span;
}

// A name or value read from the file ends at its first NUL.
IniSpan CutAtNul(const char* text, IniSpan span) {
    const void* nul = memchr(text + span.begin, 0, span.end - span.begin);
    if (nul) span.end = size_t(static_cast<const char*>(nul) - text);
    return span;
}

// How Windows copies a value of length units that starts with first and ends
// with last: one pair of enclosing quotes goes (*skip 1), and when capacity is
// exactly the length without the opening quote, the last unit that fits goes
// as well. capacity is at least 1. Returns the units to copy.
size_t PlanCopy(size_t length, unsigned first, unsigned last, unsigned capacity, size_t* skip) {
    *skip = 0;
    if (length >= 2 && (first == '"' || first == '\'') && last == first) {
        size_t rest = length - 1;
        size_t copy = rest < capacity - 1 ? rest : capacity - 1;
        if (capacity >= rest && copy > 0) --copy;
        *skip = 1;
        return copy;
    }
    return length < capacity - 1 ? length : capacity - 1;
}

unsigned CopyValue(const char* value, size_t length, char* out, unsigned capacity) {
    size_t skip;
    size_t copy = length ? PlanCopy(length, (unsigned char)value[0], (unsigned char)value[length - 1], capacity, &skip)
                         : 0;
    if (copy) memcpy(out, value + skip, copy);
    out[copy] = 0;
    return unsigned(copy);
}

// The bytes of span as Windows reads them from a file marked as UTF-8, each
// sequence it refuses becoming '?' (the ANSI code page's default character),
// or from a text decoded from UTF-16 (fromUtf16), where only a surrogate
// outside a pair becomes '?': writes those from index from, at most count of
// them, to out and returns how many there are in all. atTextEnd: span ends
// where the text does.
size_t CleanUtf8(const char* text, IniSpan span, int atTextEnd, int fromUtf16, size_t from, size_t count, char* out) {
    size_t produced = 0;
    for (size_t at = span.begin; at < span.end;) {
        size_t length;
        int valid;
        if (fromUtf16) {
            // Whole characters, and the three-byte forms of lone surrogates.
            size_t next = at;
            uint16_t units[2];
            IniNextUnits(text, span.end, &next, 1, units);
            length = next - at;
            valid = !IsSurrogate(units[0]) || length == 4;
        } else {
            valid = Utf8WindowsStep(text, span.end, at, atTextEnd, &length);
        }
        for (size_t k = 0; k < (valid ? length : 1); ++k, ++produced)
            if (produced >= from && produced - from < count) out[produced - from] = valid ? text[at + k] : '?';
        at += length;
    }
    return produced;
}

// CopyValue for the value at span of a text marked as UTF-8 or decoded from
// UTF-16; a cut ends at a whole character.
unsigned CopyUtf8Value(const char* text, IniSpan span, int atTextEnd, int fromUtf16, char* out, unsigned capacity) {
    char first = 0;
    char last = 0;
    size_t length = CleanUtf8(text, span, atTextEnd, fromUtf16, 0, 1, &first);
    if (length) CleanUtf8(text, span, atTextEnd, fromUtf16, length - 1, 1, &last);
    size_t skip;
    size_t copy = length ? PlanCopy(length, (unsigned char)first, (unsigned char)last, capacity, &skip) : 0;
    if (copy) CleanUtf8(text, span, atTextEnd, fromUtf16, skip, copy, out);
    if (copy && skip + copy < length) {
        char following = 0;
        CleanUtf8(text, span, atTextEnd, fromUtf16, skip + copy, 1, &following);
        // The cleaned bytes are whole characters: back to the start of the one cut.
        if ((following & 0xC0) == 0x80) {
            while (copy > 0 && (out[copy - 1] & 0xC0) == 0x80) --copy;
            if (copy > 0) --copy;
        }
    }
    out[copy] = 0;
    return unsigned(copy);
}

// The units of span, as GetPrivateProfileStringW gives them: writes those
// from index from, at most count of them, to out and returns how many there
// are in all.
size_t WideUnits(const char* text, IniSpan span, int fromUtf16, size_t from, size_t count, uint16_t* out) {
    size_t produced = 0;
    for (size_t at = span.begin; at < span.end;) {
        uint16_t units[2];
        const int n = IniNextUnits(text, span.end, &at, fromUtf16, units);
        for (int k = 0; k < n; ++k, ++produced)
            if (produced >= from && produced - from < count) out[produced - from] = units[k];
    }
    return produced;
}

unsigned CopyWideValue(const char* text, IniSpan span, int fromUtf16, uint16_t* out, unsigned capacity) {
    uint16_t first = 0;
    uint16_t last = 0;
    const size_t length = WideUnits(text, span, fromUtf16, 0, 1, &first);
    if (length) WideUnits(text, span, fromUtf16, length - 1, 1, &last);
    size_t skip = 0;
    size_t copy = length ? PlanCopy(length, first, last, capacity, &skip) : 0;
    if (copy) WideUnits(text, span, fromUtf16, skip, copy, out);
    out[copy] = 0;
    return unsigned(copy);
}

// The fallback's length as it is copied: without trailing spaces, a lone one kept.
size_t FallbackLength(const char* fallback) {
    size_t length = strlen(fallback);
    while (length > 1 && fallback[length - 1] == ' ') --length;
    return length;
}

unsigned CopyFallback(const char* fallback, char* out, unsigned capacity) {
    if (!fallback) fallback = "";
    return CopyValue(fallback, FallbackLength(fallback), out, capacity);
}

unsigned CopyWideFallback(const char* fallback, uint16_t* out, unsigned capacity) {
    if (!fallback) fallback = "";
    return CopyWideValue(fallback, IniSpan{0, FallbackLength(fallback)}, 0, out, capacity);
}

}  // namespace

IniSpan IniTrimmedName(const char* name) { return Trim(name, IniSpan{0, strlen(name)}); }

int IniSameName(const char* text, IniSpan span, const char* name, IniSpan wanted) {
    if (span.end - span.begin != wanted.end - wanted.begin) return 0;
    return AsciiEqualNoCase(text + span.begin, name + wanted.begin, span.end - span.begin);
}

size_t IniByteOrderMarkSize(const char* text, size_t size) {
    if (size >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) return 3;
    return IniIsUtf16(text, size) ? kIniUtf16MarkSize : 0;
}

// ---- Lines ------------------------------------------------------------------

int IniNextLine(const char* text, size_t size, size_t* position, IniLine* line) {
    size_t begin = *position;
    if (begin >= size) return 0;
    size_t end = begin;
    while (end < size && !IsLineBreak(text[end])) ++end;
    size_t contentEnd = end;
    if (end < size) end += text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1;
    *position = end;

    line->whole = IniSpan{begin, end};
    line->lineBreak = contentEnd;
    line->content = Trim(text, IniSpan{begin, contentEnd});
    line->isSection = 0;
    line->hasValue = 0;
    line->equals = 0;
    line->name = line->content;
    line->value = IniSpan{line->content.end, line->content.end};
    const IniSpan c = line->content;
    if (c.begin == c.end) return 1;

    if (text[c.begin] == '[') {
        size_t close = c.end;
        while (close > c.begin + 1 && text[close - 1] != ']') --close;
        if (close > c.begin + 1) {  // text[close - 1] is the last ']'
            line->isSection = 1;
            line->name = CutAtNul(text, Trim(text, IniSpan{c.begin + 1, close - 1}));
            return 1;
        }
    }
    const void* equals = memchr(text + c.begin, '=', c.end - c.begin);
    if (equals) {
        size_t at = size_t(static_cast<const char*>(equals) - text);
        line->hasValue = 1;
        line->equals = at;
        line->name = Trim(text, IniSpan{c.begin, at});
        line->value = Trim(text, IniSpan{at + 1, c.end});
    }
    line->name = CutAtNul(text, line->name);
    return 1;
}

// start is where the search begins: the start of the text, or of a header
// line at or before the section's first header.
void IniFindKeyFrom(const char* text, size_t size, const char* section, const char* key, size_t start,
                    IniKeyLocation* where) {
    const IniSpan wantedSection = IniTrimmedName(section);
    const IniSpan wantedKey = key ? IniTrimmedName(key) : IniSpan{0, 0};
    where->sectionFound = 0;
    where->sectionAt = 0;
    where->sectionTail = 0;
    where->keyFound = 0;
    size_t position = start;
    // Lines before the first header belong to the section named "".
    int inSection = wantedSection.begin == wantedSection.end;
    if (inSection) {
        where->sectionFound = 1;
        where->sectionAt = position;
        where->sectionTail = position;
    }
    IniLine line;
    while (IniNextLine(text, size, &position, &line)) {
        if (line.content.begin == line.content.end) continue;
        if (line.isSection) {
            if (inSection) return;  // only the first section of a name counts
            inSection = IniSameName(text, line.name, section, wantedSection);
            if (inSection) {
                where->sectionFound = 1;
                where->sectionAt = line.whole.begin;
                where->sectionTail = line.whole.end;
            }
            continue;
        }
        if (!inSection) continue;
        where->sectionTail = line.whole.end;
        if (key && IniSameName(text, line.name, key, wantedKey)) {
            where->keyFound = 1;
            where->key = line;
            return;
        }
    }
}

void IniFindKey(const char* text, size_t size, const char* section, const char* key, IniKeyLocation* where) {
    IniFindKeyFrom(text, size, section, key, IniByteOrderMarkSize(text, size), where);
}

unsigned IniReadValueFrom(const char* text, size_t size, size_t start, const char* section, const char* key,
                          const char* fallback, char* out, unsigned capacity) {
    if (!out || capacity == 0) return 0;
    if (!section || !key) return CopyFallback(fallback, out, capacity);
    IniKeyLocation where;
    IniFindKeyFrom(text, size, section, key, start, &where);
    if (!where.keyFound || !where.key.hasValue) return CopyFallback(fallback, out, capacity);
    const IniSpan value = CutAtNul(text, where.key.value);
    if (IniByteOrderMarkSize(text, size))
        return CopyUtf8Value(text, value, value.end == size, IniIsUtf16(text, size), out, capacity);
    return CopyValue(text + value.begin, value.end - value.begin, out, capacity);
}

unsigned IniReadWideValueFrom(const char* text, size_t size, size_t start, const char* section, const char* key,
                              const char* fallback, uint16_t* out, unsigned capacity) {
    if (!out || capacity == 0) return 0;
    if (!section || !key) return CopyWideFallback(fallback, out, capacity);
    IniKeyLocation where;
    IniFindKeyFrom(text, size, section, key, start, &where);
    if (!where.keyFound || !where.key.hasValue) return CopyWideFallback(fallback, out, capacity);
    return CopyWideValue(text, CutAtNul(text, where.key.value), IniIsUtf16(text, size), out, capacity);
}

unsigned IniReadWideValue(const char* text, size_t size, const char* section, const char* key, const char* fallback,
                          uint16_t* out, unsigned capacity) {
    return IniReadWideValueFrom(text, size, IniByteOrderMarkSize(text, size), section, key, fallback, out, capacity);
}

unsigned IniReadValue(const char* text, size_t size, const char* section, const char* key, const char* fallback,
                      char* out, unsigned capacity) {
    return IniReadValueFrom(text, size, IniByteOrderMarkSize(text, size), section, key, fallback, out, capacity);
}
