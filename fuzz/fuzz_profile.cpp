// Arbitrary settings-file bytes through the private-profile reader and writer.
// Every read stays inside its buffer and is terminated; a write that succeeds
// reads back as written and leaves every other key as it was; a write that is
// refused leaves the file byte for byte. Input: byte 0 picks the section,
// byte 1 the key, byte 2 the length of the value that follows; the rest is the
// file. Reads within a session, from one parse of the file, give the same
// answers as reads of their own.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/platform.h"

namespace {

const char* const kSections[] = {"main", "Lang000", "Lang001", " Lang002 ", "MAIN", "a]b", "[x", ""};
const char* const kKeys[] = {"NumberLangs", "DefaultLanguage", "NAME", "ID", "acp", " Name ", ";k", "k]"};
const char kFallback[] = "ERROR";

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// Names compare trimmed and without regard to ASCII case.
std::string Canonical(const char* name) {
    std::string text = Trim(name);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// What a value reads back as: without surrounding blanks and one pair of
// enclosing quotes.
std::string ReadBack(const std::string& value) {
    std::string text = Trim(value);
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        text = text.substr(1, text.size() - 2);
    return text;
}

// Whether text is UTF-8 as Windows decodes it: no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// 1 when one of the text's last three bytes is a UTF-8 lead byte (0xC2 to
// 0xF4) whose sequence needs more bytes than are left after it.
bool EndsInCutSequence(const std::string& text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
        if (c < 0xC2 || c > 0xF4) continue;
        const size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return back < needs;
    }
    return false;
}

// Reads with a buffer of exactly capacity bytes and checks what arrives.
std::string Read(const char* section, const char* key, const std::string& file, unsigned capacity) {
    std::unique_ptr<char[]> out(new char[capacity]);
    memset(out.get(), 0x5A, capacity);
    unsigned length = PlatformProfileRead(section, key, kFallback, out.get(), capacity, file.c_str());
    FUZZ_CHECK(length < capacity);
    FUZZ_CHECK(memchr(out.get(), 0, capacity) == out.get() + length);
    return std::string(out.get(), length);
}

std::vector<std::string> ReadAll(const std::string& file) {
    std::vector<std::string> values;
    for (const char* section : kSections)
        for (const char* key : kKeys) values.push_back(Read(section, key, file, 4096));
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const char* section = kSections[data[0] % 8];
    const char* key = kKeys[data[1] % 8];
    size_t valueLength = data[2] < size - 3 ? data[2] : size - 3;
    const std::string value = std::string(reinterpret_cast<const char*>(data + 3), valueLength).c_str();
    const std::string contents(reinterpret_cast<const char*>(data + 3 + valueLength), size - 3 - valueLength);

    static const std::string file = ScratchDir() + "/settings.ini";
    WriteFile(file, contents.data(), contents.size());

    // Small buffers: a value or the fallback is cut, never overrun.
    for (unsigned capacity : {1u, 2u, 3u, 6u, 256u}) {
        std::string cutValue = Read(section, key, file, capacity);
        FUZZ_CHECK(cutValue.size() < capacity);
    }
    const std::vector<std::string> before = ReadAll(file);
    // Reads from one parse of the file answer as reads of their own do.
    PlatformProfileSessionBegin();
    FUZZ_CHECK(ReadAll(file) == before);
    PlatformProfileSessionEnd();

    int written = PlatformProfileWrite(section, key, value.c_str(), file.c_str());
    if (!written) {
        FUZZ_CHECK(ReadFile(file) == contents);
        return 0;
    }
    // In a file marked as UTF-8 (a byte-order mark first), bytes that are no
    // UTF-8 read back as '?', as Windows reads them; values that are UTF-8
    // read back as written.
    const bool markedUtf8 = ReadFile(file).compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (!markedUtf8 || IsUtf8(value)) FUZZ_CHECK(Read(section, key, file, 4096) == ReadBack(value));
    const std::vector<std::string> after = ReadAll(file);
    // In a file marked as UTF-8, a UTF-8 sequence cut by the end of the file
    // reads as one '?' together with the bytes after its lead, as Windows
    // converts the end of a text; a write that adds a line after it makes
    // those bytes read as themselves, so the file's last value may change.
    const bool cutAtEnd = markedUtf8 && EndsInCutSequence(contents);
    size_t k = 0;
    for (const char* probeSection : kSections) {
        for (const char* probeKey : kKeys) {
            bool same = Canonical(probeSection) == Canonical(section) && Canonical(probeKey) == Canonical(key);
            if (!same && !cutAtEnd) FUZZ_CHECK(after[k] == before[k]);
            ++k;
        }
    }
    // Writing the same value again changes nothing more (blanks around a value
    // would add to the blanks kept around the old one).
    if (value != Trim(value)) return 0;
    std::string once = ReadFile(file);
    FUZZ_CHECK(PlatformProfileWrite(section, key, value.c_str(), file.c_str()) == 1);
    FUZZ_CHECK(ReadFile(file) == once);
    return 0;
}
