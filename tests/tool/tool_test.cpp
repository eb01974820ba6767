// The zltlang tool, run as a program: compile, dump, check, get, export-po
// and import-po on files of our own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "catalogue.h"
#include "shipped_library.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

// Ids 0 and 65535, hexadecimal ids, every escape, surrogate pairs written
// as UTF-8 and as escapes, unpaired surrogates, control characters, a zero
// unit, empty texts, extra values, rows out of order.
const char kOwnTable[] =
    "id\textra\tEnglish\tDeutsch\tРусский\n"
    "65535\t7\tLast\\tTab\tLetzte\\r\\n\tПоследний\n"
    "0\t\tZero\tNull\tНоль\n"
    "0x10\t0x1234\t\\uD800 alone\t😀 \\uD83D\\uDE00\t\\uDC00\\u0001\\u0000after\n"
    "5\t\t\t\t\n"
    "300\t0\tback\\\\slash \\u00e9\t\"quoted\"\t\\u200B\n";

// Takes one table through compile, dump and compile again. The first MLG file is the reference:
// every later route to the same table has to give exactly its bytes.
TEST_F(ToolTest, OwnTableCompilesDumpsAndCompilesBackToTheSameBytes) {
    Write("own.tsv", kOwnTable);
    Result r = Run({"compile", "own.tsv", "-o", "own.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<uint8_t> bytes = Bytes(File("own.mlg"));

    // The layout compile promises, read back with the loader's checks.
    const catalogue::FileReading file = catalogue::Read(bytes);
    ASSERT_FALSE(file.HasErrors());
    EXPECT_TRUE(file.findings.empty());
    // maxLanguage is the highest language index, not a count: the three language columns have the
    // indexes 0, 1 and 2, while present counts the blocks and is 3.
    EXPECT_EQ(file.maxLanguage, 2);
    EXPECT_EQ(file.present, 3u);
    // Bytes 2 to 5 of the header are written as zero.
    EXPECT_EQ(mlg::GetU32(bytes, 2), 0u);
    // The rows stand in the order 65535, 0, 0x10, 5, 300. Every block has to hold them in
    // ascending order, with 0x10 read as 16, so the indexes used below are 0 for id 0, 1 for id 5,
    // 2 for id 16, 3 for id 300 and 4 for id 65535.
    const std::vector<uint16_t> ids = {0, 5, 16, 300, 65535};
    for (size_t k = 0; k < 3; ++k) {
        std::vector<uint16_t> got;
        for (const mlg::Entry& e : file.blocks[k]->entries) got.push_back(e.id);
        EXPECT_EQ(got, ids) << "block " << k;
    }
    const std::vector<mlg::Entry>& de = file.blocks[1]->entries;
    const std::vector<mlg::Entry>& ru = file.blocks[2]->entries;
    // The cell holds the character once as UTF-8 and once as two escapes; both must end up as the
    // same surrogate pair.
    EXPECT_EQ(de[2].text, u"\U0001F600 \U0001F600");
    // The extra column belongs to the whole row and is read in decimal or hexadecimal, here
    // 0x1234.
    EXPECT_EQ(de[2].extra, 0x1234);
    EXPECT_EQ(file.blocks[0]->entries[2].text, std::u16string(u"\xD800") + u" alone");
    // The zero unit is added as a string of length 1, because a u16string built from a literal
    // would stop at the first zero and lose it.
    EXPECT_EQ(ru[2].text, std::u16string(u"\xDC00\x0001") + std::u16string(1, u'\0') + u"after");
    EXPECT_EQ(de[4].text, u"Letzte\r\n");
    EXPECT_EQ(de[4].extra, 7);
    EXPECT_EQ(file.blocks[0]->entries[3].text, u"back\\slash \u00E9");
    // An empty cell still makes an entry, with an empty text; the id is not dropped from the
    // block.
    EXPECT_EQ(de[1].text, u"");

    r = Run({"dump", "own.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a file compile wrote dumps without loss";
    const std::string dump = r.out;
    EXPECT_NE(dump.find("\\uD800 alone"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\\uDC00\\u0001\\u0000after"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\\u200B"), std::string::npos) << "invisible characters are escaped";
    EXPECT_NE(dump.find("😀 😀"), std::string::npos) << "pairs are written as UTF-8";
    // The dump writes extra values in decimal: 0x1234 is 4660.
    EXPECT_NE(dump.find("\t4660\t"), std::string::npos) << "the extra value";

    // The dump differs from own.tsv in row order, spelling of numbers and choice of escapes, yet
    // it has to compile to the same bytes.
    Write("dump.tsv", dump);
    r = Run({"compile", "dump.tsv", "-o", "again.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(File("again.mlg")), bytes);
    r = Run({"dump", "again.mlg", "-o", "dump2.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A dump is a fixed point: dumping the recompiled file gives the same text again, here through
    // -o and not through standard output.
    EXPECT_EQ(ReadText(File("dump2.tsv")), dump);

    // The same table, read from a file with CR LF line ends, gives the same bytes.
    std::string crlf;
    // Just the real line ends change. The \r and \n inside cells are written as a backslash and a
    // letter, so this loop leaves them alone.
    for (char c : std::string(kOwnTable)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The three bytes in front are a UTF-8 byte order mark; it must not become part of the first
    // header name, which has to read as id.
    Write("crlf.tsv", "\xEF\xBB\xBF" + crlf);
    r = Run({"compile", "crlf.tsv", "-o", "crlf.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Bytes(File("crlf.mlg")), bytes);
}

// The extra column is optional in both directions: without it compile stores 0, and dump leaves
// the column out when the stored values are all 0.
TEST_F(ToolTest, TableWithoutExtraColumnStoresZeroAndDumpsWithoutOne) {
    Write("plain.tsv", "id\tA\n2\ttwo\n1\tone\n");
    ASSERT_EQ(Run({"compile", "plain.tsv", "-o", "plain.mlg"}).status, 0);
    const catalogue::FileReading file = catalogue::Read(Bytes(File("plain.mlg")));
    ASSERT_EQ(file.present, 1u);
    EXPECT_EQ(file.maxLanguage, 0);
    ASSERT_EQ(file.blocks[0]->entries.size(), 2u);
    EXPECT_EQ(file.blocks[0]->entries[0].extra, 0);
    // The column name A does not come back, since the dump names languages by index: column 0
    // becomes Lang000. The rows come back sorted, 1 before 2.
    EXPECT_EQ(Run({"dump", "plain.mlg"}).out, "id\tLang000\n1\tone\n2\ttwo\n");
}

// Each case gives a table and the place and words of the message it must cause. Lines and columns
// start at 1, a tab takes one column, and columns count characters: in the row with the encoded
// surrogate, ä takes two bytes but one column, so the bad bytes stand at column 4. A text that is
// too long is reported at the start of its cell, column 3. A header without languages is reported
// just behind its 8 characters, at column 9.
TEST_F(ToolTest, BadTablesAreRefusedWithLineAndColumnAndLeaveNoFile) {
    struct Case {
        const char* name;
        // A std::string, because some tables are put together at run time: 65535 letters fit in a
        // cell, and one more escape makes 65536 units and must be refused.
        std::string table;
        const char* where;  // ":line:column: "
        const char* says;
    };
    const std::vector<Case> cases = {
        {"id out of range", "id\tA\n65536\tx\n", ":2:1: ", "0 to 65535"},
        {"id not a number", "id\tA\n12a\tx\n", ":2:1: ", "is not a number"},
        {"id repeated", "id\tA\n1\tx\n0x1\ty\n", ":3:1: ", "repeated (first given on line 2)"},
        {"unknown escape", "id\tA\n1\tab\\qc\n", ":2:5: ", "\\q is not an escape"},
        {"short \\u", "id\tA\n1\t\\u12\n", ":2:3: ", "four hexadecimal digits"},
        {"backslash at the end", "id\tA\n1\tx\\\n", ":2:4: ", "backslash ends the cell"},
        {"invalid UTF-8", "id\tA\n1\tok\xC3(\n", ":2:5: ", "invalid UTF-8"},
        {"overlong UTF-8", "id\tA\n1\t\xC0\xAF\n", ":2:3: ", "invalid UTF-8"},
        {"encoded surrogate", "id\tA\n1\tä\xED\xA0\x80\n", ":2:4: ", "invalid UTF-8"},
        {"text too long", "id\tA\n1\t" + std::string(65536, 'a') + "\n", ":2:3: ", "at most 65535"},
        {"escapes count as units", "id\tA\n1\t" + std::string(65535, 'a') + "\\uD800\n",
         ":2:3: ", "65536 UTF-16 units"},
        {"too few cells", "id\tA\tB\n1\tx\n", ":2:1: ", "2 cells, the header has 3"},
        {"too many cells", "id\tA\n1\tx\ty\n", ":2:1: ", "3 cells, the header has 2"},
        {"extra not a number", "id\textra\tA\n1\t-1\tx\n", ":2:3: ", "extra value"},
        {"header without id", "ident\tA\n1\tx\n", ":1:1: ", "must start with the column \"id\""},
        {"header without languages", "id\textra\n", ":1:9: ", "no language column"},
        {"raw carriage return", "id\tA\n1\tx\ry\n", ":2:4: ", "carriage return"},
        {"empty file", "", ":1:1: ", "the table is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("bad.tsv", c.table);
        // Written anew for each case, so that every bad table is tried with an output that does
        // not exist and with one that does.
        Write("old.mlg", "old contents");
        // Taken after both writes, so it holds bad.tsv and old.mlg; anything more after a run was
        // left behind by the tool.
        const std::vector<std::string> before = Listing();
        for (const char* output : {"new.mlg", "old.mlg"}) {
            Result r = Run({"compile", "bad.tsv", "-o", output});
            // Status 1 stands for bad input; mistakes on the command line give 2.
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(std::string("bad.tsv") + c.where), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(Listing(), before) << "no output and no temporary file";
            EXPECT_EQ(ReadText(File("old.mlg")), "old contents");
        }
    }
}

// A new output gets 0666 less the umask, as a file opened in the ordinary way does: 0666 with
// umask 022 gives 0644, with 077 gives 0600, with 002 gives 0664. An output that replaces a file
// takes that file's mode and the umask plays no part.
TEST_F(ToolTest, OutputsKeepTheModeOfTheFileTheyReplaceOrTakeTheUmask) {
    Write("t.tsv", "id\tA\n1\tx\n");
    struct Case {
        const char* name;
        mode_t umask;
        // An int and not a mode_t, so that -1 can stand for no file.
        int existing;  // mode of the file replaced; -1: none
        mode_t expected;
    };
    const std::vector<Case> cases = {
        {"new file, umask 022", 022, -1, 0644},
        {"new file, umask 077", 077, -1, 0600},
        {"new file, umask 002", 002, -1, 0664},
        {"replaced file keeps 0640", 022, 0640, 0640},
        {"replaced file keeps 0604 under umask 077", 077, 0604, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the output of the case before, whose mode would otherwise be kept; removing
        // a file that is not there is no error.
        fs::remove(File("out.mlg"));
        if (c.existing >= 0) {
            Write("out.mlg", "old");
            // The mode is set with chmod because the umask does not apply to it; a mode given on
            // creation would be cut down by the umask of the test process.
            ASSERT_EQ(chmod(File("out.mlg").c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        // The umask belongs to the process and is inherited through fork, so it is changed here
        // and reaches the tool.
        const mode_t saved = umask(c.umask);
        const Result r = Run({"compile", "t.tsv", "-o", "out.mlg"});
        // Restored before the assertion, which may leave the test early and would otherwise let
        // the changed umask run on into later tests.
        umask(saved);
        ASSERT_EQ(r.status, 0) << r.err;
        struct stat written;
        ASSERT_EQ(stat(File("out.mlg").c_str(), &written), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions with the set-id
        // and sticky bits.
        EXPECT_EQ(written.st_mode & 07777, c.expected);
    }
}

TEST_F(ToolTest, EveryBadRowIsReported) {
    Write("bad.tsv", "id\tA\n1\tok\nx\ty\n2\t\\z\n3\tfine\n3\tagain\n");
    Result r = Run({"compile", "bad.tsv", "-o", "out.mlg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.tsv:3:1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.tsv:4:3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.tsv:6:1: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("out.mlg")));
}

// Status 2 is for a command line that cannot be understood, status 1 for a well-formed one whose
// file cannot be read. Files such as a.tsv, x.ini and x.po are never written here, so the expected
// messages also show that a mistake in the arguments is reported ahead of a missing file.
TEST_F(ToolTest, CommandLineErrorsExitWithTwoAndHelpWithZero) {
    Write("t.tsv", "id\tA\n1\tx\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{}, 2, "usage: zltlang COMMAND"},
        {{"frobnicate"}, 2, "no command \"frobnicate\""},
        {{"compile", "t.tsv"}, 2, "needs -o"},
        {{"compile", "t.tsv", "-o"}, 2, "-o needs a value"},
        {{"compile", "t.tsv", "-o", "a", "-o", "b"}, 2, "given twice"},
        {{"compile", "t.tsv", "--strict", "-o", "x.mlg"}, 2, "no option --strict"},
        {{"compile", "a.tsv", "b.tsv", "-o", "x.mlg"}, 2, "one table"},
        {{"dump"}, 2, "one MLG file"},
        {{"check"}, 2, "one MLG file"},
        {{"get", "--mlg", "x.mlg", "1"}, 2, "needs --ini"},
        {{"get", "--ini", "x.ini", "--mlg", "x.mlg"}, 2, "at least one string id"},
        {{"get", "--ini", "x.ini", "--mlg", "x.mlg", "one"}, 2, "not a string id"},
        {{"get", "--ini", "x.ini", "--mlg", "x.mlg", "--lang", "German", "1"}, 2, "--lang takes a language ID"},
        {{"export-po", "x.mlg", "-o", "x.po"}, 2, "needs --lang"},
        {{"export-po", "x.mlg", "--lang", "70000", "-o", "x.po"}, 2, "language index from 0 to 65535"},
        {{"import-po", "x.po", "--lang", "1"}, 2, "needs --into"},
        {{"compile", "missing.tsv", "-o", "x.mlg"}, 1, "missing.tsv: cannot read it"},
        {{"dump", "missing.mlg"}, 1, "missing.mlg: cannot read it"},
        {{"header", "t.tsv"}, 2, "header needs -o FILE.h"},
        {{"header", "t.tsv", "-o", "x.h", "--guard", "1X"}, 2, "--guard takes a C identifier, not \"1X\""},
        {{"export-pot", "x.mlg"}, 2, "export-pot needs -o FILE.pot"},
        {{"compile", "t.tsv", "-o", "x.mlg", "--keep-empty=yes"}, 2, "--keep-empty takes no value"},
    };
    for (const Case& c : cases) {
        Result r = Run(c.args);
        // The arguments are joined for the failure message, as these cases have no names.
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << "\n" << r.err;
        // x.mlg is the output named in several cases; it must not appear, whatever the reason for
        // the refusal.
        EXPECT_FALSE(fs::exists(File("x.mlg")));
    }
    for (const char* command : {"compile", "dump", "check", "get", "export-po", "export-pot", "import-po", "header"}) {
        Result r = Run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        // rfind with position 0 matches at the very start or not at all, so this asks whether the
        // output begins with the usage line. Help that was asked for goes to standard output,
        // while the usage text for an empty command line goes to standard error.
        EXPECT_EQ(r.out.rfind(std::string("usage: zltlang ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
}

// Two blocks, each of two entries: the file that the damage cases start from.
std::vector<uint8_t> SmallFile(std::vector<uint32_t>& blockAt) {
    mlg::Image image = mlg::Build({{0, {{1, 0, u"one"}, {2, 0, u"two"}}}, {1, {{1, 0, u"eins"}, {2, 0, u"zwei"}}}});
    // Hands back the byte offset at which each block starts, so that the cases can reach fields
    // inside a block without fixed positions.
    blockAt = image.blockAt;
    return image.bytes;
}

// Builds the place as check prints it, in decimal and hexadecimal: 12 gives "offset 12 (0xC): ".
// The casts match %llu and %llX whatever type uint64_t is. The longest result has 50 characters,
// so 64 are enough.
std::string OffsetText(uint64_t offset) {
    char text[64];
    std::snprintf(text, sizeof text, "offset %llu (0x%llX): ", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(offset));
    return text;
}

// Each case changes one spot of a good file and names the offset that check must report. The
// positions follow from the layout: maxLanguage at 6, then the block table from 8 with 4 bytes per
// language, so language 1 has its slot at 12. A block starts with 2 bytes of language and 4 of
// entry count; an entry has 6 bytes in front of its UTF-16 text.
TEST_F(ToolTest, CheckNamesTheOffsetOfEachProblem) {
    std::vector<uint32_t> at;
    const std::vector<uint8_t> good = SmallFile(at);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // 1 for an error, 0 where check just warns.
        int status;
        uint64_t offset;
        const char* says;
    };
    // Works on a fresh copy for every case, so that one change does not carry over into the next.
    // The lambda is generic because each change passed in has a type of its own.
    auto damaged = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // Two offsets are sums. In block 1 the second entry starts after the block's 6 bytes and the
    // first entry, 6 bytes and the 8 of "eins": at[1] + 20. In block 0 "one" takes 6 bytes, so the
    // second entry starts at at[0] + 18, and its id, which is overwritten, lies 2 bytes further
    // on. In both cases check has to name the start of the entry and not the field or the text
    // within it.
    const std::vector<Case> cases = {
        {"signature", damaged([](auto& b) { b[1] = 'X'; }), 1, 0, "signature is not \"KW\""},
        {"header cut short", {'K', 'W', 0, 0}, 1, 4, "header cut short"},
        {"block offset past the end", damaged([](auto& b) { mlg::PutU32(b, 12, 0x10000); }), 1, 12,
         "lies past the end"},
        {"block language mismatch", damaged([&](auto& b) { mlg::PutU16(b, at[1], 0); }), 1, at[1],
         "says it is language 0"},
        {"entry count beyond the file", damaged([&](auto& b) { mlg::PutU32(b, at[0] + 2, 1000); }), 1, at[0] + 2,
         "entryCount 1000"},
        {"text past the end", damaged([](auto& b) { b.pop_back(); }), 1, at[1] + 6 + 6 + 8,
         "text of entry 1 (id 2) reaches past the end"},
        {"maxLanguage far above the blocks", damaged([](auto& b) { mlg::PutU16(b, 6, 5); }), 1, 6,
         "admits the languages 2 to 5"},
        {"maxLanguage one above the blocks", damaged([](auto& b) { mlg::PutU16(b, 6, 2); }), 0, 6,
         "warning: maxLanguage 2 admits language 2, which has no block"},
        {"block beyond maxLanguage", damaged([](auto& b) { mlg::PutU16(b, 6, 0); }), 0, 12,
         "warning: table entry 1 leads to a block of language 1"},
        {"repeated id", damaged([&](auto& b) { mlg::PutU16(b, at[0] + 6 + 6 + 6 + 2, 1); }), 0, at[0] + 6 + 12,
         "warning: block 0 holds id 1 more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File("f.mlg"), c.bytes);
        Result r = Run({"check", "f.mlg"});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // The whole beginning of the line is compared, file name and both forms of the offset, for
        // example "f.mlg: offset 12 (0xC): ".
        EXPECT_NE(r.out.find("f.mlg: " + OffsetText(c.offset)), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // A damaged file is not dumped or exported either.
        if (c.status == 1) {
            // Errors stop dump and export-po as well, before an output exists. The cases that end
            // in a warning skip this part, so no f.tsv or f.po can be left from an earlier case.
            EXPECT_EQ(Run({"dump", "f.mlg", "-o", "f.tsv"}).status, 1);
            EXPECT_EQ(Run({"export-po", "f.mlg", "--lang", "0", "-o", "f.po"}).status, 1);
            EXPECT_FALSE(fs::exists(File("f.tsv")));
            EXPECT_FALSE(fs::exists(File("f.po")));
        }
    }
    WriteBytes(File("good.mlg"), good);
    Result r = Run({"check", "good.mlg"});
    EXPECT_EQ(r.status, 0) << r.out;
    // The undamaged file must pass without a single warning; otherwise the messages above might
    // not come from the damage.
    EXPECT_NE(r.out.find("0 errors, 0 warnings"), std::string::npos) << r.out;
}

// Coverage is measured against the texts of block 0 that are not empty, here the ids 1, 2, 3 and
// 5. Gaps in a translation are reported but are not errors, so the status stays 0.
TEST_F(ToolTest, CheckReportsCoverageAgainstBlockZero) {
    // Block 1 lacks id 3, has id 2 empty (one with a leading zero unit) and
    // id 9 that block 0 lacks; id 4 is empty in both and counts nowhere.
    const std::u16string zeroFirst(1, u'\0');
    WriteBytes(File("f.mlg"),
               mlg::Build({{0, {{1, 0, u"a"}, {2, 0, u"b"}, {3, 0, u"c"}, {4, 0, u""}, {5, 0, u"e"}}},
                           {1, {{1, 0, u"A"}, {2, 0, zeroFirst + u"x"}, {4, 0, u""}, {9, 0, u"I"}, {5, 0, u""}}}})
                   .bytes);
    Result r = Run({"check", "f.mlg"});
    EXPECT_EQ(r.status, 0) << r.out;
    // Id 1 is translated, ids 2 and 5 are empty and id 3 is missing, which adds up to the four
    // texts of block 0. Id 2 counts as empty although it has two units, because the first one is
    // zero and ends the text. Id 9 is counted apart.
    EXPECT_NE(r.out.find("Lang001: 1 translated, 2 empty, 1 missing; 1 not in block 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("empty: 2, 5\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("missing: 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not in block 0 or empty there: 9\n"), std::string::npos) << r.out;
}

// Runs check with a settings file and then gives the same file to the library inside the test
// process. The two must agree on whether it loads, so a change to either reader that the other
// does not follow shows up here.
TEST_F(ToolTest, CheckReadsTheSettingsFileAsTheLibraryDoes) {
    WriteBytes(
        File("f.mlg"),
        mlg::Build({{0, {{1, 0, u"Hello"}, {2, 0, u"Привет"}}}, {1, {{1, 0, u"Hallo"}, {2, 0, u"Grüße €"}}}}).bytes);
    struct Case {
        const char* name;
        std::string settings;
        // Kept apart from status because they answer different questions: a file with an unknown
        // code page or a repeated ID still loads, yet check ends with status 1.
        bool libraryLoads;
        int status;
        const char* says;  // with its place, where it has one
    };
    const std::vector<Case> cases = {
        {"complete", SettingsText({{"English", "0x0409", "1252"}, {"Deutsch // German", "0x0407", "1252"}}), true, 0,
         "Lang001  Deutsch  ID 0x0407  code page 1252"},
        {"characters the code page lacks", SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1251"}}),
         true, 0,
         // ü has a best-fit 'u' in 1251; ß has none.
         "Lang001 (Deutsch, code page 1251): 1 character in 1 text cannot be represented"},
        {"NumberLangs missing", "[main]\nDefaultLanguage=0\n[Lang000]\nNAME=a\nID=1\nACP=1252\n", false, 1,
         "s.ini:1:1: [main] has no key NumberLangs"},
        {"NumberLangs 0", "[main]\nNumberLangs=0\nDefaultLanguage=0\n", false, 1,
         "s.ini:2:13: NumberLangs \"0\" reads as 0; it must be 1 or more"},
        {"NumberLangs above the blocks", SettingsText({{"a", "1", "1252"}, {"b", "2", "1252"}, {"c", "3", "1252"}}),
         true, 1, "s.ini: Lang002 has no block in f.mlg"},
        {"DefaultLanguage out of range", SettingsText({{"a", "1", "1252"}, {"b", "2", "1252"}}, "2"), true, 1,
         "s.ini:3:17: DefaultLanguage is 2, but the languages are numbered 0 to 1"},
        {"DefaultLanguage missing", "[main]\nNumberLangs=1\n[Lang000]\nNAME=a\nID=1\nACP=1252\n", false, 1,
         "[main] has no key DefaultLanguage"},
        {"section incomplete",
         "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=a\nID=1\nACP=1252\n"
         "[Lang001]\nNAME=b\nID=2\n",
         false, 1, "s.ini:8:1: [Lang001] has no key ACP"},
        {"ERROR counts as missing", SettingsText({{"a", "1", "1252"}, {"b", "2", "ERROR"}}), false, 1,
         "[Lang001] has no key ACP"},
        {"section missing", "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=a\nID=1\nACP=1252\n", false, 1,
         "there is no section [Lang001]"},
        {"ID used twice", SettingsText({{"a", "0x0407", "1252"}, {"b", "1031", "1252"}}), true, 1,
         "s.ini:10:4: the ID 0x0407 is also the ID of Lang000"},
        {"unknown code page", SettingsText({{"a", "1", "1252"}, {"b", "2", "4242"}}), true, 1,
         "s.ini:11:5: the code page 4242 is not known"},
        {"fewer languages than blocks", SettingsText({{"a", "1", "1252"}}), true, 0,
         "warning: NumberLangs is 1, but f.mlg has 2 blocks"},
        {"ID not a number", SettingsText({{"a", "Greek", "1252"}, {"b", "2", "1252"}}), true, 1,
         "s.ini:6:4: the ID \"Greek\" is not a number: the library reads it as 0x0000"},
        {"code page not a number", SettingsText({{"a", "1", "1252"}, {"b", "2", "ANSI"}}), true, 1,
         "s.ini:11:5: the code page \"ANSI\" is not a number: the library reads it as 0"},
        {"DefaultLanguage a word", SettingsText({{"a", "1", "1252"}, {"b", "2", "1252"}}, "German"), true, 1,
         "s.ini:3:17: DefaultLanguage \"German\" is not a number: the library reads it as 0"},
        {"zero said as 0x0", SettingsText({{"a", "0x0", "1252"}, {"b", "2", "1252"}}, "0 // first"), true, 0,
         "\n0 errors, 1 warning\n"},
        {"section header without ]", "[main]\nNumberLangs=1\nDefaultLanguage=0\n  [Lang000\nNAME=a\nID=1\nACP=1252\n",
         false, 1, "s.ini:4:3: \"[Lang000\" is no section header (it lacks the closing \"]\")"},
        {"NAME over the library's 255 bytes", SettingsText({{std::string(300, 'x'), "1", "1252"}, {"b", "2", "1252"}}),
         true, 0,
         "s.ini:5:6: warning: the value of NAME in [Lang000] is 300 bytes; the library reads only the first 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("s.ini", c.settings);
        Result r = Run({"check", "f.mlg", "--ini", "s.ini"});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // The left side is true when the sentence is absent, so this checks both directions: the
        // refusal must be printed for files that do not load and must not be printed for those
        // that do.
        EXPECT_EQ(r.out.find("the library refuses the file") == std::string::npos, c.libraryLoads) << r.out;

        // What the library itself makes of the file.
        const uint32_t index = InitializeZLTlagTls();
        ASSERT_NE(index, ZLTLANG_NO_INDEX);
        // The call returns 1 when the settings file loads and 0 when it is refused.
        EXPECT_EQ(SetInitZLTlagIniFile(index, File("s.ini").c_str()), c.libraryLoads ? 1 : 0);
        UnInitializeZLTlagTls(index);
        // The settings are shared within the process, so they are cleared before the next case
        // loads its own file.
        ResetSharedSettings();
    }
}

// Two languages, 1252 and 1251, over the own table.
class GetTest : public ToolTest {
protected:
    void SetUp() override {
        // The base class comes first: it checks for the tool, which the compile step below needs,
        // and clears the shared settings.
        ToolTest::SetUp();
        Write("own.tsv", kOwnTable);
        // Compiled once for every test of this class; the tests then use own.mlg through different
        // settings files.
        ASSERT_EQ(Run({"compile", "own.tsv", "-o", "own.mlg"}).status, 0);
        Write("s.ini",
              SettingsText(
                  {{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}, {"Russian", "0x0419", "1251"}}));
    }
};

// The texts pass through the library in three forms: raw UTF-8, escaped as in a table, and the
// bytes of the code page. Without --lang the default language of the settings file is used, which
// is English here.
TEST_F(GetTest, TextsComeThroughTheLibraryInTheChosenLanguage) {
    Result r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--raw", "0", "65535", "0x10", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --raw the tab is a real one. The unpaired surrogate has no UTF-8 form and comes out as
    // U+FFFD, the bytes EF BF BD. The empty text of id 5 still gets its line, so the output keeps
    // one text per id asked for.
    EXPECT_EQ(r.out, "Zero\nLast\tTab\n\xEF\xBF\xBD alone\n\n");
    // Without --raw every text takes one line, written as in a table.
    r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "0", "65535", "0x10", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Zero\nLast\\tTab\n\\uD800 alone\n\n");

    // The same language ID written in hexadecimal and in decimal: 0x0407 is 1031. Both must choose
    // the German column.
    for (const char* id : {"0x0407", "1031"}) {
        Write("s.ini", SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}}));
        const std::string settings = ReadText(File("s.ini"));
        r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--lang", id, "0", "16"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Null\n😀 😀\n");
        // Choosing a language with --lang must hold for this run alone and not be written back
        // into the settings file.
        EXPECT_EQ(ReadText(File("s.ini")), settings) << "the user's choice of language stays as it was";
    }

    // The bytes of GetLanguageStringA: Cyrillic in 1251, and the zero unit ends the text.
    Write("s.ini",
          SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}, {"Russian", "0x0419", "1251"}}));
    r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--lang", "0x0419", "--ansi", "0", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first four bytes are the Russian word for id 0 in code page 1251. In the text of id 16
    // the unpaired surrogate becomes a question mark, the unit 1 passes as it is, and the zero
    // unit cuts off "after".
    EXPECT_EQ(r.out, "\xCD\xEE\xEB\xFC\n?\x01\n");
    r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--lang", "0x0409", "--ansi", "300"});
    // In code page 1252 é is the single byte E9, where UTF-8 would need two.
    EXPECT_EQ(r.out, "back\\slash \xE9\n");
}

// The test process plays a host program that has the library open with English as its language,
// while the tool runs beside it on a settings file whose default is German. After each run the
// host must still get English texts, and the tool's settings file must have its old bytes.
TEST_F(GetTest, RunningHostsKeepTheirSettingsAndTheFileKeepsItsBytes) {
    // A host that uses the shipped library with its own settings file, English.
    ShippedLibrary host(ShippedLibraryPath());
    ASSERT_TRUE(host.Complete());
    const std::vector<Language> languages = {{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}};
    Write("host.ini", SettingsText(languages, "0"));
    // This context stays open until the end of the test, so that the host is using the library
    // during every run of the tool.
    const uint32_t first = host.InitializeZLTlagTls();
    ASSERT_EQ(host.SetInitZLTlagIniFile(first, File("host.ini").c_str()), 1);

    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // The default language of other.ini is 1, German, so the first case prints "Null" without
    // --lang. The other two choose a language for the run, the second one away from the default.
    const std::vector<Case> cases = {
        {{"get", "--ini", "other.ini", "--mlg", "own.mlg", "0"}, "Null\n"},
        {{"get", "--ini", "other.ini", "--mlg", "own.mlg", "--lang", "0x0409", "0"}, "Zero\n"},
        {{"get", "--ini", "other.ini", "--mlg", "own.mlg", "--lang", "0x0407", "--ansi", "0"}, "Null\n"},
    };
    for (const Case& c : cases) {
        // The last argument is 0 in every case, so the number of arguments is added to tell them
        // apart: 6, 8 and 9.
        SCOPED_TRACE(c.args.back() + " " + std::to_string(c.args.size()));
        // Written again for each case, so that a change made by one run could not hide in the
        // comparison of the next.
        Write("other.ini", SettingsText(languages, "1"));
        const std::string before = ReadText(File("other.ini"));
        const Result r = Run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(ReadText(File("other.ini")), before);

        // The host's next context still reads its own settings file.
        const uint32_t next = host.InitializeZLTlagTls();
        ASSERT_NE(next, ZLTLANG_NO_INDEX);
        ASSERT_EQ(host.SetMLGFile(next, W(File("own.mlg")).c_str()), 1);
        ZLTchar text[64] = {};
        ASSERT_EQ(host.GetLanguageStringW(next, 0, text, 64), 1);
        EXPECT_EQ(Utf8(WString(text)), "Zero");
        // Released in each pass, so that the next case starts with just the first context open.
        host.UnInitializeZLTlagTls(next);
    }
    host.UnInitializeZLTlagTls(first);
}

// Goes through the ways a lookup can fail: an unknown id, a language ID that the settings file
// lacks, settings that do not load, a damaged table and a settings file that does not exist. Each
// must end with status 1 and a message that starts with the file concerned.
TEST_F(GetTest, WhatTheLibraryRefusesIsReported) {
    // The unknown id stands between two good ones, so the output also shows that the lookup goes
    // on after a failure.
    Result r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--raw", "0", "77", "65535"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Zero\nLast\tTab\n") << "the ids found are still printed";
    EXPECT_NE(r.err.find("own.mlg: no text with the id 77"), std::string::npos) << r.err;

    r = Run({"get", "--ini", "s.ini", "--mlg", "own.mlg", "--lang", "0x9999", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("s.ini: no language has the ID 0x9999"), std::string::npos) << r.err;

    // NumberLangs is there but DefaultLanguage is not, and the message has to name the missing
    // key.
    Write("broken.ini", "[main]\nNumberLangs=1\n");
    r = Run({"get", "--ini", "broken.ini", "--mlg", "own.mlg", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("broken.ini: the library cannot load this settings file: the key [main] DefaultLanguage "
                         "is missing"),
              std::string::npos)
        << r.err;

    // The reason a table does not load.
    Write("cut.mlg", ReadText(File("own.mlg")).substr(0, 5));
    r = Run({"get", "--ini", "s.ini", "--mlg", "cut.mlg", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cut.mlg: no text with the id 0: the active language's texts do not load: the MLG file "
                         "is damaged at byte 5"),
              std::string::npos)
        << r.err;

    r = Run({"get", "--ini", "none.ini", "--mlg", "own.mlg", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("none.ini: cannot read it"), std::string::npos) << r.err;
}

// A table has one extra value per row, one text per id and language, and rows in ascending order.
// An MLG file can break each of these, and dump must then name what it could not keep and still
// write a table.
TEST_F(ToolTest, DumpReportsWhatAForeignFileHasThatATableCannotHold) {
    // Id 2 only in block 1, id 1 with two extra values, a repeated id,
    // unsorted entries, nonzero bytes 2 to 5.
    mlg::Image image = mlg::Build(
        {{0, {{3, 0, u"c"}, {1, 5, u"a"}, {3, 0, u"again"}}}, {1, {{1, 6, u"A"}, {2, 0, u"B"}, {3, 0, u"C"}}}}, -1,
        0xDEADBEEF);
    WriteBytes(File("foreign.mlg"), image.bytes);
    Result r = Run({"dump", "foreign.mlg"});
    // Losses are warnings, so the status is 0; with --strict, further down, the same file is
    // refused.
    EXPECT_EQ(r.status, 0);
    // Where the file contradicts itself, the first value counts: id 1 shows the extra value 5 of
    // block 0 and not the 6 of block 1, and id 3 shows "c" and not "again". Id 2 has an empty cell
    // for block 0, which would compile into an empty entry that the file did not have.
    EXPECT_EQ(r.out, "id\textra\tLang000\tLang001\n1\t5\ta\tA\n2\t0\t\tB\n3\t0\tc\tC\n");
    for (const char* says :
         {"block 0 holds id 3 more than once", "id 1 has the extra value 5 in block 0 but 6 in block 1",
          "id 2 is missing from block 0", "entries of block 0 are not in ascending order", "bytes 2 to 5 are not zero",
          "compiling the dump gives a different file"})
        EXPECT_NE(r.err.find(says), std::string::npos) << says << "\n" << r.err;

    r = Run({"dump", "foreign.mlg", "--strict", "-o", "foreign.tsv"});
    EXPECT_EQ(r.status, 1);
    // With --strict the losses have to be known before the output appears, so that no file is left
    // behind.
    EXPECT_FALSE(fs::exists(File("foreign.tsv")));

    // The maxLanguage one above the last block that other tools may write.
    std::vector<uint8_t> bytes = mlg::Build({{0, {{1, 0, u"a"}}}}).bytes;
    // The file has one block, so its highest language index is 0; the header now says 1.
    mlg::PutU16(bytes, 6, 1);
    WriteBytes(File("n.mlg"), bytes);
    r = Run({"dump", "n.mlg"});
    EXPECT_EQ(r.status, 0);
    // The unused index gives no column: the dump has Lang000 and no empty Lang001, and the warning
    // tells of the difference.
    EXPECT_EQ(r.out, "id\tLang000\n1\ta\n");
    EXPECT_NE(r.err.find("maxLanguage is 1; compile stores 0"), std::string::npos) << r.err;
}

// The example catalogue in three languages for the PO round trips.
class PoTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Each row stands for one situation in a PO file: 1 is translated into German but not into
        // French, 2 has several lines and quotes, 3 has a tab and a final backslash, 4 has a
        // translation without the original's final line break, 5 has no original, and 6 has an
        // original that UTF-8 cannot express.
        Write("t.tsv",
              "id\textra\tEnglish\tDeutsch\tFrançais\n"
              "1\t3\tOpen\tÖffnen\t\n"
              "2\t\tTwo lines\\nsecond \"line\"\t\tDeux lignes\\nseconde\n"
              "3\t\tTab\\there\\\\\tTab\\thier\\\\\t\n"
              "4\t\tEnds with a break\\n\tEndet ohne\t\n"
              "5\t\t\tleer im Original\t\n"
              "6\t\t\\uD800 unpaired\tx\t\n");
        ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    }
};

// Exports the German column and judges it twice: by the exact text of single entries, and by
// gettext's own checker.
TEST_F(PoTest, ExportWritesWhatMsgfmtChecksAndTranslatorsNeed) {
    ASSERT_TRUE(HaveProgram("msgfmt")) << "gettext's msgfmt is needed (scripts/install-deps.sh installs it)";
    Result r = Run({"export-po", "t.mlg", "--lang", "1", "--language", "de", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The original of id 6 has an unpaired surrogate, which a UTF-8 file cannot carry. The export
    // goes on without the entry and says so.
    EXPECT_NE(r.err.find("id 6 is left out"), std::string::npos) << r.err;
    const std::string po = ReadText(File("de.po"));
    // The id becomes the msgctxt, the text of language 0 the msgid and the German one the msgstr.
    // A text of several lines starts with an empty string and has one string per line. Entry 4 is
    // marked fuzzy because msgfmt --check rejects a translation that does not end with a line
    // break when its original does, but passes over fuzzy entries.
    for (const char* part : {"\"Content-Type: text/plain; charset=UTF-8\\n\"", "\"Language: de\\n\"",
                             "\"X-ZLTlang-Language: 1\\n\"", "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n",
                             "msgctxt \"2\"\nmsgid \"\"\n\"Two lines\\n\"\n\"second \\\"line\\\"\"\nmsgstr \"\"\n",
                             "msgctxt \"3\"\nmsgid \"Tab\\there\\\\\"\nmsgstr \"Tab\\thier\\\\\"\n",
                             "#, fuzzy\nmsgctxt \"4\"\nmsgid \"Ends with a break\\n\"\nmsgstr \"Endet ohne\"\n"})
        EXPECT_NE(po.find(part), std::string::npos) << part << "\n" << po;
    EXPECT_EQ(po.find("msgctxt \"5\""), std::string::npos) << "nothing to translate";
    EXPECT_EQ(po.find("msgctxt \"6\""), std::string::npos);

    // msgfmt writes its statistics and messages to standard error, so that is joined to the output
    // the pipe reads.
    const std::string command = "msgfmt --check --statistics -o /dev/null '" + File("de.po") + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    std::string said;
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    // pclose gives the exit status of the command, and 0 means that msgfmt accepted the file.
    EXPECT_EQ(pclose(pipe), 0) << said;
    EXPECT_EQ(said.find("warning"), std::string::npos) << said;
    // Ids 1 and 3 are translated, 4 is fuzzy and 2 is untranslated. The header entry is not
    // counted, and 5 and 6 are not in the file.
    EXPECT_NE(said.find("2 translated messages, 1 fuzzy translation, 1 untranslated message"), std::string::npos)
        << said;
}

// Follows a translation the whole way: export, edit as a translator would, import into the table,
// compile, and read through the library.
TEST_F(PoTest, ImportedTranslationsReachTheMlgFile) {
    ASSERT_EQ(Run({"export-po", "t.mlg", "--lang", "2", "-o", "fr.po"}).status, 0);
    std::string po = ReadText(File("fr.po"));
    // A translator's work: id 1 and 3 translated, id 2 left as it was.
    auto translate = [&](const std::string& entry, const std::string& translation) {
        const size_t at = po.find(entry);
        ASSERT_NE(at, std::string::npos) << entry;
        const size_t str = po.find("msgstr \"\"", at);
        po.replace(str, 9, "msgstr " + translation);
    };
    translate("msgctxt \"1\"", "\"Ouvrir\"");
    // After the C++ escapes this is a PO string with its own escapes; its value is Tab, a tab
    // character, ici and a backslash between two quotes.
    translate("msgctxt \"3\"", "\"Tab\\tici \\\"\\\\\\\"\"");
    Write("fr.po", po);
    const std::string before = ReadText(File("t.tsv"));

    Result r = Run({"import-po", "fr.po", "--lang", "2", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Ids 1 and 3 are changed and id 2 comes back with the translation it had. Id 4 has an empty
    // msgstr and is in neither number.
    EXPECT_NE(r.out.find("2 entries changed (2 texts), 1 unchanged"), std::string::npos) << r.out;
    const std::string after = ReadText(File("t.tsv"));
    // A source cell holds the language index, a colon and the original, as in "2:Open". Id 2 gets
    // one although its text is the same, since the PO file confirms the translation for that
    // original; rows that received no translation keep the cell empty.
    EXPECT_EQ(after,
              "id\textra\tEnglish\tDeutsch\tFrançais\tsource\n"
              "1\t3\tOpen\tÖffnen\tOuvrir\t2:Open\n"
              "2\t\tTwo lines\\nsecond \"line\"\t\tDeux lignes\\nseconde\t2:Two lines\\nsecond \"line\"\n"
              "3\t\tTab\\there\\\\\tTab\\thier\\\\\tTab\\tici \"\\\\\"\t2:Tab\\there\\\\\n"
              "4\t\tEnds with a break\\n\tEndet ohne\t\t\n"
              "5\t\t\tleer im Original\t\t\n"
              "6\t\t\\uD800 unpaired\tx\t\t\n")
        << "only the cells of column 2 change, and the source column that records what they were made for";

    // The table now has the source column, and compile must not take it for a fourth language.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Write("s.ini",
          SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}, {"French", "0x040C", "1252"}}));
    r = Run({"get", "--ini", "s.ini", "--mlg", "t.mlg", "--lang", "0x040C", "--raw", "1", "3", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Ouvrir\nTab\tici \"\\\"\nDeux lignes\nseconde\n");

    // gettext's own tools rewrite the file in their layout; it still imports.
    if (HaveProgram("msgcat")) {
        // A width of 12 makes msgcat break strings over many short lines; the import has to join
        // them into the same texts.
        ASSERT_EQ(std::system(("msgcat --width=12 -o '" + File("wrapped.po") + "' '" + File("fr.po") + "'").c_str()),
                  0);
        // The first import has already changed the table. Starting again from the old contents
        // makes the comparison show what the second import did.
        WriteText(File("t.tsv"), before);
        r = Run({"import-po", "wrapped.po", "--lang", "2", "--into", "t.tsv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadText(File("t.tsv")), after);
    }
}

// An unknown id is a warning and the rest is imported; a malformed or unsuitable file is refused
// as a whole and the table stays as it was.
TEST_F(PoTest, ImportReportsUnknownIdsAndRefusesBadEntries) {
    const std::string header =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"X-ZLTlang-Language: 1\\n\"\n\n";
    const std::string before = ReadText(File("t.tsv"));

    Write("u.po",
          header + "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Auf\"\n\nmsgctxt \"99\"\nmsgid \"x\"\nmsgstr \"y\"\n");
    Result r = Run({"import-po", "u.po", "--lang", "1", "--into", "t.tsv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("u.po:10:1: warning: id 99 is not in t.tsv"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1 unknown id\n"), std::string::npos) << r.out;
    // Id 1 was taken over despite the unknown id 99. The French cell stays empty and the source
    // cell names language 1.
    EXPECT_NE(ReadText(File("t.tsv")).find("1\t3\tOpen\tAuf\t\t1:Open\n"), std::string::npos);
    WriteText(File("t.tsv"), before);

    struct Case {
        const char* name;
        std::string po;
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"another language",
         header,
         {"--lang", "2"},
         "u.po:1:1: the file holds the texts of language 1, not of language 2"},
        {"msgctxt not an id",
         header + "msgctxt \"one\"\nmsgid \"Open\"\nmsgstr \"Auf\"\n",
         {"--lang", "1"},
         "u.po:6:1: the msgctxt \"one\" is not a string id"},
        {"no msgctxt",
         header + "msgid \"Open\"\nmsgstr \"Auf\"\n",
         {"--lang", "1"},
         "u.po:6:1: an entry without msgctxt"},
        {"id twice",
         header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"1\"\nmsgid \"c\"\nmsgstr \"d\"\n",
         {"--lang", "1"},
         "u.po:10:1: id 1 is given a second time (first on line 6)"},
        {"plural forms",
         header + "msgctxt \"1\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[1] \"bs\"\n",
         {"--lang", "1"},
         "id 1 has plural forms"},
        {"broken string",
         header + "msgctxt \"1\"\nmsgid \"a\nmsgstr \"b\"\n",
         {"--lang", "1"},
         "u.po:7:9: the string is not closed"},
        {"other charset",
         "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         {"--lang", "1"},
         "u.po:1:1: the file is in the charset \"ISO-8859-1\""},
        {"table column missing", header, {"--lang", "7"}, "not of language 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("u.po", c.po);
        std::vector<std::string> args = {"import-po", "u.po", "--into", "t.tsv"};
        // The cases add just their --lang option; the other arguments are the same for all.
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The unchanged table is part of what is tested, and it also lets the next case start from
        // the same contents without restoring it.
        EXPECT_EQ(ReadText(File("t.tsv")), before);
    }
}

TEST_F(PoTest, TextsSurviveExportAndImportUnchanged) {
    // Export language 0 against itself and import it into a copy of column 1:
    // every text that a PO file can carry comes back unit for unit.
    Write("w.tsv", "id\tA\tB\n1\tTab\\t \"q\" \\\\ \\u0007 bell\t\n2\tα\\nβ\\n\\ngamma\t\n3\t\\u00A0€😀\t\n");
    ASSERT_EQ(Run({"compile", "w.tsv", "-o", "w.mlg"}).status, 0);
    ASSERT_EQ(Run({"export-po", "w.mlg", "--lang", "0", "-o", "w.po"}).status, 0);
    std::string po = ReadText(File("w.po"));
    // The export names language 0 in its header, and an import with --lang 1 would refuse the file
    // for that. The 21 characters replaced are the whole header field with its digit.
    po.replace(po.find("X-ZLTlang-Language: 0"), 21, "X-ZLTlang-Language: 1");
    Write("w.po", po);
    Result r = Run({"import-po", "w.po", "--lang", "1", "--into", "w.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run({"compile", "w.tsv", "-o", "w.mlg"}).status, 0);
    const catalogue::FileReading file = catalogue::Read(Bytes(File("w.mlg")));
    // Two blocks and not three: the source column that the import added is not compiled as a
    // language.
    ASSERT_EQ(file.present, 2u);
    // Both blocks hold the ids 1 to 3 in the same order, so entries with the same index belong to
    // the same id.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(file.blocks[1]->entries[i].text, file.blocks[0]->entries[i].text) << i;
}

}  // namespace
