// Private-profile files. The reading table runs against GetPrivateProfileStringA
// itself under Wine and against the Linux reader natively, with the same
// expectations; the byte-exact writing rules are the Linux writer's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_support.h"

namespace {

using namespace std::string_literals;

// Read fills the whole buffer with this byte before the call. No file text or fallback used in
// these tests contains '#', so a stray copy of either into the guard area shows up as a changed
// byte.
const char kGuard = '#';
// Room past the stated capacity in which an overrun is noticed. A write that lands more than 16
// bytes past capacity is outside the vector and is not detected by the guard check.
const unsigned kGuardBytes = 16;

// What one call of the reader left behind, gathered so that a test can check the return value, the
// text and the buffer's edges separately.
struct ReadResult {
    unsigned returned;
    std::string text;  // out up to its terminator
    bool guardIntact;  // nothing written at or past capacity
    bool terminated;   // out[returned] is 0 (when capacity > 0)
};

// Runs one read into a buffer 16 bytes longer than the reader is told. With capacity 4 the vector
// has 20 bytes: the reader may use out[0] to out[3], and out[4] to out[19] must still hold '#'
// afterwards. Because the usable part is prefilled as well, a forgotten terminator leaves '#'
// where a 0 is expected.
ReadResult Read(const std::string& file, const char* section, const char* key, const char* fallback,
                unsigned capacity) {
    std::vector<char> out(capacity + kGuardBytes, kGuard);
    ReadResult result;
    result.returned = PlatformProfileRead(section, key, fallback, out.data(), capacity, file.c_str());
    result.guardIntact = true;
    for (unsigned i = capacity; i < capacity + kGuardBytes; ++i)
        if (out[i] != kGuard) result.guardIntact = false;
    // The order of the tests matters: returned < capacity is checked before it is used as an
    // index, so a wrong count makes the result false and causes no access outside the vector. With
    // capacity 0 there is no place for a terminator, and the flag is true.
    result.terminated = capacity == 0 || (result.returned < capacity && out[result.returned] == 0);
    // strnlen stops at capacity, so a missing terminator cannot pull guard bytes into the text. It
    // also stops at the first NUL, which makes text shorter than returned if the reader copied a
    // NUL as part of a value.
    result.text = capacity == 0 ? std::string() : std::string(out.data(), strnlen(out.data(), capacity));
    return result;
}

// Shorthand for tests that care only about the value. The fallback "(missing)" tells an absent key
// from one with an empty value. At most 255 characters come back, so longer values need Read with
// a larger capacity.
std::string Value(const std::string& file, const char* section, const char* key) {
    return Read(file, section, key, "(missing)", 256).text;
}

// GoogleTest builds a new fixture for each test, so every test has its own temporary directory and
// its file numbers start again at 1.
class ProfileTest : public ::testing::Test {
protected:
    // Every file gets a name of its own: Wine keeps recently read files cached.
    std::string NewFile(const std::string& bytes) {
        std::string file = Name();
        WriteText(file, bytes);
        return file;
    }
    // Only makes up a path and creates nothing, which is why tests also use it for a file that
    // must not exist yet. Each call moves the counter on (settings1.ini, settings2.ini and so on),
    // so a test has to keep the result to name the same file twice.
    std::string Name() { return dir_.File("settings" + std::to_string(++files_) + ".ini"); }
    TempDir dir_;
    int files_ = 0;
};

// ---- Reading ------------------------------------------------------------------

struct ReadCase {
    const char* what;
    // A std::string and not a char pointer, because some rows hold NUL bytes. Such rows need the s
    // suffix on their literal; without it the text would end at the first NUL.
    std::string bytes;
    const char* section;
    const char* key;
    // May be null; the last row of the table expects that to read as an empty fallback.
    const char* fallback;
    unsigned capacity;
    std::string expected;
    // The number of characters copied, without the terminator, and therefore at most capacity - 1
    // when capacity is above 0.
    unsigned returned;
};

// The value has six letters, so capacity 7 holds it with its terminator, while capacity 6 gives
// "abcde" and returns 5.
const std::string kLetters = "[s]\nk=abcdef\n";
// The value is eight characters with its quotes and six without. Capacity 8 gives all six letters.
// Capacity 7 would have room for them and the terminator, yet the expected result is "abcde" with
// 5 returned.
const std::string kQuoted = "[s]\nk=\"abcdef\"\n";

// Each row must hold for GetPrivateProfileStringA as well as for the Linux reader, since both run
// this table. A name starting with "..." continues the row above it. In new rows, mind that a \x
// escape takes in every hex digit after it, so a letter from a to f cannot follow one directly.
// The "?\?!" in the surrogate row is three plain characters; the backslash keeps them from forming
// a trigraph.
const ReadCase kReadCases[] = {
    {"plain value", "[s]\nk=v\n", "s", "k", "fb", 256, "v", 1},
    {"names ignore ASCII case", "[Main]\nDefaultLanguage=2\n", "MAIN", "defaultlanguage", "fb", 256, "2", 1},
    {"blanks around names and values", "  [ s\t]  \n \t k  =  v w \t\n", "s", "k", "fb", 256, "v w", 3},
    {"blanks around the names asked for", "[s]\nk=v\n", " s\t", "\tk ", "fb", 256, "v", 1},
    {"blanks inside a name count", "[s t]\nk y=v\n", "s t", "k y", "fb", 256, "v", 1},
    {"VT, FF and Ctrl-Z are blanks", "[s]\nk=\x1A a\v\f\n", "s", "k", "fb", 256, "a", 1},
    {"other control bytes are not", "[s]\nk=a\x01\x1F\x7F\n", "s", "k", "fb", 256, "a\x01\x1F\x7F", 4},

    {"double quotes go", "[s]\nk=\"v w\"\n", "s", "k", "fb", 256, "v w", 3},
    {"single quotes go", "[s]\nk='v w'\n", "s", "k", "fb", 256, "v w", 3},
    {"blanks inside quotes stay", "[s]\nk=\" v w \"\n", "s", "k", "fb", 256, " v w ", 5},
    {"only one pair of quotes goes", "[s]\nk=\"\"v\"\"\n", "s", "k", "fb", 256, "\"v\"", 3},
    {"inner quotes stay", "[s]\nk=\"v\"w\"\n", "s", "k", "fb", 256, "v\"w", 3},
    {"opening quote alone stays", "[s]\nk=\"v w\n", "s", "k", "fb", 256, "\"v w", 4},
    {"closing quote alone stays", "[s]\nk=v w\"\n", "s", "k", "fb", 256, "v w\"", 4},
    {"mixed quotes stay", "[s]\nk=\"v w'\n", "s", "k", "fb", 256, "\"v w'", 5},
    {"a lone quote stays", "[s]\nk=\"\n", "s", "k", "fb", 256, "\"", 1},
    {"empty quotes give empty", "[s]\nk=\"\"\n", "s", "k", "fb", 256, "", 0},
    {"quotes and comment stay", "[s]\nk= \"a b\" // c\n", "s", "k", "fb", 256, "\"a b\" // c", 10},

    {"empty value is no fallback", "[s]\nk=\n", "s", "k", "fb", 256, "", 0},
    {"a line without '=' reads as missing", "[s]\nk\n", "s", "k", "fb", 256, "fb", 2},
    {"... and hides a later key of its name", "[s]\nk\nk=v\n", "s", "k", "fb", 256, "fb", 2},
    {"'=' inside a value", "[s]\nk=a=b\n", "s", "k", "fb", 256, "a=b", 3},
    {"a comment is not the key", "[s]\n;k=v\n", "s", "k", "fb", 256, "fb", 2},
    {"a comment is a key of its own", "[s]\n;k=v\n", "s", ";k", "fb", 256, "v", 1},
    {"first of duplicate keys", "[s]\nk=a\nk=b\n", "s", "k", "fb", 256, "a", 1},
    {"first of duplicate sections", "[s]\nk=a\n[s]\nk=b\n", "s", "k", "fb", 256, "a", 1},
    {"only the first section of a name", "[s]\nj=a\n[s]\nk=b\n", "s", "k", "fb", 256, "fb", 2},
    {"key of another section", "[t]\nk=v\n[s]\nj=w\n", "s", "k", "fb", 256, "fb", 2},
    {"missing section", "[t]\nk=v\n", "s", "k", "fb", 256, "fb", 2},
    {"missing key", "[s]\nj=v\n", "s", "k", "fb", 256, "fb", 2},
    {"empty file", "", "s", "k", "fb", 256, "fb", 2},

    {"CRLF", "[s]\r\nk=a\r\nj=b\r\n", "s", "j", "fb", 256, "b", 1},
    {"CR alone", "[s]\rk=a\rj=b\r", "s", "j", "fb", 256, "b", 1},
    {"blank lines", "  \n\n[s]\n\n \t\n  k=a\n\n", "s", "k", "fb", 256, "a", 1},
    {"no line break at the end", "[s]\nk=a", "s", "k", "fb", 256, "a", 1},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\nk=a\n", "s", "k", "fb", 256, "a", 1},
    {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF[s]\nk=a\n", "s", "k", "fb", 256, "fb", 2},
    {"part of a mark is text", "\xEF\xBB[s]\nk=a\n", "s", "k", "fb", 256, "fb", 2},
    // After a mark the file is UTF-8; what is no UTF-8 reads as '?'.
    {"marked file, bytes that start nothing", "\xEF\xBB\xBF[s]\r\nk=a\xFF\xFEz\r\n", "s", "k", "fb", 256, "a??z", 4},
    {"marked file, a cut sequence", "\xEF\xBB\xBF[s]\r\nk=\xE2\x82x\r\n", "s", "k", "fb", 256, "?x", 2},
    {"marked file, a lone continuation byte", "\xEF\xBB\xBF[s]\r\nk=\x80\r\n", "s", "k", "fb", 256, "?", 1},
    {"marked file, an encoded surrogate", "\xEF\xBB\xBF[s]\r\nk=\xED\xA0\x80!\r\n", "s", "k", "fb", 256, "?\?!", 3},
    {"marked file, an overlong form", "\xEF\xBB\xBF[s]\r\nk=\xC0\xAF\r\n", "s", "k", "fb", 256, "??", 2},
    {"marked file, overlong in three bytes", "\xEF\xBB\xBF[s]\r\nk=\xE0\x80\xAF\r\n", "s", "k", "fb", 256, "??", 2},
    {"marked file, above U+10FFFF", "\xEF\xBB\xBF[s]\r\nk=\xF4\x90\x80\x80\r\n", "s", "k", "fb", 256, "???", 3},
    {"marked file, quotes around such bytes", "\xEF\xBB\xBF[s]\r\nk=\"\x80\x80\"\r\n", "s", "k", "fb", 256, "??", 2},
    {"marked file, cut to capacity", "\xEF\xBB\xBF[s]\r\nk=a\xFF\xFEz\r\n", "s", "k", "fb", 3, "a?", 2},
    {"marked file, a sequence cut by the file's end", "\xEF\xBB\xBF[s]\r\nk=ab\xF0\x9F", "s", "k", "fb", 256, "ab?", 3},
    {"marked file, blanks after a cut sequence", "\xEF\xBB\xBF[s]\r\nk=ab\xF0\x9F \r\n", "s", "k", "fb", 256, "ab?", 3},
    {"keys before any section", "k=a\n[s]\nj=b\n", "", "k", "fb", 256, "a", 1},
    {"... are in no named section", "k=a\n[s]\nj=b\n", "s", "k", "fb", 256, "fb", 2},
    {"'[' without ']' starts no section", "[s\nk=a\n", "", "k", "fb", 256, "a", 1},
    {"... and names none", "[s\nk=a\n", "[s", "k", "fb", 256, "fb", 2},
    {"a section name ends at the last ']'", "[s]x]\nk=a\n", "s]x", "k", "fb", 256, "a", 1},
    {"text after ']' is ignored", "[s] ; note\nk=a\n", "s", "k", "fb", 256, "a", 1},
    {"a key may start with '['", "[s]\n[t=x\n", "s", "[t", "fb", 256, "x", 1},

    {"NUL ends a value", "[s]\nk=a\0b\nj=c\n"s, "s", "k", "fb", 256, "a", 1},
    {"NUL ends no line", "[s]\nk=a\0b\nj=c\n"s, "s", "j", "fb", 256, "c", 1},
    {"NUL ends a value after trimming", "[s]\nk=v \0x\n"s, "s", "k", "fb", 256, "v ", 2},
    {"NUL ends a key name", "[s]\nk\0x=a\n"s, "s", "k", "fb", 256, "a", 1},
    {"NUL ends a key name after trimming", "[s]\nk \0=a\n"s, "s", "k", "fb", 256, "fb", 2},
    {"NUL ends a section name", "[s\0]\nk=a\n"s, "s", "k", "fb", 256, "a", 1},
    {"NUL after quotes", "[s]\nk=\"v\"\0x\n"s, "s", "k", "fb", 256, "v", 1},

    {"capacity 1", kLetters, "s", "k", "fb", 1, "", 0},
    {"capacity 2", kLetters, "s", "k", "fb", 2, "a", 1},
    {"one byte short", kLetters, "s", "k", "fb", 6, "abcde", 5},
    {"exactly enough", kLetters, "s", "k", "fb", 7, "abcdef", 6},
    {"quoted, cut", kQuoted, "s", "k", "fb", 4, "abc", 3},
    {"quoted, one byte short", kQuoted, "s", "k", "fb", 6, "abcde", 5},
    // Windows drops the last byte too when capacity equals the value's length
    // without its opening quote.
    {"quoted, capacity is length without one quote", kQuoted, "s", "k", "fb", 7, "abcde", 5},
    {"quoted, exactly enough", kQuoted, "s", "k", "fb", 8, "abcdef", 6},
    {"short quoted value, capacity 2", "[s]\nk=\"a\"\n", "s", "k", "fb", 2, "", 0},
    {"short quoted value, capacity 3", "[s]\nk=\"a\"\n", "s", "k", "fb", 3, "a", 1},
    {"empty quotes, capacity 1", "[s]\nk=\"\"\n", "s", "k", "fb", 1, "", 0},

    {"fallback cut", "[s]\n", "s", "k", "abcdef", 3, "ab", 2},
    {"fallback loses quotes", "[s]\n", "s", "k", "\"abcdef\"", 256, "abcdef", 6},
    {"fallback quoted, capacity is length without one quote", "[s]\n", "s", "k", "\"abcdef\"", 7, "abcde", 5},
    {"fallback loses trailing spaces", "[s]\n", "s", "k", "fb  ", 256, "fb", 2},
    {"fallback keeps leading spaces", "[s]\n", "s", "k", "  fb", 256, "  fb", 4},
    {"fallback keeps trailing tabs", "[s]\n", "s", "k", "fb\t", 256, "fb\t", 3},
    {"fallback of spaces keeps one", "[s]\n", "s", "k", "   ", 256, " ", 1},
    {"empty fallback", "[s]\n", "s", "k", "", 256, "", 0},
    {"null fallback", "[s]\n", "s", "k", nullptr, 256, "", 0},
};

// Alone, and within a session that parses each file once for many reads.
TEST_F(ProfileTest, ReadsLikeWindows) {
    // The first pass reads with no session open. The second keeps one session open over the whole
    // table, and since each row has a file of its own, that session has to move to another file at
    // every row without carrying over the previous parse.
    for (bool session : {false, true}) {
        if (session) PlatformProfileSessionBegin();
        for (const ReadCase& c : kReadCases) {
            SCOPED_TRACE(std::string(c.what) + (session ? ", in a session" : ""));
            // The second pass writes its files anew under fresh names, so nothing remembered from
            // the first pass can answer for it.
            std::string file = NewFile(c.bytes);
            ReadResult got = Read(file, c.section, c.key, c.fallback, c.capacity);
            EXPECT_EQ(got.returned, c.returned);
            EXPECT_EQ(got.text, c.expected);
            EXPECT_TRUE(got.terminated);
            EXPECT_TRUE(got.guardIntact);
        }
        if (session) PlatformProfileSessionEnd();
    }
}

// A session's reads follow the file when it is replaced, rewritten or removed.
TEST_F(ProfileTest, SessionReadsFollowChanges) {
    // The steps depend on each other: each read after a change expects the newest content, and an
    // answer from an earlier parse would show the preceding value.
    std::string file = NewFile("[s]\nk=1\n[t]\nk=2\n");
    PlatformProfileSessionBegin();
    EXPECT_EQ(Value(file, "s", "k"), "1");
    EXPECT_EQ(Value(file, "T", "k"), "2");
    // Changes the file through the library's own writer while the session is open. A parse kept
    // from the two reads above would still answer "1".
    ASSERT_EQ(PlatformProfileWrite("s", "k", "3", file.c_str()), 1);
    EXPECT_EQ(Value(file, "s", "k"), "3");
    WriteText(file, "[s]\nk=44\n[t]\nk=2\n");  // in place
    EXPECT_EQ(Value(file, "s", "k"), "44");
    // Reading a second file and then the first again shows that the session keeps the two apart:
    // both have a key k in a section s, with "other" in one and "44" in the other.
    std::string other = NewFile("[s]\nk=other\n");
    EXPECT_EQ(Value(other, "s", "k"), "other");
    EXPECT_EQ(Value(file, "s", "k"), "44");
    // With the file gone the fallback has to come back; "44" here would mean that the session
    // answered from what it had parsed before.
    RemoveFile(file);
    EXPECT_EQ(Value(file, "s", "k"), "(missing)");
    PlatformProfileSessionEnd();
}

// Many sections, a name repeated: the first section of a name counts.
TEST_F(ProfileTest, SessionFindsFirstSectionAmongMany) {
    // Builds sections Sec0 to Sec4999, each with a key k that holds the section's own number, so a
    // lookup that lands in the wrong section shows which one it found.
    std::string text;
    for (int k = 0; k < 5000; ++k) text += "[Sec" + std::to_string(k) + "]\nk=" + std::to_string(k) + "\n";
    // Repeats Sec7 in other letter case at the very end. If the last section of a name won, k
    // would read "late". The key j exists only in this repeat, so finding it would mean that the
    // two sections had been merged.
    text += "[sec7]\nk=late\nj=late\n";
    std::string file = NewFile(text);
    PlatformProfileSessionBegin();
    // Covers the first and the last section, the repeated one and one far into the file, all asked
    // for in upper case so that the match has to ignore case.
    for (int k : {0, 7, 4096, 4999})
        EXPECT_EQ(Value(file, ("SEC" + std::to_string(k)).c_str(), "k"), std::to_string(k));
    EXPECT_EQ(Value(file, "sec7", "j"), "(missing)");
    // The highest section is Sec4999, so this name is one past the end and must not match.
    EXPECT_EQ(Value(file, "Sec5000", "k"), "(missing)");
    PlatformProfileSessionEnd();
}

// Tries a key that exists and one that does not, because the value and the fallback must both
// respect a capacity of 0. All 16 bytes of the buffer are guard bytes then, so even a lone
// terminator at out[0] would be noticed.
TEST_F(ProfileTest, CapacityZeroWritesNothing) {
    std::string file = NewFile("[s]\nk=v\n");
    for (const char* key : {"k", "missing"}) {
        SCOPED_TRACE(key);
        ReadResult got = Read(file, "s", key, "fb", 0);
        EXPECT_EQ(got.returned, 0u);
        EXPECT_TRUE(got.guardIntact);
    }
}

TEST_F(ProfileTest, MissingOrUnreadableFileGivesFallback) {
    // The path is only made up, not written. The other two cases are a file whose directory does
    // not exist and a path that is itself a directory.
    const std::string missing = Name();
    const std::string inMissingDirectory = dir_.File("none/settings.ini");
    const std::string directory = dir_.path().string();
    for (const std::string& file : {missing, inMissingDirectory, directory}) {
        SCOPED_TRACE(file);
        // Capacity 2 leaves room for one character and the terminator, so "f" with a count of 1
        // shows that the fallback is cut to the buffer in the same way when no file could be read.
        ReadResult got = Read(file, "s", "k", "fb  ", 2);
        EXPECT_EQ(got.returned, 1u);
        EXPECT_EQ(got.text, "f");
        EXPECT_TRUE(got.guardIntact);
    }
}

TEST_F(ProfileTest, LongLinesAreCutToCapacity) {
    std::string longValue(100000, 'x');
    // The line of 70000 characters comes before the wanted key, so the reader has to get past a
    // very long line before it reaches the even longer one for k.
    std::string file = NewFile("[s]\nj=" + std::string(70000, 'y') + "\nk=" + longValue + "\n");
    ReadResult got = Read(file, "s", "k", "fb", 256);
    EXPECT_EQ(got.returned, 255u);
    EXPECT_EQ(got.text, std::string(255, 'x'));
    EXPECT_TRUE(got.guardIntact);
    // The value needs 100001 bytes with its terminator. This capacity is well above that, so
    // nothing may be cut.
    got = Read(file, "s", "k", "fb", 200001);
    EXPECT_EQ(got.returned, 100000u);
    EXPECT_EQ(got.text, longValue);
}

// Whatever the bytes, the reader stays inside the buffer and terminates it.
TEST_F(ProfileTest, ArbitraryBytesStayInBounds) {
    // Mostly characters with a meaning in the format: brackets, '=', ';', quotes, blanks, line
    // breaks, NUL and the bytes of the byte-order mark. The letters s and k come in both cases so
    // that the section and key asked for can turn up by chance. The braces add no terminator, so
    // sizeof is exactly the number of entries.
    const char alphabet[] = {'[', ']', '=', ';', '"', '\'',   ' ',    '\t',   '\r',   '\n',   '\0',
                             's', 'S', 'k', 'K', 'v', '\x1A', '\xEF', '\xBB', '\xBF', '\xFF', '\x80'};
    // A fixed seed gives the same 60 files in every run, so a failing round named by the trace can
    // be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator that relies on the defined wrap-around of uint32_t. It
    // returns the upper 16 bits, 0 to 65535, because the low bits of such a generator repeat after
    // short periods and would make poor choices under the % below.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string bytes;
        // Gives 0 to 299 bytes, so an empty file is possible too.
        size_t length = next() % 300;
        for (size_t i = 0; i < length; ++i) bytes += alphabet[next() % sizeof alphabet];
        std::string file = NewFile(bytes);
        for (unsigned capacity : {1u, 2u, 5u, 64u}) {
            ReadResult got = Read(file, "s", "k", "fallback", capacity);
            EXPECT_LT(got.returned, capacity);
            EXPECT_TRUE(got.terminated);
            EXPECT_TRUE(got.guardIntact);
            // Holds only if no NUL was copied as part of a value, since text ends at the first one
            // while returned counts everything copied.
            EXPECT_EQ(got.text.size(), got.returned);
        }
    }
}

// ---- Writing: what both platforms agree on ------------------------------------

const std::string kSettings = "; settings\n[a]\nx=1\n[s]\nk=old\nj=2\n[t]\nk=3\n";

// One write into a fresh copy of kSettings. The readBack field is what the reader makes of the
// value, not the bytes stored, so "  new  " is expected back as "new".
struct WriteCase {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
    const char* readBack;
};

// The key n appears nowhere in kSettings, and the test below takes it as the sign that a row adds
// a key. Rows that replace a value use k.
const WriteCase kWriteCases[] = {
    {"replaces a value", "s", "k", "new", "new"},
    {"names ignore case", "S", "K", "new", "new"},
    {"adds a key to its section", "s", "n", "new", "new"},
    {"adds a section", "u", "n", "new", "new"},
    {"blanks around the value do not read back", "s", "k", "  new  ", "new"},
    {"quotes do not read back", "s", "k", "\"new\"", "new"},
    {"empty value", "s", "k", "", ""},
};

TEST_F(ProfileTest, WrittenValueReadsBackOthersUnchanged) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.what);
        std::string file = NewFile(kSettings);
        ASSERT_EQ(PlatformProfileWrite(c.section, c.key, c.value, file.c_str()), 1);
        EXPECT_EQ(Value(file, c.section, c.key), c.readBack);
        EXPECT_EQ(Value(file, "a", "x"), "1");
        EXPECT_EQ(Value(file, "t", "k"), "3");
        EXPECT_EQ(Value(file, "s", "j"), "2");
        // Only when a key was added can the old k be checked, as the other rows overwrite it. The
        // second check makes sure that the new key did not end up in the section that follows.
        if (std::string(c.key) == "n") {
            EXPECT_EQ(Value(file, "s", "k"), "old");
            EXPECT_EQ(Value(file, "t", "n"), "(missing)");
        }
    }
}

// Setting a key to the value it holds leaves the file alone, bytes and time;
// the value is compared without the blanks a read drops, quotes kept.
TEST_F(ProfileTest, SettingTheHeldValueLeavesTheFileAlone) {
    struct Case {
        const char* what;
        const char* line;
        const char* value;
        // Whether the write may leave no trace. It applies to the bytes and to the time together.
        bool untouched;
    };
    // The comparison is with the raw text of the line and not with what a read returns. A stored
    // "1" in quotes reads back as 1, yet setting 1 still rewrites the line.
    const Case cases[] = {
        {"the same value", "k=1", "1", true},
        {"blanks around the stored value", "k=  1  ", "1", true},
        {"blanks before the new value", "k=1", "  1", true},
        {"names ignore case", "K=1", "1", true},
        {"an empty value", "k=", "", true},
        {"another value", "k=1", "2", false},
        {"quotes stay part of the value", "k=\"1\"", "1", false},
        {"a comment is part of the value", "k=1 // one", "1", false},
        {"a key without '='", "k", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "[s]\r\n"s + c.line + "\r\nj=2\r\n";
        std::string file = NewFile(text);
        // Sets the time 400 days back, so a rewrite gives a clearly different time even on a file
        // system with coarse time stamps.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
        // Read back and not computed, because the file system may round the time it was given; the
        // comparison below needs the value as stored.
        const auto longAgo = fs::last_write_time(file);
        // A write that finds nothing to change still reports success.
        EXPECT_EQ(PlatformProfileWrite("s", "k", c.value, file.c_str()), 1);
        EXPECT_EQ(ReadText(file) == text, c.untouched);
        EXPECT_EQ(fs::last_write_time(file) == longAgo, c.untouched);
    }
}

TEST_F(ProfileTest, WriteCreatesMissingFile) {
    std::string file = Name();
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()), 1);
    EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "1");
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "2", file.c_str()), 1);
    EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "2");
}

TEST_F(ProfileTest, WriteFailsInMissingDirectory) {
    std::string file = dir_.File("none/settings.ini");
    EXPECT_EQ(PlatformProfileWrite("main", "k", "v", file.c_str()), 0);
    // The writer must not create the missing directory on its way to failing.
    EXPECT_FALSE(fs::exists(dir_.path() / "none"));
}

#ifndef _WIN32
// ---- Writing on Linux: every other byte stays ---------------------------------

struct ExactWriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// When a key exists, everything up to and including '=' stays and the rest of its line is
// replaced: "  k = old // cmt  " becomes "  k =new". A new key goes after the last line with text
// in the first section of that name, before any blank lines that follow. Added lines use the
// file's own line break, and a last line without one gets it first, so "[s]\nk=1" with n=v added
// becomes "[s]\nk=1\nn=v\n".
const ExactWriteCase kExactWriteCases[] = {
    {"comments, indentation and blank lines stay", "; top\n\n[s]  ; c\n  k = old // cmt  \n\n  j=x\n", "s", "k", "new",
     "; top\n\n[s]  ; c\n  k =new\n\n  j=x\n"},
    {"the whole rest of the line goes", "[main]\nDefaultLanguage= 1 // again \t\n", "main", "DefaultLanguage", "0",
     "[main]\nDefaultLanguage=0\n"},
    {"CRLF stays", "[s]\r\nk=old\r\nj=x\r\n", "s", "k", "new", "[s]\r\nk=new\r\nj=x\r\n"},
    {"CR stays", "[s]\rk=old\rj=x\r", "s", "k", "new", "[s]\rk=new\rj=x\r"},
    {"no line break at the end", "[s]\nk=old", "s", "k", "new", "[s]\nk=new"},
    {"file's spelling of names stays", "[Main]\nDefaultLanguage=0\n", "main", "defaultlanguage", "2",
     "[Main]\nDefaultLanguage=2\n"},
    {"quotes and NULs of the old value go", "[s]\nk=\"a\0b\"\nj=1\n"s, "s", "k", "v", "[s]\nk=v\nj=1\n"},
    {"empty value", "[s]\nk=\n", "s", "k", "v", "[s]\nk=v\n"},
    {"empty value with blanks", "[s]\nk =  \n", "s", "k", "v", "[s]\nk =v\n"},
    {"key without '='", "[s]\n  k  \n", "s", "k", "v", "[s]\n  k=v\n"},
    {"first of duplicates", "[s]\nk=1\nk=2\n[s]\nk=3\n", "s", "k", "v", "[s]\nk=v\nk=2\n[s]\nk=3\n"},
    {"byte-order mark stays", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "v", "\xEF\xBB\xBF[s]\nk=v\n"},

    {"new key after the section's last line", "[s]\nk=1\n\n[t]\na=b\n", "s", "n", "v", "[s]\nk=1\nn=v\n\n[t]\na=b\n"},
    {"new key in CRLF file", "[s]\r\nk=1\r\n\r\n[t]\r\n", "s", "n", "v", "[s]\r\nk=1\r\nn=v\r\n\r\n[t]\r\n"},
    {"new key in the last section", "[s]\nk=1\n[t]\na=b\n", "t", "n", "v", "[s]\nk=1\n[t]\na=b\nn=v\n"},
    {"new key after a last line without break", "[s]\nk=1", "s", "n", "v", "[s]\nk=1\nn=v\n"},
    {"new key in an empty section", "[s]\n\n[t]\n", "s", "n", "v", "[s]\nn=v\n\n[t]\n"},
    {"new key only in the first section of a name", "[s]\nk=1\n[s]\nj=2\n", "s", "j", "v", "[s]\nk=1\nj=v\n[s]\nj=2\n"},
    {"a comment is not the key", "[s]\n;k=1\n", "s", "k", "v", "[s]\n;k=1\nk=v\n"},
    {"new section at the end", "[s]\nk=1\n", "x", "n", "v", "[s]\nk=1\n[x]\nn=v\n"},
    {"new section after a last line without break", "[s]\nk=1", "x", "n", "v", "[s]\nk=1\n[x]\nn=v\n"},
    {"new section in CRLF file", "[s]\r\nk=1\r\n", "x", "n", "v", "[s]\r\nk=1\r\n[x]\r\nn=v\r\n"},
    {"new section written without the blanks around names", "[s]\n", " x\t", " n ", "v", "[s]\n[x]\nn=v\n"},
    {"empty file", "", "x", "n", "v", "[x]\nn=v\n"},
    {"file of a byte-order mark", "\xEF\xBB\xBF", "x", "n", "v", "\xEF\xBB\xBF[x]\nn=v\n"},
};

// The order of a directory_iterator is unspecified. That does not matter to the callers here,
// which expect exactly one name; a comparison with several names would need sorting first.
std::vector<std::string> Listing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(ProfileTest, WriteKeepsEveryOtherByte) {
    for (const ExactWriteCase& c : kExactWriteCases) {
        SCOPED_TRACE(c.what);
        // A directory per row and not the fixture's, so that the listing below can demand exactly
        // one entry.
        TempDir dir;
        std::string file = dir.File("settings.ini");
        WriteText(file, c.before);
        ASSERT_EQ(PlatformProfileWrite(c.section, c.key, c.value, file.c_str()), 1);
        EXPECT_EQ(ReadText(file), c.after);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});  // no temporary left
    }
}

TEST_F(ProfileTest, WriteCreatesFileWithLineFeeds) {
    std::string file = Name();
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()), 1);
    // There is no existing text to take a line break from, so a new file gets plain line feeds,
    // including one at its end.
    EXPECT_EQ(ReadText(file), "[main]\nDefaultLanguage=1\n");
}

// The pointers may be null, as the last rows of the table check a missing section, key and value.
struct RefusedWrite {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
};

// Windows writes these as they come; here they are refused, so that no value
// or name can start a line of its own.
const RefusedWrite kRefusedWrites[] = {
    {"LF in the value", "s", "k", "a\n[x]"},
    {"CR in the value", "s", "k", "a\rj=1"},
    {"CRLF in the value", "s", "k", "a\r\n"},
    {"line break in the key", "s", "k\nj", "v"},
    {"line break in the section", "s]\n[t", "k", "v"},
    {"'=' in the key", "s", "j=1", "v"},
    {"key that starts a section", "s", " [t]", "v"},
    {"empty section", " ", "k", "v"},
    {"empty key", "s", "\t", "v"},
    {"null section", nullptr, "k", "v"},
    {"null key", "s", nullptr, "v"},
    {"null value", "s", "k", nullptr},
};

TEST_F(ProfileTest, RefusedWritesLeaveFileAlone) {
    const std::string before = "[s]\nk=old\n";
    for (const RefusedWrite& c : kRefusedWrites) {
        SCOPED_TRACE(c.what);
        std::string file = NewFile(before);
        EXPECT_EQ(PlatformProfileWrite(c.section, c.key, c.value, file.c_str()), 0);
        EXPECT_EQ(ReadText(file), before);
    }
    EXPECT_EQ(PlatformProfileWrite("s", "k", "v", nullptr), 0);
    EXPECT_EQ(PlatformProfileWrite("s", "k", "v", ""), 0);
}

TEST_F(ProfileTest, NullNamesOrFileReadAsMissing) {
    std::string file = NewFile("[s]\nk=v\n");
    char out[16];
    // The count of 2 is the length of "fb": a null section, key or file leads to the fallback and
    // not to an error value.
    EXPECT_EQ(PlatformProfileRead(nullptr, "k", "fb", out, sizeof out, file.c_str()), 2u);
    EXPECT_STREQ(out, "fb");
    EXPECT_EQ(PlatformProfileRead("s", nullptr, "fb", out, sizeof out, file.c_str()), 2u);
    EXPECT_STREQ(out, "fb");
    EXPECT_EQ(PlatformProfileRead("s", "k", "fb", out, sizeof out, nullptr), 2u);
    EXPECT_STREQ(out, "fb");
    // With a null buffer nothing can be stored, so the count is 0 in spite of the fallback and the
    // capacity given.
    EXPECT_EQ(PlatformProfileRead("s", "k", "fb", nullptr, sizeof out, file.c_str()), 0u);
}

// Bytes outside ASCII pass through untouched and are not case-folded.
TEST_F(ProfileTest, NonAsciiBytesAreTakenAsTheyAre) {
    std::string file = NewFile("[s]\nk=\xC3\xA0\nK\xC9=1\n[\xC3\xA9]\nk=2\n");
    EXPECT_EQ(Value(file, "s", "k"), "\xC3\xA0");  // 0xA0 is no blank
    // The file's key ends in 0xC9 and the one asked for in 0xE9. In code page 1252 these are the
    // upper and lower case of one letter, so folding by that code page would wrongly find the key.
    EXPECT_EQ(Value(file, "s", "k\xE9"), "(missing)");
    EXPECT_EQ(Value(file, "\xC3\xA9", "k"), "2");
    ASSERT_EQ(PlatformProfileWrite("s", "k", "\xC3\xBC", file.c_str()), 1);
    EXPECT_EQ(ReadText(file), "[s]\nk=\xC3\xBC\nK\xC9=1\n[\xC3\xA9]\nk=2\n");
}

// ---- Writing on Linux: files and permissions ----------------------------------

mode_t ModeOf(const std::string& file) {
    struct stat status;
    return stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST_F(ProfileTest, WriteKeepsPermissionBits) {
    std::string file = NewFile("[s]\nk=1\n");
    // Differs from the 0644 that a new file gets under the common umask 022, so replacing the file
    // without carrying its mode over would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(PlatformProfileWrite("s", "k", "2", file.c_str()), 1);
    EXPECT_EQ(ModeOf(file), mode_t(0640));
    EXPECT_EQ(Value(file, "s", "k"), "2");
}

TEST_F(ProfileTest, NewFileFollowsUmask) {
    // With this mask a file requested with 0666 ends up as 0640. The mask belongs to the whole
    // process, so it is put back right after the write, before an assertion can leave the test.
    mode_t previous = umask(027);
    std::string file = Name();
    int written = PlatformProfileWrite("s", "k", "1", file.c_str());
    umask(previous);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(ModeOf(file), mode_t(0640));
}

// Read-only means no write permission bit at all; that holds for root too,
// so these run under any user.
TEST_F(ProfileTest, ReadOnlyFileIsNotWritten) {
    const std::string before = "[s]\nk=1\n";
    std::string file = NewFile(before);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(PlatformProfileWrite("s", "k", "2", file.c_str()), 0);
    // The line above replaces a value and this one adds a key; both ways of changing the file have
    // to be refused.
    EXPECT_EQ(PlatformProfileWrite("s", "n", "2", file.c_str()), 0);
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(ModeOf(file), mode_t(0444));
}

// No temporary file can be made there: an existing file is rewritten in
// place, a new one is not made.
TEST_F(ProfileTest, ReadOnlyDirectoryGetsNoNewFile) {
    const std::string before = "[s]\nk=1\n";
    fs::path sub = dir_.path() / "locked";
    fs::create_directory(sub);
    std::string existing = (sub / "settings.ini").string();
    std::string missing = (sub / "new.ini").string();
    WriteText(existing, before);
    // Without write permission on the directory no entry can be added or renamed in it, while the
    // file inside keeps its own write permission and can still be opened for writing.
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    EXPECT_EQ(PlatformProfileWrite("s", "k", "2", existing.c_str()), 1);
    EXPECT_EQ(PlatformProfileWrite("s", "k", "2", missing.c_str()), 0);
    // Permission is given back before the checks, so that the temporary directory can be cleared
    // afterwards whatever they find.
    chmod(sub.c_str(), 0755);
    EXPECT_EQ(ReadText(existing), "[s]\nk=2\n");
    EXPECT_EQ(Listing(sub), std::vector<std::string>{"settings.ini"});
}

// Only the user's own write bit missing: refused for an ordinary user, while
// root may write (as it may write any file it can open).
TEST_F(ProfileTest, FileWithoutOwnerWriteBit) {
    std::string file = NewFile("[s]\nk=1\n");
    // The group's write bit is still set, so this file does not count as read-only in the sense of
    // the test above. The result then depends on whether the user may open it for writing.
    ASSERT_EQ(chmod(file.c_str(), 0464), 0);
    int written = PlatformProfileWrite("s", "k", "2", file.c_str());
    if (geteuid() == 0) {
        EXPECT_EQ(written, 1);
        EXPECT_EQ(Value(file, "s", "k"), "2");
    } else {
        EXPECT_EQ(written, 0);
        EXPECT_EQ(Value(file, "s", "k"), "1");
    }
}

TEST_F(ProfileTest, WriteThroughSymbolicLinkKeepsLink) {
    std::string target = NewFile("[s]\nk=1\n");
    std::string link = dir_.File("link.ini");
    fs::create_symlink(target, link);
    ASSERT_EQ(PlatformProfileWrite("s", "k", "2", link.c_str()), 1);
    // Renaming a new file onto the link's path would replace the link with a regular file and
    // leave the target at k=1. This check and the next one rule out both.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), "[s]\nk=2\n");
}

TEST_F(ProfileTest, OnlyRegularFilesAreWritten) {
    EXPECT_EQ(PlatformProfileWrite("s", "k", "v", dir_.path().c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir_.path()));
    // The device accepts any bytes written to it, so the 0 has to come from a refusal and not from
    // a failing write.
    EXPECT_EQ(PlatformProfileWrite("s", "k", "v", "/dev/null"), 0);
}

// A write that runs out of space (here: over the file-size limit) fails and
// leaves the old file whole, with no temporary beside it.
TEST_F(ProfileTest, FailedWriteLeavesOriginal) {
    TempDir dir;
    std::string file = dir.File("settings.ini");
    // 1011 bytes in all, well under the limit of 4096 used below, so the old text itself would
    // fit.
    const std::string before = "[s]\nk=1\nj=" + std::string(1000, 'x') + "\n";
    WriteText(file, before);
    // Twice the limit on its own. With it in place of the 1, the new text would have 9202 bytes,
    // so the write has to break off partway.
    std::string value(8192, 'v');

    int written = WithFileSizeLimit(4096, [&] { return PlatformProfileWrite("s", "k", value.c_str(), file.c_str()); });

    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});
}
#endif

}  // namespace
