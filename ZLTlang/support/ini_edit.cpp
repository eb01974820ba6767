// Private-profile edits, made the way WritePrivateProfileStringA makes them.
//
// Writing replaces the rest of the line after the '=' of the first such key
// and keeps every other byte of the file; the value goes in as given. A
// missing key goes after the last non-blank line of its section, a missing
// section goes to the end, a missing file is created; new lines carry the
// names without surrounding blanks and end as the file's first line does (LF
// in a new file). Refused: null arguments, empty names, any CR or LF in a name
// or the value (which would start new lines), a key containing '=' or
// starting with '['. Setting a key to the value it already holds (the stored
// value without its surrounding blanks against the new one without its
// leading blanks, byte for byte) changes nothing, and the file is left alone.
// No files: this part is built for every platform.
#include <stdlib.h>
#include <string.h>

#include "ini.h"

namespace {

int HasLineBreak(const char* text) { return strchr(text, '\n') || strchr(text, '\r'); }

// The line break that the text's first line ends with; LF when there is none.
const char* FileLineBreak(const char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') return "\n";
        if (text[i] == '\r') return i + 1 < size && text[i + 1] == '\n' ? "\r\n" : "\r";
    }
    return "\n";
}

int Append(IniBuffer* out, const char* text, size_t length) {
    if (length > out->capacity - out->size) return 0;
    if (length) memcpy(out->data + out->size, text, length);
    out->size += length;
    return 1;
}
int AppendText(IniBuffer* out, const char* text) { return Append(out, text, strlen(text)); }
int AppendSpan(IniBuffer* out, const char* text, IniSpan span) {
    return Append(out, text + span.begin, span.end - span.begin);
}

}  // namespace

int IniAcceptableEdit(const char* section, const char* key, const char* value) {
    if (!section || !key || !value) return 0;
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
    const IniSpan sectionName = IniTrimmedName(section);
    const IniSpan keyName = IniTrimmedName(key);
    if (sectionName.begin == sectionName.end || keyName.begin == keyName.end) return 0;
    if (strchr(key, '=') || key[keyName.begin] == '[') return 0;
    return 1;
}

int IniHoldsValue(const char* text, size_t size, const char* section, const char* key, const char* value) {
    IniKeyLocation where;
    IniFindKey(text, size, section, key, &where);
    if (!where.keyFound || !where.key.hasValue) return 0;
    const IniSpan wanted = IniTrimmedName(value);
    const size_t length = strlen(value) - wanted.begin;
    const IniSpan held = where.key.value;
    return held.end - held.begin == length && memcmp(text + held.begin, value + wanted.begin, length) == 0;
}

int IniEdit(const char* text, size_t size, const char* section, const char* key, const char* value, IniBuffer* out) {
    IniKeyLocation where;
    IniFindKey(text, size, section, key, &where);
    // Brackets, '=' and three line breaks of at most two bytes each.
    out->capacity = size + strlen(section) + strlen(key) + strlen(value) + 16;
    out->size = 0;
    out->data = static_cast<char*>(malloc(out->capacity));
    if (!out->data) return 0;
    const char* lineBreak = FileLineBreak(text, size);
    const IniSpan keyName = IniTrimmedName(key);
    int ok;
    if (where.keyFound) {
        const IniLine& line = where.key;
        // Everything after the '=' (or after the name) up to the line break
        // is the old value.
        size_t keep = line.hasValue ? line.equals + 1 : line.content.end;
        ok = AppendSpan(out, text, IniSpan{0, keep}) && (line.hasValue || AppendText(out, "=")) &&
             AppendText(out, value) && AppendSpan(out, text, IniSpan{line.lineBreak, size});
    } else {
        size_t at = where.sectionFound ? where.sectionTail : size;
        ok = AppendSpan(out, text, IniSpan{0, at});
        if (ok && at > IniByteOrderMarkSize(text, size) && text[at - 1] != '\n' && text[at - 1] != '\r')
            ok = AppendText(out, lineBreak);
        if (ok && !where.sectionFound)
            ok = AppendText(out, "[") && AppendSpan(out, section, IniTrimmedName(section)) && AppendText(out, "]") &&
                 AppendText(out, lineBreak);
        ok = ok && AppendSpan(out, key, keyName) && AppendText(out, "=") && AppendText(out, value) &&
             AppendText(out, lineBreak) && AppendSpan(out, text, IniSpan{at, size});
    }
    if (!ok) {
        free(out->data);
        out->data = nullptr;
    }
    return ok;
}
