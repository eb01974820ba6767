// What the table tells beyond texts: length limits, accelerators, the
// languages' IDs in the labels (against a settings file, and the settings
// file written from them), and the pseudo-language column.
#include <gtest/gtest.h>

#include "test_support.h"
#include "tool_run.h"

namespace {

using TableColumnsTest = ToolTest;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TableColumnsTest, TextsLongerThanTheirLimitAreErrorsAndReachPoAsMaxLength) {
    Write("t.tsv",
          "id\tmaxlen\tEnglish\tDeutsch\n"
          "1\t5\tOpen\tÖffnen\n"
          "2\t4\tClose\tZu\n"
          "3\t\tQuit\tProgramm beenden\n"
          "4\t6\t\\u00E9t\xC3\xA9\t\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n");
    // Compiling accepts texts that are too long; only check, given the table, reports them.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Result r = Run({"check", "t.mlg", "--table", "t.tsv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "id 1, language 1: the text has 6 UTF-16 units, more than its limit of 5: \"Öffnen\""))
        << r.out;
    EXPECT_TRUE(Has(r.out, "id 2, language 0: the text has 5 UTF-16 units, more than its limit of 4")) << r.out;
    EXPECT_FALSE(Has(r.out, "id 3,")) << r.out;
    EXPECT_FALSE(Has(r.out, "id 4,")) << "six units fit six" << r.out;
    EXPECT_TRUE(Has(r.out, "2 errors")) << r.out;
    EXPECT_EQ(Run({"check", "t.mlg"}).status, 0) << "without the table there are no limits";

    r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string po = ReadText(File("de.po"));
    // The limit is written as a flag line between the reference and msgctxt; id 3, which has none,
    // gets no such line.
    EXPECT_TRUE(Has(po, "#: id:1\n#, max-length:5\nmsgctxt \"1\"")) << po;
    EXPECT_TRUE(Has(po, "#: id:3\nmsgctxt \"3\"")) << po;
    ASSERT_TRUE(HaveProgram("msgfmt"));
    EXPECT_EQ(std::system(("msgfmt --check -o /dev/null " + File("de.po")).c_str()), 0) << "max-length is a flag msgfmt accepts";

    // 0 and 65536 lie just outside the range, the others are not plain numbers. These stop compile
    // itself, unlike a text that is too long. The cell starts at column 3, after the id and a tab.
    for (const char* bad : {"0", "65536", "x", "-1"}) {
        Write("bad.tsv", std::string("id\tmaxlen\tEnglish\n1\t") + bad + "\tOpen\n");
        r = Run({"compile", "bad.tsv", "-o", "bad.mlg"});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(Has(r.err, "bad.tsv:2:3: the length limit \"" + std::string(bad) +
                                   "\" is not a number from 1 to 65535 (empty for none)"))
            << r.err;
    }
}

TEST_F(TableColumnsTest, TranslationsThatLoseOrAddAnAcceleratorAreWarnings) {
    // Rows 1 and 2 lose and add an accelerator. The others must stay silent: row 3 only moves it
    // to another letter, && in row 4 stands for a literal ampersand, the & before a space in row 5
    // marks no letter, and row 6 has one on each side once && is left out.
    Write("t.tsv",
          "id\tEnglish\tDeutsch\n"
          "1\t&File\tDatei\n"
          "2\t&Edit\t&Be&arbeiten\n"
          "3\t&View\t&Ansicht\n"
          "4\tTom && Jerry\tTom und Jerry\n"
          "5\tSave & close\tSpeichern\n"
          "6\tE&xit && quit\tBe&enden\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Result r = Run({"check", "t.mlg"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "warning: id 1, language 1: the base text has one accelerator (&), the translation none: "
                           "base text \"&File\", translation \"Datei\""))
        << r.out;
    EXPECT_TRUE(Has(r.out, "warning: id 2, language 1: the base text has one accelerator (&), the translation 2"))
        << r.out;
    for (const char* fine : {"id 3,", "id 4,", "id 5,", "id 6,"}) EXPECT_FALSE(Has(r.out, fine)) << fine << r.out;
    EXPECT_TRUE(Has(r.out, "0 errors, 2 warnings")) << r.out;
    // Warnings alone leave the status at 0; --strict makes the same two fail the run.
    EXPECT_EQ(Run({"check", "t.mlg", "--strict"}).status, 1);
}

// The last label has two pairs of brackets: only the final one is the language ID, and "[Brasil]"
// stays part of the name.
const char kLabelled[] =
    "id\tEnglish [0x0409]\tDeutsch [0x0407]\tРусский [0x0419]\tPortuguês [Brasil] [0x0416]\n1\tOpen\tÖffnen\tОткрыть\tAbrir\n";

TEST_F(TableColumnsTest, IniWritesTheSettingsFileThatCheckHoldsAgainstTheLabels) {
    Write("t.tsv", kLabelled);
    Result r = Run({"ini", "t.tsv", "-o", "ZLTlang.ini"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Names beyond ASCII: UTF-16LE with its byte-order mark, no warning.
    auto utf16 = [](const std::u16string& text) {
        // Low byte first: "Р", U+0420, becomes the bytes 20 04.
        std::string bytes = "\xFF\xFE";
        for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        return bytes;
    };
    // The ACP values follow from the IDs alone: 0x0419 gives the Cyrillic code page 1251, the
    // other three 1252. The name is the label without its ID.
    const std::u16string written =
        u"; Written by zltlang ini from t.tsv.\n[main]\nNumberLangs=4\nDefaultLanguage=0\n"
        u"[Lang000]\nNAME=English\nID=0x0409\nACP=1252\n"
        u"[Lang001]\nNAME=Deutsch\nID=0x0407\nACP=1252\n"
        u"[Lang002]\nNAME=Русский\nID=0x0419\nACP=1251\n"
        u"[Lang003]\nNAME=Português [Brasil]\nID=0x0416\nACP=1252\n";
    EXPECT_EQ(ReadText(File("ZLTlang.ini")), utf16(written));
    EXPECT_FALSE(Has(r.err, "warning")) << r.err;
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    r = Run({"check", "t.mlg", "--ini", "ZLTlang.ini", "--table", "t.tsv"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "Lang002  Русский")) << r.out;

    // An ASCII table gives an ASCII file.
    Write("ascii.tsv", "id\tEnglish [0x0409]\tDeutsch [0x0407]\n1\tOpen\tOeffnen\n");
    ASSERT_EQ(Run({"ini", "ascii.tsv", "-o", "ascii.ini"}).status, 0);
    // Nine single bytes at the very start show that there is neither a byte-order mark nor a
    // second byte per character.
    EXPECT_EQ(ReadText(File("ascii.ini")).substr(0, 9), "; Written");

    // Two sections swapped: the file loads, but the languages are mislabelled.
    std::u16string swapped = written;
    // Only Lang001's ID changes here, and the replacement is as long as the nine units it
    // replaces. Everything else stays valid, so the label comparison is the only thing that can
    // fail.
    swapped.replace(swapped.find(u"ID=0x0407"), 9, u"ID=0x0401");
    Write("swapped.ini", utf16(swapped));
    r = Run({"check", "t.mlg", "--ini", "swapped.ini", "--table", "t.tsv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "swapped.ini: Lang001 (Deutsch) has the ID 0x0401, but t.tsv labels language 1 "
                           "\"Deutsch [0x0407]\" with 0x0407"))
        << r.out;
    EXPECT_EQ(Run({"check", "t.mlg", "--ini", "swapped.ini"}).status, 0) << "without the table nothing tells";

    struct Bad {
        std::string labels;
        std::string says;
    };
    // Labels that compile into a table but cannot become a section of the settings file: one
    // without an ID, one whose language has no ANSI code page to write as ACP, and one whose name
    // holds a forbidden sequence.
    const std::vector<Bad> bads = {
        {"English [0x0409]\tDeutsch", "language 1 (\"Deutsch\"): the label names no language ID"},
        {"English [0x0409]\tՀայերեն [0x042B]",
         "Windows has no ANSI code page for the language ID 0x042B"},
        {"English // UK [0x0809]", "the name holds \"//\" or \";\""},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.labels);
        Write("bad.tsv", "id\t" + b.labels + "\n");
        r = Run({"ini", "bad.tsv", "-o", "bad.ini"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.err, b.says)) << r.err;
        EXPECT_TRUE(Has(r.err, "bad.tsv: nothing written")) << r.err;
        // A refused table must not leave a partial file behind. Since every case uses the same
        // output name, this also shows that none of the earlier ones wrote it.
        EXPECT_FALSE(fs::exists(File("bad.ini")));
    }
    // This label is malformed rather than unsuitable, so the message has a position: "id", a tab
    // and "English " fill columns 1 to 11, and the bracket stands at 12.
    Write("bad.tsv", "id\tEnglish [0x1234567]\n");
    r = Run({"ini", "bad.tsv", "-o", "bad.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "bad.tsv:1:12: the brackets at the end of the label \"English [0x1234567]\" hold no "
                           "language ID from 0 to 0xFFFF"))
        << r.err;
}

TEST_F(TableColumnsTest, PseudoAddsALongerAccentedColumnThatKeepsDirectivesAndAccelerators) {
    // The comment line and CRLF ends must survive, and each row tests one rule: an accelerator, a
    // tight limit, line breaks at the ends, characters outside code page 1252, a limit too small
    // for brackets, and directives.
    const std::string table =
        "# menu\r\n"
        "id\tname\tmaxlen\tEnglish [0x0409]\tDeutsch [0x0407]\r\n"
        "1\tIDS_OPEN\t\t&Open file\t&Datei öffnen\r\n"
        "2\t\t12\t%d files\t%d Dateien\r\n"
        "3\t\t\t\\nLine one\\n\t\r\n"
        "4\t\t\tArrow \xE2\x86\x92 here \xF0\x9F\x98\x80\t\r\n"
        "5\t\t8\tSave it\t\r\n"
        "6\t\t\t100%% of %1$s\t\r\n";
    Write("t.tsv", table);
    Result r = Run({"pseudo", "t.tsv", "-o", "p.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "t.tsv: language 2 (Pseudo [0x0501]): 6 texts pseudo-translated\n");
    // Row 2 fills its limit of 12: two brackets, eight characters and two tildes. In row 5 seven
    // characters and two brackets would make 9, over the limit of 8, so the brackets go and one
    // tilde fills up. Line breaks at the ends stay outside the brackets. The arrow and the emoji
    // each become one "?", and %d, %%, %1$s and & are left alone.
    const std::string expected =
        "# menu\r\n"
        "id\tname\tmaxlen\tEnglish [0x0409]\tDeutsch [0x0407]\tPseudo [0x0501]\r\n"
        "1\tIDS_OPEN\t\t&Open file\t&Datei öffnen\t[&Opéñ fîlé~~~~]\r\n"
        "2\t\t12\t%d files\t%d Dateien\t[%d fîléš~~]\r\n"
        "3\t\t\t\\nLine one\\n\t\t\\n[Lîñé öñé~~~~]\\n\r\n"
        "4\t\t\tArrow \xE2\x86\x92 here \xF0\x9F\x98\x80\t\t[Årröw ? héré ?~~~~~~]\r\n"
        "5\t\t8\tSave it\t\tŠåvé ît~\r\n"
        "6\t\t\t100%% of %1$s\t\t[100%% öf %1$s~~~~~~]\r\n";
    EXPECT_EQ(ReadText(File("p.tsv")), expected);

    // Again on its own output: the column is written anew, not added.
    r = Run({"pseudo", "p.tsv", "-o", "q.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(File("q.tsv")), expected);

    // The column compiles, passes the checks and fits code page 1252.
    ASSERT_EQ(Run({"compile", "p.tsv", "-o", "p.mlg"}).status, 0);
    ASSERT_EQ(Run({"ini", "p.tsv", "-o", "p.ini"}).status, 0);
    // The table brings the length limits and the settings file the code page, so this one run
    // tests the new column against both.
    r = Run({"check", "p.mlg", "--table", "p.tsv", "--ini", "p.ini"});
    EXPECT_TRUE(Has(r.out, "Lang002: every character fits code page 1252")) << r.out;
    EXPECT_TRUE(Has(r.out, "0 errors")) << r.out;
    EXPECT_FALSE(Has(r.out, "language 2:")) << r.out;
}

}  // namespace
