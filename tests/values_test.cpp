// Cleaning and parsing of settings values: one table for all five operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "values.h"

namespace {

// Runs value-cleaning and parsing functions over a table of expected results, then repeats some of
// them with temporary-block allocation made to fail. Small builder functions turn each expectation
// into a Row, and the Table test switches on its Op to choose the call and the field to compare.
// The tests share the platform layer's allocation counter, which shows leaked blocks, and its
// armed failure, which stays pending until an allocation consumes it or it is disarmed.
enum class Op { Parse, Normalize, Cut, Compare, Find };

struct Row {
    Op op;
    std::string input;
    std::string operand;  // Compare: the second text; Find: the pattern
    std::string text;     // Normalize, Cut: the result
    int64_t number;       // Parse: the value as a signed 32-bit field reads it;
                          // Compare: the sign; Find: the offset, -1 for none
};

// The builders fill Row by position, so a change in the order of its fields must be made in all
// five. Fields an operation does not use stay empty or 0.
Row Parse(const std::string& input, int64_t value) { return {Op::Parse, input, "", "", value}; }
Row Normalize(const std::string& input, const std::string& result) { return {Op::Normalize, input, "", result, 0}; }
Row Cut(const std::string& input, const std::string& result) { return {Op::Cut, input, "", result, 0}; }
Row Compare(const std::string& a, const std::string& b, int sign) { return {Op::Compare, a, b, "", sign}; }
Row Find(const std::string& value, const std::string& pattern, int64_t at) {
    return {Op::Find, value, pattern, "", at};
}

// A prefix counts wherever it stands once the comment is cut: "12 0x1F" gives 31 and "100x5" gives
// 5, but "7 // 0x10" gives 7. Numbers wrap at 32 bits, so 0x123456789 keeps 0x23456789.
const std::vector<Row> kValues = {
    // Hexadecimal after exactly one kind of prefix.
    Parse("0x1F", 31),
    Parse("0X1f", 31),
    Parse("0x1f // comment", 31),
    Parse("  0x1F // comment ", 31),
    Parse("0xaBcD", 0xABCD),
    Parse("\"0x1F\"", 31),
    Parse("0x", 0),
    Parse("0x // comment", 0),
    Parse("0x1F 2", 0),
    Parse("0x-1", 0),
    Parse("0x0x1", 0),
    Parse("0x10 and 0X10", 0),
    Parse("0X10x5", 0),
    Parse("12 0x1F", 31),
    Parse("-0x10", 16),
    Parse("100x5", 5),
    Parse("0xFFFFFFFF", -1),
    Parse("0x123456789", 0x23456789),
    Parse("7 // 0x10", 7),
    // Decimal: leading white space, one sign, the leading digits, wrapping.
    Parse("-12", -12),
    Parse("+7", 7),
    Parse("- 12", 0),
    Parse("+-3", 0),
    Parse("42abc", 42),
    Parse("1 2", 1),
    Parse("abc", 0),
    Parse("\f12", 12),
    Parse("\t 42", 42),
    Parse("4294967295", -1),
    Parse("2147483648", INT32_MIN),
    Parse("4294967297", 1),
    Parse("-2147483649", INT32_MAX),
    Parse("", 0),
    Parse("   ", 0),
    Parse("// only a comment", 0),

    Normalize("  ab   cd ", "ab cd"),
    Normalize("a\tb", "a b"),
    Normalize("\"English\"", "English"),
    Normalize("De\"ut", "De ut"),
    Normalize("a \t\" b", "a b"),
    Normalize(" ", ""),
    Normalize("\t\"  \"", ""),
    Normalize("x", "x"),
    Normalize("", ""),
    Normalize("a\nb\r", "a\nb\r"),

    Cut("Deutsch // German", "Deutsch"),
    Cut("a//b//c", "a"),
    Cut("a/b // c", "a/b"),
    Cut("a ///b", "a"),
    Cut("//", ""),
    Cut("/", "/"),
    Cut("/ /", "/ /"),
    Cut("  x\t ", "x"),

    Compare("ERROR", "ERROR", 0),
    Compare("ERROR", "error", -1),
    Compare("error", "ERROR", 1),
    Compare("ERROR", "ERROR ", -1),
    Compare("ERRO", "ERROR", -1),
    Compare("", "", 0),

    Find("a//b", "//", 1),
    Find("aab", "ab", 1),
    Find("abc", "abc", 0),
    Find("abc", "abcd", -1),
    Find("ab", "b", 1),
    Find("", "x", -1),
    Find("0x0X", "0X", 2),
};

// Reduces a comparison result to -1, 0 or 1, so the table relies on its sign and not on its size.
int Sign(int value) { return (value > 0) - (value < 0); }

class ValuesTest : public ::testing::Test {
protected:
    // Disarms a failure that a test left pending, which would otherwise hit an allocation in a
    // later test.
    void TearDown() override { PlatformTestFailAllocation(0); }
};

TEST_F(ValuesTest, Table) {
    // One baseline serves all rows, so a block leaked by one row fails the later rows as well;
    // look at the first failure.
    long blocks = PlatformTestBlocksAllocated();
    for (const Row& row : kValues) {
        SCOPED_TRACE("input '" + row.input + "' operand '" + row.operand + "'");
        // NormalizeBlanks and CutComment edit in place, so each row works on a writable copy with
        // its own terminating NUL.
        std::vector<char> value(row.input.begin(), row.input.end());
        value.push_back(0);
        switch (row.op) {
            case Op::Parse:
                // The cast wraps modulo 2^32: an expected -1 becomes 4294967295.
                EXPECT_EQ(ParseNumber(value.data()), static_cast<uint32_t>(row.number));
                EXPECT_EQ(std::string(value.data()), row.input) << "the argument is not changed";
                break;
            case Op::Normalize:
                NormalizeBlanks(value.data());
                EXPECT_EQ(std::string(value.data()), row.text);
                NormalizeBlanks(value.data());
                EXPECT_EQ(std::string(value.data()), row.text) << "a second application changes nothing";
                break;
            case Op::Cut:
                CutComment(value.data());
                EXPECT_EQ(std::string(value.data()), row.text);
                break;
            case Op::Compare: EXPECT_EQ(Sign(CompareText(row.input.c_str(), row.operand.c_str())), row.number); break;
            case Op::Find: {
                const char* found = FindText(value.data(), row.operand.c_str());
                // The null check comes before the subtraction, so a missing pattern compares as
                // -1.
                EXPECT_EQ(found ? found - value.data() : -1, row.number);
                break;
            }
        }
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks) << "temporary blocks are released";
    }
}

// Null and the empty text are left as they are, without a temporary block.
TEST_F(ValuesTest, NormalizeBlanksLeavesNullAndEmptyAlone) {
    const long blocks = PlatformTestBlocksAllocated();
    // The armed failure serves as a probe: if it is still pending after both calls, neither tried
    // to allocate. It must be read before it is disarmed below.
    PlatformTestFailAllocation(1);
    NormalizeBlanks(nullptr);
    // The 'x' behind the terminator would reveal a write past the end of the empty text.
    char empty[2] = {0, 'x'};
    NormalizeBlanks(empty);
    EXPECT_TRUE(PlatformTestFailurePending());
    PlatformTestFailAllocation(0);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 'x');
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
}

// Without memory for the temporary block the text stays as it was (apart from
// the cut itself) and no number is parsed.
TEST_F(ValuesTest, NoMemoryLeavesTextsAndGivesZero) {
    long blocks = PlatformTestBlocksAllocated();

    char spaced[] = "  a\t\tb ";
    PlatformTestFailAllocation(1);
    NormalizeBlanks(spaced);
    // A consumed failure proves that the call did reach its allocation, so the unchanged text
    // comes from the failure path.
    EXPECT_FALSE(PlatformTestFailurePending());
    EXPECT_STREQ(spaced, "  a\t\tb ");

    char commented[] = "  a // b";
    // Each failure is used up by one allocation, so it is armed again before each call.
    PlatformTestFailAllocation(1);
    CutComment(commented);
    EXPECT_FALSE(PlatformTestFailurePending());
    // The cut at "//" needs no memory and still happens; only the trimming is lost, leaving "  a "
    // instead of "a".
    EXPECT_STREQ(commented, "  a ");

    PlatformTestFailAllocation(1);
    // Even plain digits need the temporary block, and the resulting 0 looks the same as a parsed
    // zero.
    EXPECT_EQ(ParseNumber("42"), 0u);
    EXPECT_FALSE(PlatformTestFailurePending());

    EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
}

}  // namespace
