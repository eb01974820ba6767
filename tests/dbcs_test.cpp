// Settings values in a double-byte ANSI code page (Shift-JIS, 932): searches
// never start at a trail byte, comparisons take lead and trail byte as one
// unit. Runs with the system's code page; the Windows suite runs it a second
// time with LC_ALL=ja_JP.UTF-8, which gives Wine code page 932.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "values.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN  // no dialog names: FindText is ours
#include <windows.h>
#endif

namespace {

// Whether this run must have code page 932.
bool ShiftJisRun() {
#ifdef _WIN32
    const char* locale = std::getenv("LC_ALL");
    return locale && std::strncmp(locale, "ja_JP", 5) == 0;
#else
    return false;  // the Linux ANSI code page is UTF-8: no lead bytes
#endif
}

bool ShiftJisLead(unsigned byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

class DbcsTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        if (ShiftJisRun()) {
            ASSERT_EQ(GetACP(), 932u) << "LC_ALL=ja_JP.UTF-8 did not give the ANSI code page 932; "
                                         "is the locale generated (scripts/install-deps.sh)?";
        }
#endif
        dbcs = ShiftJisRun();
    }
    bool dbcs = false;
};

TEST_F(DbcsTest, LeadBytesOfThisCodePage) {
    for (unsigned byte = 0; byte < 256; ++byte)
        EXPECT_EQ(PlatformIsLeadByte(static_cast<unsigned char>(byte)), dbcs && ShiftJisLead(byte) ? 1 : 0) << byte;
}

enum class Op { Find, Compare, Cut, Normalize, Parse };

struct Row {
    Op op;
    const char* input;
    const char* operand;  // Find: pattern; Compare: second text
    // Find: offset or -1; Compare: sign; Parse: value.
    long singleByte;
    long doubleByte;
    // Cut, Normalize: the result text.
    const char* singleText;
    const char* doubleText;
};

const std::vector<Row> kRows = {
    // A character whose trail byte is '/' followed by '/': no comment marker.
    {Op::Find, "\x81//", "//", 1, -1, nullptr, nullptr},
    {Op::Find, "\x81// //", "//", 1, 4, nullptr, nullptr},
    // U+8868 is 0x95 0x5C: its trail byte is a backslash.
    {Op::Find, "\x95\\", "\\", 1, -1, nullptr, nullptr},
    {Op::Find, "a\x95\\\\", "\\", 2, 3, nullptr, nullptr},
    {Op::Cut, "\x81//x", nullptr, 0, 0, "\x81", "\x81//x"},
    {Op::Cut, "\x95\\ // c", nullptr, 0, 0, "\x95\\", "\x95\\"},
    {Op::Parse,
     "\x81"
     "0x1F",
     nullptr, 31, 0, nullptr, nullptr},
    {Op::Parse, "\x95\\ 0x10 // \x81/", nullptr, 16, 16, nullptr, nullptr},
    // A lead byte just before the terminator ends the text.
    {Op::Compare, "ERROR\x81", "ERROR", 1, 0, nullptr, nullptr},
    {Op::Compare, "\x81", "", 1, 0, nullptr, nullptr},
    {Op::Compare, "\xE9", "a", 1, -1, nullptr, nullptr},
    // One double-byte unit against a single byte above its lead byte.
    {Op::Compare, "\xA0x", "\x9F\x40", 1, -1, nullptr, nullptr},
    {Op::Compare, "\x88\x9F", "\x88\xA0", -1, -1, nullptr, nullptr},
    {Op::Compare, "\x88\x9F", "\x88\x9F", 0, 0, nullptr, nullptr},
    // Blanks are found byte by byte, also where a trail byte could be.
    {Op::Normalize, "\x81\" a", nullptr, 0, 0, "\x81 a", "\x81 a"},
};

long Sign(int value) { return (value > 0) - (value < 0); }

TEST_F(DbcsTest, Table) {
    for (const Row& row : kRows) {
        std::vector<char> value(row.input, row.input + std::strlen(row.input) + 1);
        SCOPED_TRACE(testing::PrintToString(std::string(row.input)));
        long expected = dbcs ? row.doubleByte : row.singleByte;
        const char* expectedText = dbcs ? row.doubleText : row.singleText;
        switch (row.op) {
            case Op::Find: {
                const char* found = FindText(value.data(), row.operand);
                EXPECT_EQ(found ? found - value.data() : -1, expected);
                break;
            }
            case Op::Compare:
                EXPECT_EQ(Sign(CompareText(row.input, row.operand)), expected);
                EXPECT_EQ(Sign(CompareText(row.operand, row.input)), -expected);
                break;
            case Op::Parse: EXPECT_EQ(static_cast<long>(ParseNumber(row.input)), expected); break;
            case Op::Cut:
                CutComment(value.data());
                EXPECT_STREQ(value.data(), expectedText);
                break;
            case Op::Normalize:
                NormalizeBlanks(value.data());
                EXPECT_STREQ(value.data(), expectedText);
                break;
        }
    }
}

}  // namespace
