// Private-profile (INI) text in the dialect of GetPrivateProfileStringA/W and
// WritePrivateProfileStringA (the rules are described in ini_text.cpp,
// ini_edit.cpp and ini_encoding.cpp): what the Linux backend's settings files
// are read and edited with, and the reader zltlang check --ini uses. Built
// for every platform; the files themselves are platform/posix/profile.h's.
#ifndef ZLTLANG_SUPPORT_INI_H
#define ZLTLANG_SUPPORT_INI_H

#include <stddef.h>
#include <stdint.h>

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
// The mark a text starts with: 3 for a UTF-8 byte-order mark, 2 for the
// mark of a text decoded from UTF-16LE (IniDecode), else 0.
size_t IniByteOrderMarkSize(const char* text, size_t size);

// IniReadValueFrom as GetPrivateProfileStringW reads it: the value as UTF-16
// (cut, as Windows cuts it, to capacity - 1 units, and a terminator), or
// fallback, which is UTF-8. Text that is neither marked nor
// decoded from UTF-16 is taken as UTF-8, the Linux ANSI code page; sequences
// that are no UTF-8 read as U+FFFD. Returns the units copied.
unsigned IniReadWideValueFrom(const char* text, size_t size, size_t start, const char* section, const char* key,
                              const char* fallback, uint16_t* out, unsigned capacity);
unsigned IniReadWideValue(const char* text, size_t size, const char* section, const char* key, const char* fallback,
                          uint16_t* out, unsigned capacity);

// ---- Encodings ----------------------------------------------------------------
// A file that starts with the UTF-16LE byte-order mark (FF FE) is read and
// edited as its text in UTF-8, which IniDecode makes: the mark stays in
// front as the sign of where the text came from, each other unit or
// surrogate pair becomes its UTF-8 form (a surrogate outside a pair too, as
// three bytes), and an odd last byte is kept aside. IniEncodeAs turns an
// edit of that text back into UTF-16LE, every unit of the file that the
// edit kept unchanged. Files of any other kind are their own text.
const size_t kIniUtf16MarkSize = 2;
struct IniText {
    const char* data;  // the text: the file's own bytes, or owned
    size_t size;
    char* owned;  // malloc'd, when the text was decoded
    int oddByte;  // a decoded file's odd last byte, or -1
};
// 0 when memory is short.
int IniDecode(const char* bytes, size_t size, IniText* text);
void IniTextRelease(IniText* text);
// 1 when bytes are those of a UTF-16LE file.
int IniIsUtf16(const char* bytes, size_t size);
// 1 when the zero-terminated text is UTF-8, and so has a UTF-16 form.
int IniIsUtf8(const char* text);
// The units of the UTF-8 form at text[*at] (size bytes in all) into out (two
// units), moving *at past it. surrogateForms: a surrogate's three-byte form
// is that unit (a text decoded from UTF-16), else it is no UTF-8. What is no
// UTF-8 gives U+FFFD and takes the bytes MultiByteToWideChar takes for it.
// Returns how many units.
int IniNextUnits(const char* text, size_t size, size_t* at, int surrogateForms, uint16_t* out);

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
// Makes edited, an edit of the text of original, the bytes of a file in
// original's encoding; the value written, where it is no UTF-8, gives
// U+FFFD. 0 when memory is short (edited->data is then freed and null).
int IniEncodeAs(const IniText& original, IniBuffer* edited);

#endif
