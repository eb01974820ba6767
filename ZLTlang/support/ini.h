// Private-profile (INI) text in the dialect of GetPrivateProfileStringA and
// WritePrivateProfileStringA (the rules are described in ini_text.cpp and
// ini_edit.cpp): what the Linux backend's settings files are read and edited
// with, and the reader zltlang check --ini uses. Built for every platform;
// the files themselves are platform/posix/profile.h's.
#ifndef ZLTLANG_SUPPORT_INI_H
#define ZLTLANG_SUPPORT_INI_H

#include <stddef.h>

struct IniSpan {
    size_t begin;
    size_t end;
};

// One line of a file, as offsets into its text.
struct IniLine {
    IniSpan whole;     // the line with its line break (CR LF, LF or CR)
    size_t lineBreak;  // where the line break starts (whole.end when there is none)
    IniSpan content;   // without surrounding blanks; empty for a blank line
    int isSection;
    IniSpan name;   // section name or key name, blanks trimmed, cut at NUL
    int hasValue;   // keys: 1 when there is a '='
    size_t equals;  // keys with a value: where the '=' is
    IniSpan value;  // keys with a value: blanks trimmed, not cut at NUL; empty at the line's end
};

// Splits off the line of text (size bytes) starting at *position and moves
// *position past it. 0 at the end of the text.
int IniNextLine(const char* text, size_t size, size_t* position, IniLine* line);

struct IniKeyLocation {
    int sectionFound;
    size_t sectionAt;    // start of the section's header line (of the text for "")
    size_t sectionTail;  // end of the section's last non-blank line (with its line break)
    int keyFound;
    IniLine key;
};

// Finds key in the first section named section, the way a read does. A null
// key finds only the section.
void IniFindKey(const char* text, size_t size, const char* section, const char* key, IniKeyLocation* where);

// Copies the value of key in section into out (at most capacity - 1 bytes
// and a terminator), or fallback when the section or key is missing. Returns
// the number of bytes copied, terminator excluded.
unsigned IniReadValue(const char* text, size_t size, const char* section, const char* key, const char* fallback,
                      char* out, unsigned capacity);
// IniReadValue with the search starting at start: the text's start (after a
// byte-order mark) or a header line at or before the section's first one.
unsigned IniReadValueFrom(const char* text, size_t size, size_t start, const char* section, const char* key,
                          const char* fallback, char* out, unsigned capacity);
// IniFindKey with the search starting at start, as for IniReadValueFrom.
void IniFindKeyFrom(const char* text, size_t size, const char* section, const char* key, size_t start,
                    IniKeyLocation* where);

// A name without surrounding blanks, as names are compared.
IniSpan IniTrimmedName(const char* name);
// 1 when span of text and the span wanted of name are the same name (ASCII case ignored).
int IniSameName(const char* text, IniSpan span, const char* name, IniSpan wanted);
// 3 when text starts with a UTF-8 byte-order mark, else 0.
size_t IniByteOrderMarkSize(const char* text, size_t size);

// A buffer of capacity bytes, size of them used; data is malloc'd.
struct IniBuffer {
    char* data;
    size_t size;
    size_t capacity;
};

// 1 when key may be set to value in section: no null argument, names that are
// not empty, no CR or LF anywhere, a key without '=' that does not start with '['.
int IniAcceptableEdit(const char* section, const char* key, const char* value);
// 1 when key of section already holds value, so that setting it changes nothing.
int IniHoldsValue(const char* text, size_t size, const char* section, const char* key, const char* value);
// The text (size bytes) with key of section set to value, into *out. 0 when
// memory is short (out->data is then null).
int IniEdit(const char* text, size_t size, const char* section, const char* key, const char* value, IniBuffer* out);

#endif
