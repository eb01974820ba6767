// The support library's helpers, each against a table of cases: the codec's
// surrogate policies, UTF-8 decoding, ASCII helpers and, on Linux, where the
// INI reader finds sections and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ascii.h"
#include "support/utf.h"
#ifndef _WIN32
#include "support/ini.h"
#endif

namespace {

// Only the count EncodeUtf8 returns decides how many bytes are taken, so a refusal has to come
// back as 0 and gives an empty string; a negative count would turn into a huge size in the cast.
std::string Encoded(uint32_t codePoint, UnpairedSurrogate policy) {
    unsigned char bytes[kUtf8MaxBytes];
    const int length = EncodeUtf8(codePoint, policy, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

TEST(Utf, CharactersAndSurrogatePolicies) {
    struct Case {
        const char* name;
        uint32_t unit, next;
        uint32_t character;
        unsigned length;
        // The check turns null into "", which is what Encoded gives when no bytes are written.
        const char* refuse;  // null: refused
        const char* replace;
        const char* keep;
    };
    // A pair combines as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00): 0xD83D, 0xDE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate comes back as itself with length
    // 1, so the unit after it is still to be read.
    const std::vector<Case> cases = {
        {"ASCII", 'A', 0, 'A', 1, "A", "A", "A"},
        {"two bytes", 0xE9, 'x', 0xE9, 1, "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"three bytes", 0x20AC, 0, 0x20AC, 1, "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"last of the BMP", 0xFFFF, 0, 0xFFFF, 1, "\xEF\xBF\xBF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        {"pair", 0xD83D, 0xDE00, 0x1F600, 2, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"last pair", 0xDBFF, 0xDFFF, 0x10FFFF, 2, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"high alone at the end", 0xD800, 0, 0xD800, 1, nullptr, "\xEF\xBF\xBD", "\xED\xA0\x80"},
        {"high before a letter", 0xDBFF, 'a', 0xDBFF, 1, nullptr, "\xEF\xBF\xBD", "\xED\xAF\xBF"},
        {"two highs", 0xD800, 0xD800, 0xD800, 1, nullptr, "\xEF\xBF\xBD", "\xED\xA0\x80"},
        {"low alone", 0xDC00, 0xDC00, 0xDC00, 1, nullptr, "\xEF\xBF\xBD", "\xED\xB0\x80"},
        {"low before high", 0xDFFF, 0xD800, 0xDFFF, 1, nullptr, "\xEF\xBF\xBD", "\xED\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned length = 0;
        const uint32_t character = Utf16Character(c.unit, c.next, &length);
        EXPECT_EQ(character, c.character);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(Encoded(character, kUnpairedRefuse), c.refuse ? c.refuse : "");
        EXPECT_EQ(Encoded(character, kUnpairedReplace), c.replace);
        EXPECT_EQ(Encoded(character, kUnpairedKeep), c.keep);

        uint16_t units[2];
        // Lone surrogates stay out of the way back to UTF-16. The ASSERT on the count comes first
        // because units is not initialised and holds only what EncodeUtf16 wrote.
        if (!IsSurrogate(character)) {
            ASSERT_EQ(EncodeUtf16(character, units), static_cast<int>(c.length));
            EXPECT_EQ(units[0], c.unit);
            // For a single unit, next is merely the text that follows, such as the 'x' after 0xE9,
            // and not part of the character.
            if (c.length == 2) {
                EXPECT_EQ(units[1], c.next);
            }
        }
    }
}

TEST(Utf, DecodesStrictUtf8) {
    struct Case {
        const char* name;
        // A std::string carries its own size, so the NUL case is one byte long instead of empty.
        std::string bytes;
        bool ok;
        uint32_t codePoint;
    };
    // The overlong forms hold values that fit in fewer bytes: F0 8F BF BF would be 0xFFFF, which
    // takes three. F4 90 80 80 would be 0x110000, one past the last code point.
    const std::vector<Case> cases = {
        {"ASCII", "a", true, 'a'},
        {"NUL", std::string(1, '\0'), true, 0},
        {"two bytes", "\xC3\xA9", true, 0xE9},
        {"three bytes", "\xE2\x82\xAC", true, 0x20AC},
        {"four bytes", "\xF4\x8F\xBF\xBF", true, 0x10FFFF},
        {"overlong two", "\xC0\x80", false, 0},
        {"overlong three", "\xE0\x80\x80", false, 0},
        {"overlong four", "\xF0\x8F\xBF\xBF", false, 0},
        {"encoded surrogate", "\xED\xA0\x80", false, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"cut short", "\xE2\x82", false, 0},
        {"bad continuation", "\xC3\x28", false, 0},
        {"lone continuation", "\x80", false, 0},
        {"lead F5", "\xF5\x80\x80\x80", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = 0;
        // Starts at a value no case expects, so the NUL case passes only if the decoder really
        // stores 0.
        uint32_t codePoint = 0xDEAD;
        EXPECT_EQ(DecodeUtf8(c.bytes.data(), c.bytes.size(), &at, &codePoint) == 1, c.ok);
        if (c.ok) {
            EXPECT_EQ(codePoint, c.codePoint);
            EXPECT_EQ(at, c.bytes.size());
        } else {
            EXPECT_EQ(at, 0u) << "a refused sequence is not consumed";
        }
    }
    // With the position already equal to the size there is no byte left to decode, and the result
    // is 0 rather than 1.
    size_t at = 1;
    uint32_t codePoint;
    EXPECT_EQ(DecodeUtf8("a", 1, &at, &codePoint), 0) << "at the end";
}

TEST(Ascii, CaseHexAndSectionNames) {
    EXPECT_TRUE(AsciiEqualNoCase("Lang000", "LANG000", 7));
    EXPECT_TRUE(AsciiEqualNoCase("[]^_`", "[]^_`", 5));
    // '@' (0x40) and '`' (0x60) differ only in bit 0x20, just as 'A' and 'a' do, so folding by
    // that bit without a range check would match them. The next pair, 0xC4 and 0xE4, does the same
    // above ASCII.
    EXPECT_FALSE(AsciiEqualNoCase("@", "`", 1)) << "only letters fold";
    EXPECT_FALSE(AsciiEqualNoCase("\xC4", "\xE4", 1)) << "only ASCII letters fold";
    EXPECT_TRUE(AsciiEqualNoCase("ab", "aX", 1)) << "only length bytes count";
    EXPECT_FALSE(AsciiEqualNoCase("ab", "ac", 2));

    const std::string digits = "0123456789abcdefABCDEF";
    // The capitals stand at positions 16 to 21, so subtracting 6 gives 10 to 15 again.
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(HexDigitValue(digits[i]), i < 16 ? int(i) : int(i) - 6) << digits[i];
    // Mostly the direct neighbours of the three digit ranges. The explicit length 9 keeps the
    // final NUL in the string.
    for (char c : std::string("/:@G`gx \0", 9)) EXPECT_EQ(HexDigitValue(c), -1) << int(c);

    struct Case {
        unsigned long index;
        size_t capacity;
        const char* name;  // "" when it does not fit
    };
    // The number is padded to three digits but never cut. Capacity includes the terminator:
    // "Lang012" needs 8 bytes, so 7 is too few, and "Lang1000" would need 9.
    const std::vector<Case> cases = {
        {0, kLanguageSectionCapacity, "Lang000"},
        {7, kLanguageSectionCapacity, "Lang007"},
        {999, kLanguageSectionCapacity, "Lang999"},
        {65535, kLanguageSectionCapacity, "Lang65535"},
        {12, 8, "Lang012"},
        {12, 7, ""},
        {1000, 8, ""},
    };
    for (const Case& c : cases) {
        char out[kLanguageSectionCapacity];
        // With no zero byte in the buffer beforehand, the empty name of a case that does not fit
        // must come from the function itself.
        memset(out, 'x', sizeof out);
        const size_t length = LanguageSectionName(c.index, out, c.capacity);
        EXPECT_EQ(length, strlen(c.name)) << c.index << " in " << c.capacity;
        EXPECT_STREQ(out, c.name) << c.index << " in " << c.capacity;
    }
}

#ifndef _WIN32
// 1-based line and column (in bytes) of offset in text.
std::string Place(const std::string& text, size_t offset) {
    // Lines are counted with the reader's own IniNextLine, so a lone CR ends a line here too.
    size_t line = 1, position = 0;
    IniLine each;
    while (IniNextLine(text.data(), text.size(), &position, &each) && each.whole.end <= offset) ++line;
    // The search starts one byte before offset, so a line break at offset itself is not taken for
    // the start of the line. In "[main]\nID=\n" the empty value begins at byte 10, the second
    // break; the search finds the one at 6, the line starts at 7 and the column is 4.
    size_t start = text.find_last_of("\r\n", offset ? offset - 1 : 0);
    start = offset == 0 || start == std::string::npos ? 0 : start + 1;
    return std::to_string(line) + ":" + std::to_string(offset - start + 1);
}

TEST(Ini, FindsSectionsAndKeysAsTheReaderReads) {
    struct Case {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        const char* sectionAt;  // "line:column" of the header; null when not found
        const char* valueAt;    // of the value; null when the key has none
    };
    // Only the first section of a name and the first key in it count, even when a later one has
    // the value. Columns are in bytes, so the three-byte mark puts its header at column 4.
    const std::vector<Case> cases = {
        {"plain", "[main]\nNumberLangs=2\n", "main", "NumberLangs", "1:1", "2:13"},
        {"case and blanks", "x=1\n  [ MAIN ]  \r\n numberlangs =  7\n", "main", "NumberLangs", "2:3", "3:17"},
        {"after a byte-order mark", "\xEF\xBB\xBF[main]\nID=5\n", "main", "ID", "1:4", "2:4"},
        {"CR only", "[a]\r[main]\rID=5\r", "main", "ID", "2:1", "3:4"},
        {"first section of a name", "[main]\nx=1\n[main]\nID=5\n", "main", "ID", "1:1", nullptr},
        {"first key of a name, without value", "[main]\nID\nID=5\n", "main", "ID", "1:1", nullptr},
        {"empty value", "[main]\nID=\n", "main", "ID", "1:1", "2:4"},
        {"another section's key", "[a]\nID=5\n[main]\n", "main", "ID", "3:1", nullptr},
        {"no section", "[a]\nID=5\n", "main", "ID", nullptr, nullptr},
        {"only the section", "[a]\n[main]\nID=5\n", "main", nullptr, "2:1", nullptr},
        {"no closing bracket", "[main\nID=5\n", "main", "ID", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniKeyLocation where;
        IniFindKey(c.text.data(), c.text.size(), c.section, c.key, &where);
        EXPECT_EQ(where.sectionFound == 1, c.sectionAt != nullptr);
        if (where.sectionFound && c.sectionAt) {
            // Searching on for '[' skips blanks or a byte-order mark, should sectionAt lie before
            // them.
            EXPECT_EQ(Place(c.text, c.text.find('[', where.sectionAt)), c.sectionAt);
        }
        // A null valueAt covers both a missing key and a key without a value; the two are not told
        // apart here. An empty value after '=' does count as one.
        const bool hasValue = where.keyFound && where.key.hasValue;
        EXPECT_EQ(hasValue, c.valueAt != nullptr);
        // The EXPECT above does not end the case on a mismatch, so both sides are checked again
        // before a null valueAt could be compared as a string.
        if (hasValue && c.valueAt) {
            EXPECT_EQ(Place(c.text, where.key.value.begin), c.valueAt);
        }
    }
}
#endif

}  // namespace
