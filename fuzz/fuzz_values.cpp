// Arbitrary text through the settings value operations. Every text lives in a
// heap block of exactly its length and terminator, so a read or write past it
// is caught. Input: the text, and after a first zero byte a pattern to search.
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>

#include "faults.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "values.h"

namespace {

// An exact-size, terminated heap copy.
std::unique_ptr<char[]> Copy(const std::string& text) {
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '"'; }

void CheckNormalized(const std::string& before, const char* after) {
    std::string text(after);
    FUZZ_CHECK(text.size() <= before.size());
    FUZZ_CHECK(text.find('\t') == std::string::npos);
    FUZZ_CHECK(text.find('"') == std::string::npos);
    FUZZ_CHECK(text.find("  ") == std::string::npos);
    FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
    // What is not a blank stays, in order.
    std::string kept;
    for (char c : before)
        if (!IsBlank(c)) kept += c;
    std::string keptAfter;
    for (char c : text)
        if (c != ' ') keptAfter += c;
    FUZZ_CHECK(kept == keptAfter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(memchr(bytes, 0, size));
    const std::string text(bytes, split ? static_cast<size_t>(split - bytes) : size);
    const std::string pattern = split ? std::string(split + 1, bytes + size).c_str() : std::string();

    // NormalizeBlanks: clean, never longer, and a second time changes nothing.
    std::unique_ptr<char[]> normalized = Copy(text);
    NormalizeBlanks(normalized.get());
    CheckNormalized(text, normalized.get());
    std::string once(normalized.get());
    NormalizeBlanks(normalized.get());
    FUZZ_CHECK(once == normalized.get());
    NormalizeBlanks(nullptr);

    // CutComment: no comment marker left, and what is left is normalised.
    std::unique_ptr<char[]> cut = Copy(text);
    CutComment(cut.get());
    FUZZ_CHECK(strstr(cut.get(), "//") == nullptr);
    size_t marker = text.find("//");
    CheckNormalized(text.substr(0, marker), cut.get());

    // ParseNumber reads only its text, and gives the number of the text with
    // its comment cut.
    std::unique_ptr<char[]> number = Copy(text);
    uint32_t parsed = ParseNumber(number.get());
    FUZZ_CHECK(text == number.get());
    FUZZ_CHECK(parsed == ParseNumber(cut.get()));

    // CompareText is a consistent order on the two texts.
    std::unique_ptr<char[]> other = Copy(pattern);
    int forward = CompareText(number.get(), other.get());
    int backward = CompareText(other.get(), number.get());
    FUZZ_CHECK((forward == 0) == (backward == 0));
    FUZZ_CHECK(forward == 0 || (forward < 0) != (backward < 0));
    FUZZ_CHECK(CompareText(number.get(), number.get()) == 0);

    // FindText finds the first occurrence, inside the text.
    if (!pattern.empty()) {
        const char* found = FindText(number.get(), other.get());
        size_t expected = text.find(pattern);
        if (found) {
            FUZZ_CHECK(found >= number.get() && found + pattern.size() <= number.get() + text.size());
            FUZZ_CHECK(memcmp(found, pattern.data(), pattern.size()) == 0);
        }
        // The system code page here has no double-byte characters.
        if (!PlatformIsLeadByte(0x81) && !PlatformIsLeadByte(0xE0))
            FUZZ_CHECK(found == (expected == std::string::npos ? nullptr : number.get() + expected));
    }

    // Without memory every operation keeps its text and parses to 0.
    PlatformTestFailAllocation(1);
    std::unique_ptr<char[]> kept = Copy(text);
    NormalizeBlanks(kept.get());
    FUZZ_CHECK(text == kept.get());
    PlatformTestFailAllocation(1);
    FUZZ_CHECK(ParseNumber(kept.get()) == 0);
    PlatformTestFailAllocation(0);
    FUZZ_CHECK(PlatformTestBlocksAllocated() == 0);
    return 0;
}
