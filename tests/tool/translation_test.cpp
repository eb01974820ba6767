// The translation cycle through the zltlang program: fallback texts, printf
// directives, symbolic ids and comments, and source changes carried through
// gettext's own msgmerge and msgfmt.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalogue.h"
#include "printf_format.h"
#include "text.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

// What a program prints and how it ends.
struct Said {
    // Stays -1 when the command could not be started or did not end by exiting, which no real exit
    // status (0 to 255) can be mistaken for.
    int status = -1;
    std::string text;
};

// Runs the command through the shell and collects its output and its errors in one text, in the
// order they arrive. The redirection is pasted onto the end, so it belongs to the last command of
// the line; callers pass a single command and quote its paths with Quoted.
Said Shell(const std::string& command) {
    Said said;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return said;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) said.text.append(buffer, n);
    // The pipe is closed after reading to its end, so the command is not cut off while it still
    // writes. pclose waits for it and returns a wait status, which holds an exit code only when
    // WIFEXITED says so.
    const int status = pclose(pipe);
    said.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return said;
}

// Keeps spaces and other shell characters in a path from being interpreted. A single quote inside
// the path would end the quoting early, so paths must not contain one.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The visible texts of block k of an MLG file, by id.
std::map<uint16_t, std::u16string> BlockTexts(const std::string& file, size_t k) {
    // Blocks are counted in file order from 0, the base language. A k beyond the blocks present
    // gives an empty map, and of entries that repeat an id, emplace keeps the first.
    const catalogue::FileReading reading = catalogue::Read(Bytes(file));
    std::map<uint16_t, std::u16string> texts;
    if (k < reading.present)
        for (const mlg::Entry& e : reading.blocks[k]->entries) texts.emplace(e.id, catalogue::Visible(e.text));
    return texts;
}

using TranslationTest = ToolTest;

// The three rows cover the three situations: id 1 lacks only the French text, id 2 lacks both
// translations, and id 3 has no base text to fill from. Hence German has 1 filled text (id 2) and
// French 2 (ids 1 and 2); id 3 is not counted.
TEST_F(TranslationTest, EmptyCellsTakeTheBaseTextAndCheckTellsThemFromTranslations) {
    Write("t.tsv", "id\tEnglish\tDeutsch\tFrançais\n1\tOpen\tÖffnen\t\n2\tClose\t\t\n3\t\t\t\n");
    // The expected texts are named by language and id: de2 is the German text of id 2. The lines
    // in says, joined together, must be the whole error output, so the --keep-empty case also
    // demands silence.
    struct Case {
        std::vector<std::string> options;
        std::u16string de2, fr1, fr2;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {{},
         u"Close",
         u"Open",
         u"Close",
         {"t.tsv: language 1 (Deutsch): 1 empty text filled with the text of language 0 (English)\n",
          "t.tsv: language 2 (Français): 2 empty texts filled with the text of language 0 (English)\n"}},
        {{"--keep-empty"}, u"", u"", u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "filled" : c.options[0]);
        std::vector<std::string> args = {"compile", "t.tsv", "-o", "t.mlg"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string expected;
        for (const std::string& line : c.says) expected += line;
        // Compared for equality rather than searched, so an additional warning from compile fails
        // the test.
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(BlockTexts(File("t.mlg"), 1)[2], c.de2);
        EXPECT_EQ(BlockTexts(File("t.mlg"), 2)[1], c.fr1);
        EXPECT_EQ(BlockTexts(File("t.mlg"), 2)[2], c.fr2);
        EXPECT_EQ(BlockTexts(File("t.mlg"), 1)[3], u"") << "an empty base text stays empty";
    }

    // The last case left a file compiled with --keep-empty; check needs one with the texts filled
    // in.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    const Result r = Run({"check", "t.mlg"});
    EXPECT_EQ(r.status, 0) << r.out;
    // For German, id 1 is translated and id 2 equals the base text, so it is listed by its id
    // below the counts. Id 3 is empty in both languages and appears in none of the counts, not
    // even under empty.
    EXPECT_NE(r.out.find("Lang001: 1 translated, 1 same as the base language, 0 empty, 0 missing\n"
                         "    same as the base language: 2\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Lang002: 0 translated, 2 same as the base language, 0 empty"), std::string::npos) << r.out;
}

// Needs no files and no program run, so it is a plain TEST without the ToolTest fixture.
TEST(PrintfFormat, TellsFormatsFromOtherTexts) {
    struct Case {
        std::u16string text;
        bool format;
    };
    // A text needs at least one complete directive or a %% to count as a format. One bad directive
    // spoils the whole text: a lone %, an unknown conversion as in %y, numbered and unnumbered
    // arguments mixed, or a gap in the numbers, as in %2$s without a %1$.
    const std::vector<Case> cases = {
        {u"plain", false},   {u"100%% sure", true}, {u"%d", true},      {u"%", false},
        {u"%y", false},      {u"%1$s %s", false},    {u"%2$s", false},   {u"%I64d and %ls", true},
        {u"%-08.3lf", true}, {u"%*.*s", true},       {u"%1$*2$d", true}, {u"%hhu%zu%jd", true},
    };
    for (const Case& c : cases) EXPECT_EQ(printf_format::IsFormat(c.text), c.format) << table::Escape(c.text);
}

// Our verdict on each pair, and msgfmt --check's on a c-format PO entry,
// which differs where Microsoft's printf reads a text otherwise than ISO C's.
TEST_F(TranslationTest, DirectiveComparisonAgreesWithMsgfmt) {
    // A missing msgfmt fails this test instead of shortening it, because the comparison with
    // msgfmt is half of what it checks.
    ASSERT_TRUE(HaveProgram("msgfmt")) << "gettext's msgfmt is needed (scripts/install-deps.sh installs it)";
    // A row with three values expects the same verdict from both sides; a fourth value gives
    // msgfmt's where it differs. The default reads compatible, so that member must be declared
    // before msgfmtCompatible.
    struct Case {
        std::string base;
        std::string translation;
        bool compatible;
        bool msgfmtCompatible = compatible;
    };
    // Arguments are matched by position, not by where they stand in the text: "%2$s von %1$d"
    // still takes an int first and a string second, while "%s von %d" swaps them. Width, precision
    // and the choice between %lu and %lx do not matter, but a * takes an int argument of its own,
    // so "%*d" against "%d" is two arguments against one.
    const std::vector<Case> cases = {
        {"%d notes", "%d Notizen", true},
        {"%d notes", "%s Notizen", false},
        {"%d of %s", "%s von %d", false},
        {"%d of %s", "%2$s von %1$d", true},
        {"%1$d of %2$s", "%2$s von %1$d", true},
        {"%s", "%s %s", false},
        {"%s and %s", "%s", false},
        {"%5.2f%%", "%.1f %%", true},
        {"%ld items", "%d Stück", false},
        {"%*d", "%*d", true},
        {"%*d", "%d", false},
        {"%lu", "%lx", true},
        {"%c", "%d", false},
        {"%i", "%d", true},
        {"%p", "%s", false},
        {"%d%%", "%d %", false},
        {"100%% %s", "%s zu 100%%", true},
        {"100%% done", "100%% fertig", true},
        {"100%% done", "%d%% fertig", false},
        // Sizes that do not change the argument, and those that do.
        {"%f", "%lf", true},
        {"%f", "%Lf", false},
        {"%Lf", "%llf", true},
        {"%lld", "%qd", true},
        {"%lld", "%Ld", true},
        // _snwprintf reads %S and %C as narrow, %ls and %lc as wide.
        {"%lc", "%C", false, true},
        {"%ls", "%S", false, true},
        {"%S", "%S", true},
        {"%c", "%lc", false},
        {"%s", "%S", false},
        {"%d", "%hd", false},
        {"%zd", "%zu", false},
    };
    // The texts are kept in UTF-8 because they go into the PO file as they are; the library
    // compares UTF-16, so they are converted for it first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " / " + c.translation);
        std::u16string base, translation;
        ASSERT_TRUE(text::Utf8ToUtf16(c.base, base));
        ASSERT_TRUE(text::Utf8ToUtf16(c.translation, translation));
        // Guards the table itself: each base text must be a format before its comparison with a
        // translation means anything.
        ASSERT_TRUE(printf_format::IsFormat(base));
        // Mismatch describes the difference in words, and an empty description means that the
        // directives fit.
        EXPECT_EQ(printf_format::Mismatch(base, translation).empty(), c.compatible)
            << printf_format::Mismatch(base, translation);
        // The first entry is the PO header, whose charset lets msgfmt read texts such as "Stück".
        // The c-format flag is what makes --check compare the directives. The texts are pasted in
        // without escaping, so a new case must not contain quotes or backslashes.
        Write("f.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n#, c-format\nmsgid \"" +
                          c.base + "\"\nmsgstr \"" + c.translation + "\"\n");
        const Said msgfmt = Shell("msgfmt --check -o /dev/null " + Quoted(File("f.po")));
        EXPECT_EQ(msgfmt.status == 0, c.msgfmtCompatible) << msgfmt.text;
    }
}

TEST_F(TranslationTest, CheckReportsDirectiveMismatchesWithIdLanguageAndBothTexts) {
    // Each row is a different situation. Id 1 is a real mismatch and id 2 only reorders its
    // arguments. In id 3, "50% off" happens to read as a format, since "% o" is an octal
    // conversion with the space flag, while "% R" in the translation is none. Id 4 is marked as a
    // format without containing a directive.
    Write("t.tsv",
          "id\tformat\tEnglish\tDeutsch\n"
          "1\t\t%d notes\t%s Notizen\n"
          "2\t\t%d of %s\t%2$s von %1$d\n"
          "3\tno\t50% off\t50% Rabatt\n"
          "4\tc\tno directive\tkeine\n");
    // Without the option compile would refuse this table, and there would be no file to check.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
    const std::string mismatch =
        "id 1, language 1: argument 1 is %d (int) in the base text but %s (string) in the translation: "
        "base text \"%d notes\", translation \"%s Notizen\"";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Both runs count 2 errors, but not the same two. From the file alone, check goes by the texts
    // and reports ids 1 and 3. With the table it knows the marks: "no" clears id 3, and "c" makes
    // id 4 an error.
    const std::vector<Case> cases = {
        {{"check", "t.mlg"},
         {mismatch, "id 3, language 1: the translation is not a valid format", "2 errors"},
         {"id 2,", "id 4"}},
        {{"check", "t.mlg", "--table", "t.tsv"},
         {mismatch, "t.mlg: id 4 is marked as a format, but its base text \"no directive\" is not one", "2 errors"},
         {"id 2,", "id 3,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << r.out;
        for (const std::string& s : c.present) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string& s : c.absent) EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
    // The mismatch is placed at its entry in block 1.
    const catalogue::FileReading file = catalogue::Read(Bytes(File("t.mlg")));
    // The place is computed from the file just read, so the test does not depend on how long block
    // 0 is. Id 1 is the first entry of block 1, and its report is expected 6 bytes after the start
    // of that block.
    char offset[64];
    std::snprintf(offset, sizeof offset, "t.mlg: offset %u (0x%X): id 1", file.blockAt[1] + 6, file.blockAt[1] + 6);
    EXPECT_NE(Run({"check", "t.mlg"}).out.find(offset), std::string::npos);

    // The exported PO says which texts are formats; msgfmt --check accepts
    // it, as the mismatching translation is left for review.
    Result r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string po = ReadText(File("de.po"));
    // The wrong translation of id 1 is exported as fuzzy, with the reason as a comment for the
    // translator. msgfmt leaves fuzzy entries out, which is why the file passes --check below. Id
    // 3 carries its "no" mark as no-c-format.
    for (const char* part : {"#, fuzzy, c-format\nmsgctxt \"1\"\n", "#, c-format\nmsgctxt \"2\"\n",
                             "#, no-c-format\nmsgctxt \"3\"\n", "#. The printf directives differ: argument 1 is %d"})
        EXPECT_NE(po.find(part), std::string::npos) << part << "\n" << po;
    // Here msgfmt only confirms what was already checked in the text, so the test goes on without
    // it.
    if (HaveProgram("msgfmt")) {
        const Said msgfmt = Shell("msgfmt --check -o /dev/null " + Quoted(File("de.po")));
        EXPECT_EQ(msgfmt.status, 0) << msgfmt.text;
    }
}

// compile compares directives as check does: every mismatch is placed at
// its cell, and nothing is written unless --no-format-check says so. A
// text of only %% is a format without arguments; a translation that adds a
// directive to a text without any is an error, also when nothing marks it.
TEST_F(TranslationTest, CompileRefusesTranslationsWhoseDirectivesDoNotFit) {
    struct Case {
        std::string row;  // id, format, English, Deutsch
        std::string said;  // in compile's errors; empty: it compiles
    };
    // Columns count from 1 and a tab counts as one: in the first row the German cell follows "1",
    // two tabs, the 8 characters of "%d files" and another tab, which puts it at column 13. In row
    // 3, "100 % erledigt" contains "% e", a floating-point conversion, against a base text that
    // converts nothing. Row 8 passes because its empty cell is filled with the base text.
    const std::vector<Case> cases = {
        {"1\t\t%d files\t%s Dateien",
         "t.tsv:2:13: id 1, language 1 (Deutsch): argument 1 is %d (int) in the base text but %s (string) in the "
         "translation: base text \"%d files\", translation \"%s Dateien\""},
        {"2\t\tDone\tFertig %s",
         "t.tsv:2:9: id 2, language 1 (Deutsch): the base text converts no argument, but the translation "
         "converts 1 (%s): printf would read arguments that are never passed"},
        {"3\tc\t100%% done\t100 % erledigt", "id 3, language 1 (Deutsch): the base text converts 0 arguments"},
        {"4\tc\tno directive\tkeine", "t.tsv:2:5: id 4 is marked as a format, but its base text"},
        {"5\tc\t100%% done\t100%% fertig", ""},
        {"6\tno\tDone\tFertig %s", ""},
        {"7\t\t%f\t%lf", ""},
        {"8\t\t%d files\t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Write("t.tsv", "id\tformat\tEnglish\tDeutsch\n" + c.row + "\n");
        // An earlier case may have left its output behind, which would defeat the check below that
        // a refused table writes nothing. It does not matter if there is no file to remove.
        std::remove(File("t.mlg").c_str());
        const Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
        if (c.said.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            // What compile accepts must also pass check with the same marks, and --strict extends
            // this to warnings.
            const Result check = Run({"check", "t.mlg", "--table", "t.tsv", "--strict"});
            EXPECT_EQ(check.status, 0) << check.out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written (--no-format-check compiles anyway)"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(File("t.mlg")));
        // The same table compiles once the comparison is switched off, and check then fails on the
        // result, so the option postpones the error rather than hiding it.
        ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
        EXPECT_EQ(Run({"check", "t.mlg", "--table", "t.tsv"}).status, 1) << "check finds it too";
    }
}

TEST_F(TranslationTest, NamedIdsMakeADeterministicHeaderAndCommentsReachTranslators) {
    // The rows are deliberately out of order, lines starting with # stand before and after the
    // header, and id 3 has no name. The comment of id 2 and its English text contain C comment
    // marks, which the header has to cope with and the PO file does not.
    Write("t.tsv",
          "# The file menu\n"
          "id\tname\tcomment\tEnglish\tDeutsch\n"
          "# ids from 1\n"
          "2\tIDS_CLOSE\tCloses */ the /* file\tClose */ or /* not\tSchließen\n"
          "1\tIDS_OPEN\tMenu item\\nkeep it short\tOne\\nline\t\n"
          "3\t\t\tUnnamed\t\n");
    Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const catalogue::FileReading file = catalogue::Read(Bytes(File("t.mlg")));
    EXPECT_EQ(file.present, 2u) << "name and comment are no languages";

    const std::string expected =
        "/* The string ids of t.tsv, written by zltlang header; each with its text in language 0. */\n"
        "#ifndef ZLT_IDS_H\n#define ZLT_IDS_H\n\n"
        "#define IDS_OPEN  1 /* One\\nline */\n"
        "#define IDS_CLOSE 2 /* Close * / or / * not */\n"
        "\n#endif\n";
    r = Run({"header", "t.tsv", "-o", "ids.h"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(File("ids.h")), expected);
    // Written to standard output, the header has no file name to build its guard from, so the
    // table's name is used: ZLT_T_TSV in place of ZLT_IDS_H. The expected text is the one above
    // with just the two guard lines exchanged.
    EXPECT_EQ(Run({"header", "t.tsv", "-o", "-"}).out, expected.substr(0, expected.find("ZLT_")) +
                                                           "ZLT_T_TSV\n#define ZLT_T_TSV" +
                                                           expected.substr(expected.find("\n\n#define IDS_OPEN")));
    if (HaveProgram("cc")) {
        // Including the header twice exercises its guard, and C89 with warnings as errors shows
        // that even a strict C compiler accepts it.
        Write("use.c", "#include \"ids.h\"\n#include \"ids.h\"\nint open = IDS_OPEN, close = IDS_CLOSE;\n");
        const Said cc = Shell("cc -std=c89 -pedantic -Wall -Werror -fsyntax-only " + Quoted(File("use.c")));
        EXPECT_EQ(cc.status, 0) << cc.text;
    }

    r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string po = ReadText(File("de.po"));
    // The names reach the PO file as references, which XLIFF and CSV keep.
    EXPECT_NE(po.find("#. Menu item\n#. keep it short\n#: IDS_OPEN:1\nmsgctxt \"1\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("#. Closes */ the /* file\n#: IDS_CLOSE:2\nmsgctxt \"2\"\n"), std::string::npos) << po;
}

TEST_F(TranslationTest, BadNamesAndColumnsAreRefusedWithTheirPlace) {
    struct Case {
        std::string table;
        const char* says;
    };
    // Each message begins with line and column, both counted from 1. A fault in a cell is placed
    // at the start of that cell, a repeated name at its second use, and a missing language column
    // just past the end of the header: "id", a tab and "comment" fill 10 columns, so it is
    // reported at 11.
    const std::vector<Case> cases = {
        {"id\tname\tA\n1\t1abc\tx\n", "t.tsv:2:3: the name \"1abc\" must begin with a letter"},
        {"id\tname\tA\n1\ta-b\tx\n", "t.tsv:2:3: the name \"a-b\" may hold only letters, digits"},
        {"id\tname\tA\n1\tint\tx\n", "t.tsv:2:3: the name \"int\" is a C or C++ keyword"},
        {"id\tname\tA\n1\tX\tx\n2\tX\ty\n", "t.tsv:3:3: the name X is repeated (first given on line 2)"},
        {"id\tname\tA\tname\n", "t.tsv:1:11: the header has a second column \"name\""},
        {"id\tformat\tA\n1\tyes\tx\n", "t.tsv:2:3: the format mark \"yes\" is not \"c\", \"no\" or empty"},
        {"id\tcomment\tA\n1\t\\q\tx\n", "t.tsv:2:3: \\q is not an escape"},
        {"id\tcomment\n", "t.tsv:1:11: the header names no language column"},
        {"id\tA\tB\n1\n", "t.tsv:2:1: the row has 1 cell, the header has 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        Write("t.tsv", c.table);
        const Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // This table is good enough for compile, but header has nothing to write without names. It
    // must say so and leave no file.
    Write("t.tsv", "id\tA\n1\tx\n");
    const Result r = Run({"header", "t.tsv", "-o", "ids.h"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.tsv:1:1: the table has no name column"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(File("ids.h")));
}

// Export, translate, change the source, msgmerge, import, compile: what
// gettext's tools make of our files, and what we make of theirs.
TEST_F(TranslationTest, SourceChangesReachTranslatorsThroughMsgmerge) {
    for (const char* program : {"msgmerge", "msgfmt"})
        ASSERT_TRUE(HaveProgram(program)) << program << " is needed (scripts/install-deps.sh installs gettext)";
    Write("t.tsv",
          "id\tname\tcomment\tEnglish\tDeutsch\n"
          "1\tIDS_OPEN\tMenu item\tOpen the file\t\n"
          "2\tIDS_FILES\t\t%d files\t\n"
          "3\tIDS_QUIT\t\tQuit\t\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Result r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "de.po: 0 translated, 0 fuzzy, 3 untranslated\n") << "filled texts are not translations";

    // The translator's work.
    std::string po = ReadText(File("de.po"));
    // Plays the translator by filling in the first empty msgstr after each msgctxt; searching from
    // the entry on keeps empty ones further up out of reach. The 9 is the length of msgstr "" with
    // its space and quotes.
    for (const auto& [id, translation] : std::vector<std::pair<std::string, std::string>>{
             {"1", "Die Datei öffnen"}, {"2", "%d Dateien"}, {"3", "Beenden"}}) {
        const size_t entry = po.find("msgctxt \"" + id + "\"");
        ASSERT_NE(entry, std::string::npos);
        po.replace(po.find("msgstr \"\"", entry), 9, "msgstr \"" + translation + "\"");
    }
    Write("de.po", po);
    r = Run({"import-po", "de.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 entries changed (3 texts)"), std::string::npos) << r.out;

    // The source text of id 1 changes; the template goes through msgmerge.
    std::string table = ReadText(File("t.tsv"));
    // The 13 is the length of "Open the file". Only the English cell changes, so the German one
    // still holds the translation of the old text.
    table.replace(table.find("Open the file"), 13, "Open the files");
    Write("t.tsv", table);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    r = Run({"export-pot", "t.mlg", "--table", "t.tsv", "-o", "t.pot"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "t.pot: 3 texts\n");
    // The old translations come first and the new template second. The text of id 1 no longer
    // matches exactly, so msgmerge keeps its translation as fuzzy, and --previous makes it record
    // the old text in a "#|" line.
    Said said = Shell("msgmerge --quiet --previous -o " + Quoted(File("merged.po")) + " " + Quoted(File("de.po")) +
                      " " + Quoted(File("t.pot")));
    ASSERT_EQ(said.status, 0) << said.text;
    const std::string merged = ReadText(File("merged.po"));
    EXPECT_NE(merged.find("#. Menu item\n"), std::string::npos) << merged;
    EXPECT_NE(merged.find("#, fuzzy"), std::string::npos) << merged;
    EXPECT_NE(merged.find("#| msgid \"Open the file\"\n"), std::string::npos) << merged;
    // The flag line must read exactly "#, c-format", which also shows that id 2 did not become
    // fuzzy.
    EXPECT_NE(merged.find("#, c-format\nmsgctxt \"2\""), std::string::npos) << merged;
    said = Shell("msgfmt --check --statistics -o /dev/null " + Quoted(File("merged.po")));
    EXPECT_EQ(said.status, 0) << said.text;
    EXPECT_NE(said.text.find("2 translated messages, 1 fuzzy translation"), std::string::npos) << said.text;

    // Our own export with the previous file says the same.
    r = Run({"export-po", "t.mlg", "--lang", "1", "--previous", "de.po", "-o", "fresh.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "fresh.po: 2 translated, 1 fuzzy, 0 untranslated\n");
    const std::string fresh = ReadText(File("fresh.po"));
    EXPECT_NE(fresh.find("#, fuzzy\n#| msgid \"Open the file\"\nmsgctxt \"1\"\nmsgid \"Open the files\"\n"
                         "msgstr \"Die Datei öffnen\"\n"),
              std::string::npos)
        << fresh;
    said = Shell("msgfmt --check -o /dev/null " + Quoted(File("fresh.po")));
    EXPECT_EQ(said.status, 0) << said.text;

    // The fuzzy entry stays out of the table until the translator has seen it.
    const std::string before = ReadText(File("t.tsv"));
    // Ids 2 and 3 already stand in the table with the same texts and id 1 is fuzzy, so the import
    // has nothing to write and the table must stay the same byte for byte.
    r = Run({"import-po", "merged.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0 entries changed (0 texts), 2 unchanged, 0 untranslated, 1 fuzzy left out"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadText(File("t.tsv")), before);
    // Until then its translation is stale: compile ships the new base text.
    r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("language 1 (Deutsch): 1 stale translation left out"), std::string::npos) << r.err;
    // Ids 2 and 3 are the translated ones. Id 1 counts as the same as the base because it was
    // filled with "Open the files".
    r = Run({"check", "t.mlg"});
    EXPECT_NE(r.out.find("Lang001: 2 translated, 1 same as the base language"), std::string::npos) << r.out;
}

TEST_F(TranslationTest, ExportTellsFilledTextsFromTranslationsThatAreTheSame) {
    // "OK" is translated as "OK"; "Cancel" is not translated and filled.
    Write("t.tsv", "id\tEnglish\tDeutsch\n1\tOK\tOK\n2\tCancel\t\n3\tYes\tJa\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    struct Case {
        std::vector<std::string> options;
        const char* summary;
        const char* ok;  // the entry of id 1
    };
    // In the compiled file, a filled "Cancel" and a translated "OK" look alike: both equal their
    // base text. Without the table both are exported as untranslated, leaving only "Ja". With it,
    // the non-empty cell shows that "OK" is a translation, and the count rises to 2.
    const std::vector<Case> cases = {
        {{}, "de.po: 1 translated, 0 fuzzy, 2 untranslated\n", "msgctxt \"1\"\nmsgid \"OK\"\nmsgstr \"\"\n"},
        {{"--table", "t.tsv"},
         "de.po: 2 translated, 0 fuzzy, 1 untranslated\n",
         "msgctxt \"1\"\nmsgid \"OK\"\nmsgstr \"OK\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        std::vector<std::string> args = {"export-po", "t.mlg", "--lang", "1", "-o", "de.po"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.summary);
        const std::string po = ReadText(File("de.po"));
        EXPECT_NE(po.find(c.ok), std::string::npos) << po;
        EXPECT_NE(po.find("msgctxt \"2\"\nmsgid \"Cancel\"\nmsgstr \"\"\n"), std::string::npos) << po;
    }
}

TEST_F(TranslationTest, StrictCheckFailsOnWarnings) {
    // A repeated id: the library copes, check warns.
    WriteBytes(File("w.mlg"), mlg::Build({{0, {{1, 0, u"a"}, {1, 0, u"b"}}}}).bytes);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Both runs find the same single warning; --strict changes the exit status and adds its
    // reason. The line end directly after "1 warning" in the first case proves that the reason is
    // absent there.
    const std::vector<Case> cases = {
        {{"check", "w.mlg"}, 0, "0 errors, 1 warning\n"},
        {{"check", "w.mlg", "--strict"}, 1, "0 errors, 1 warning (--strict: warnings fail the check)\n"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

}  // namespace
