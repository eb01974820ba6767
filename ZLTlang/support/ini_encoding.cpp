// Private-profile files in UTF-16LE, as Windows' profile calls read and
// write them: a file whose first two bytes are FF FE holds UTF-16LE units
// from there on. It is read and edited as its text in UTF-8 (ini.h), and
// written back in UTF-16LE.
// No files: this part is built for every platform.
#include <stdlib.h>
#include <string.h>

#include "ini.h"

#include "utf.h"

namespace {

const char kUtf16Mark[] = "\xFF\xFE";

}  // namespace

int IniNextUnits(const char* text, size_t size, size_t* at, int surrogateForms, uint16_t* out) {
    uint32_t c;
    if (DecodeUtf8(text, size, at, &c)) return EncodeUtf16(c, out);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text + *at);
    if (surrogateForms && size - *at >= 3 && bytes[0] == 0xED && bytes[1] >= 0xA0 && bytes[1] <= 0xBF && (bytes[2] & 0xC0) == 0x80) {
        out[0] = static_cast<uint16_t>(0xD000 | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
        *at += 3;
        return 1;
    }
    size_t length;
    Utf8WindowsStep(text, size, *at, 1, &length);
    *at += length ? length : 1;
    out[0] = 0xFFFD;
    return 1;
}

int IniIsUtf16(const char* bytes, size_t size) { return size >= 2 && memcmp(bytes, kUtf16Mark, 2) == 0; }

int IniIsUtf8(const char* text) {
    const size_t size = strlen(text);
    uint32_t c;
    for (size_t at = 0; at < size;)
        if (!DecodeUtf8(text, size, &at, &c)) return 0;
    return 1;
}

int IniDecode(const char* bytes, size_t size, IniText* text) {
    text->data = bytes;
    text->size = size;
    text->owned = nullptr;
    text->oddByte = -1;
    if (!IniIsUtf16(bytes, size)) return 1;
    const size_t units = (size - kIniUtf16MarkSize) / 2;
    // Three bytes at most for each unit: a pair takes four for two.
    char* out = static_cast<char*>(malloc(kIniUtf16MarkSize + 3 * units + 1));
    if (!out) return 0;
    memcpy(out, kUtf16Mark, kIniUtf16MarkSize);
    size_t written = kIniUtf16MarkSize;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes + kIniUtf16MarkSize);
    for (size_t i = 0; i < units;) {
        const uint32_t unit = in[2 * i] | (uint32_t(in[2 * i + 1]) << 8);
        const uint32_t next = i + 1 < units ? in[2 * i + 2] | (uint32_t(in[2 * i + 3]) << 8) : 0;
        unsigned length;
        const uint32_t c = Utf16Character(unit, next, &length);
        written += size_t(EncodeUtf8(c, kUnpairedKeep, reinterpret_cast<unsigned char*>(out + written)));
        i += length;
    }
    text->data = out;
    text->size = written;
    text->owned = out;
    if ((size - kIniUtf16MarkSize) % 2) text->oddByte = static_cast<unsigned char>(bytes[size - 1]);
    return 1;
}

void IniTextRelease(IniText* text) {
    free(text->owned);
    text->owned = nullptr;
    text->data = nullptr;
    text->size = 0;
}

int IniEncodeAs(const IniText& original, IniBuffer* edited) {
    if (!original.owned) return 1;
    const char* text = edited->data;
    const size_t size = edited->size;
    size_t at = IniIsUtf16(text, size) ? kIniUtf16MarkSize : 0;
    // At most one unit for each byte of the text.
    const size_t capacity = kIniUtf16MarkSize + 2 * (size - at) + 1;
    char* out = static_cast<char*>(malloc(capacity));
    if (!out) {
        free(edited->data);
        edited->data = nullptr;
        return 0;
    }
    memcpy(out, kUtf16Mark, kIniUtf16MarkSize);
    size_t written = kIniUtf16MarkSize;
    while (at < size) {
        uint16_t units[2];
        const int count = IniNextUnits(text, size, &at, 1, units);
        for (int k = 0; k < count; ++k) {
            out[written++] = static_cast<char>(units[k] & 0xFF);
            out[written++] = static_cast<char>(units[k] >> 8);
        }
    }
    if (original.oddByte >= 0) out[written++] = static_cast<char>(original.oddByte);
    free(edited->data);
    edited->data = out;
    edited->size = written;
    edited->capacity = capacity;
    return 1;
}
