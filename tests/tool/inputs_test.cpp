// What the zltlang program does with its inputs and outputs: an output that
// is an input, standard input and output, tables in UTF-16, and a standard
// output that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"
#include "text.h"
#include "tool_run.h"

namespace {

// Every test starts from the same files: a table, the image compiled from it, the German PO file
// exported from that image, and two further names for these files. The Deutsch cell of id 1 is
// left empty on purpose: later expectations rely on it being untranslated and showing the English
// text.
class InputsTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        Write("t.tsv", "id\tname\tEnglish\tDeutsch\n1\tIDS_ONE\tOne\t\n2\tIDS_TWO\tTwo\tZwei\n");
        // The order matters: export-po reads the image that compile writes. A fatal failure here
        // makes gtest skip the test body, so no test runs on half a set of files.
        ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
        ASSERT_EQ(Run({"export-po", "t.mlg", "--lang", "1", "-o", "t.po"}).status, 0);
        ASSERT_EQ(link(File("t.tsv").c_str(), File("hard.tsv").c_str()), 0);
        // The link target is relative, so it resolves in the directory that holds the link, not in
        // the test's working directory.
        ASSERT_EQ(symlink("t.mlg", File("soft.mlg").c_str()), 0);
    }
};

TEST_F(InputsTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    // The last argument of each case is the output, because the loop builds the expected message
    // from args.back(). The inputs are reached by the same name, another spelling, a hard link and
    // a symbolic link, so comparing path strings would not be enough.
    const std::vector<std::vector<std::string>> cases = {
        {"compile", "t.tsv", "-o", "t.tsv"},
        {"compile", "t.tsv", "-o", "./t.tsv"},
        {"compile", "t.tsv", "-o", "hard.tsv"},
        {"dump", "t.mlg", "-o", "t.mlg"},
        {"dump", "t.mlg", "-o", "soft.mlg"},
        {"export-po", "t.mlg", "--lang", "1", "-o", "t.mlg"},
        {"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "hard.tsv"},
        {"export-po", "t.mlg", "--lang", "1", "--previous", "t.po", "-o", "t.po"},
        {"export-pot", "t.mlg", "--table", "t.tsv", "-o", "t.tsv"},
        {"header", "t.tsv", "-o", "t.tsv"},
        {"import-po", "t.po", "--lang", "1", "--into", "t.po"},
    };
    const std::string table = ReadText(File("t.tsv"));
    const std::string image = ReadText(File("t.mlg"));
    const std::string po = ReadText(File("t.po"));
    // Compared after every refused run as well, since unchanged contents alone would not show a
    // new file left behind.
    const std::vector<std::string> listing = Listing();
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(args.back() + ": this is the input "), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(File("t.tsv")), table);
        EXPECT_EQ(ReadText(File("t.mlg")), image);
        EXPECT_EQ(ReadText(File("t.po")), po);
        EXPECT_EQ(Listing(), listing);
    }
}

TEST_F(InputsTest, DashIsStandardInputAndOutput) {
    const std::string image = ReadText(File("t.mlg"));
    struct Case {
        std::vector<std::string> args;
        std::string input;  // file given as standard input
        std::string out;
    };
    // The image expected on standard output is the one SetUp compiled into a file, so both routes
    // must give the same bytes. In the dump, Lang001 of id 1 is "One", the base text standing in
    // for the empty cell. The header names its source as "-".
    const std::vector<Case> cases = {
        {{"compile", "-", "-o", "-"}, "t.tsv", image},
        {{"compile", "t.tsv", "-o", "-"}, "", image},
        {{"dump", "-"}, "t.mlg", "id\tLang000\tLang001\n1\tOne\tOne\n2\tTwo\tZwei\n"},
        {{"dump", "t.mlg", "-o", "-"}, "", "id\tLang000\tLang001\n1\tOne\tOne\n2\tTwo\tZwei\n"},
        {{"header", "-", "-o", "-", "--guard", "IDS"},
         "t.tsv",
         "/* The string ids of -, written by zltlang header; each with its text in language 0. */\n"
         "#ifndef IDS\n#define IDS\n\n#define IDS_ONE 1 /* One */\n#define IDS_TWO 2 /* Two */\n\n#endif\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Result r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    Result r = Run({"export-po", "-", "--lang", "1", "-o", "-"}, "t.mlg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("msgctxt \"2\"\nmsgid \"Two\"\nmsgstr \"Zwei\"\n"), std::string::npos) << r.out;
    // Id 2 has "Zwei" and id 1 has an empty cell, hence 1 translated and 1 untranslated. The
    // counts go to standard error because standard output carries the PO text here.
    EXPECT_EQ(r.err, "-: 1 translated, 0 fuzzy, 1 untranslated\n") << "the summary keeps out of the PO text";

    // Only --previous reads standard input here, so this is accepted; the last run below gives "-"
    // to two inputs and fails.
    r = Run({"export-po", "t.mlg", "--lang", "1", "--previous", "-", "-o", "-"}, "t.po");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"import-po", "-", "--lang", "1", "--into", "-"}, "t.po");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--into names the table to rewrite in place"), std::string::npos) << r.err;
    r = Run({"get", "--ini", "-", "--mlg", "t.mlg", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("needs them by name"), std::string::npos) << r.err;
    r = Run({"export-po", "-", "--lang", "1", "--previous", "-", "-o", "x.po"}, "t.mlg");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard input can be read only once"), std::string::npos) << r.err;
}

// Encodes UTF-8 text as UTF-16 with a byte-order mark in the chosen byte order. It uses
// EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string Utf16(const std::string& utf8, bool little) {
    std::u16string units;
    EXPECT_TRUE(text::Utf8ToUtf16(utf8, units));
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : units) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        // The braces build a string of exactly two chars, so a zero byte is kept: "i" becomes 69
        // 00 in little-endian order and 00 69 in big-endian.
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

TEST_F(InputsTest, TablesInUtf16AreReadAndRewrittenInUtf16) {
    // The emoji lies outside the 16-bit range and needs a surrogate pair, and the CRLF line ends
    // must survive the rewrite.
    const std::string table = "id\tEnglish\tDeutsch\r\n1\tOne\t\r\n2\tΤwo 😀\tZwei\r\n";
    Write("u8.tsv", table);
    ASSERT_EQ(Run({"compile", "u8.tsv", "-o", "u8.mlg"}).status, 0);
    const std::string image = ReadText(File("u8.mlg"));
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "UTF-16LE" : "UTF-16BE");
        Write("u16.tsv", Utf16(table, little));
        Result r = Run({"compile", "u16.tsv", "-o", "u16.mlg"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadText(File("u16.mlg")), image);

        // import-po changes the cells and keeps the encoding.
        ASSERT_EQ(Run({"export-po", "u16.mlg", "--lang", "1", "-o", "de.po"}).status, 0);
        std::string po = ReadText(File("de.po"));
        // The search starts at the entry of id 1, so an empty msgstr in the PO header is not hit;
        // 9 is the length of msgstr "".
        po.replace(po.find("msgstr \"\"", po.find("msgctxt \"1\"")), 9, "msgstr \"Eins\"");
        Write("de.po", po);
        r = Run({"import-po", "de.po", "--lang", "1", "--into", "u16.tsv"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Besides the new cell, the import adds a source column holding the language number and
        // the base text, such as "1:One". Row 2 gets one too, though its translation is unchanged.
        EXPECT_EQ(ReadText(File("u16.tsv")),
                  Utf16("id\tEnglish\tDeutsch\tsource\r\n1\tOne\tEins\t1:One\r\n2\tΤwo 😀\tZwei\t1:Τwo 😀\r\n", little));
    }
    struct Case {
        std::string bytes;
        const char* says;
    };
    // The lengths are given because a zero byte would end a plain C string. Offsets count from the
    // start of the file, mark included: two bytes of mark and two characters put the fault at 6.
    // FF FE 00 00 also begins like a UTF-16LE mark, so UTF-32 has to be told apart first.
    const std::vector<Case> cases = {
        {std::string("\xFF\xFE\0\0i\0\0\0", 8), "bad.tsv: the table is in UTF-32; save it as UTF-8"},
        {std::string("i\0d\0\t\0A\0", 8), "bad.tsv: the table looks like UTF-16 without a byte-order mark"},
        {std::string("\xFF\xFEi\0d\0\x00", 7), "bad.tsv: offset 6 (0x6): the UTF-16 table ends in half a character"},
        {std::string("\xFF\xFEi\0d\0\x00\xD8", 8), "bad.tsv: offset 6 (0x6): an unpaired surrogate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Write("bad.tsv", c.bytes);
        const Result r = Run({"compile", "bad.tsv", "-o", "bad.mlg"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(File("bad.mlg")));
    }
}

TEST_F(InputsTest, AStandardOutputThatCannotBeWrittenIsAnError) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    Write("s.ini", SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}}));
    // /dev/full fails each write with "no space left". import-po is listed although its table goes
    // to a file, as it also reports on standard output; it comes last because it names t.tsv,
    // which earlier cases read, as its target.
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"compile", "--help"},
        {"compile", "t.tsv", "-o", "-"},
        {"dump", "t.mlg"},
        {"check", "t.mlg"},
        {"get", "--ini", "s.ini", "--mlg", "t.mlg", "1", "2"},
        {"export-po", "t.mlg", "--lang", "1", "-o", "-"},
        {"export-pot", "t.mlg", "-o", "-"},
        {"header", "t.tsv", "-o", "-"},
        {"import-po", "t.po", "--lang", "1", "--into", "t.tsv"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const Result r = Run(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zltlang: cannot write to standard output: No space left on device"), std::string::npos)
            << r.err;
    }
}

}  // namespace
