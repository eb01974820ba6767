// What a translator's file may not bring into the table, translations that
// their base texts have left behind (stale ones) through check, export-po
// and compile, and the built-in plural rules against gettext's msginit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "support/plural.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

class ExchangeTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        Write("t.tsv", kTable);
    }
    static constexpr const char* kTable =
        "id\tname\tplural\tEnglish [0x0409]\tFrançais [0x040C]\tÍslenska [0x040F]\n"
        "1\tIDS_OPEN\t\tOpen\t\t\n"
        "2\tIDS_SAVE\t\tSave\tEnregistrer\\u00A0!\t\n"
        "3\t\t\tLine %u, Col %u\t\t\n"
        "10\tIDS_FILES\tIDS_FILES\tOne file\t\t\n"
        "11\t\tIDS_FILES\t%d files\t\t\n";

    static std::string Header(const std::string& fields) {
        return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n" + fields + "\n";
    }
};

TEST_F(ExchangeTest, RefusedFilesWriteNothingAndNameTheLine) {
    struct Case {
        const char* name;
        std::string po;
        size_t lang;
        const char* says;
    };
    const std::string fr = Header("\"Language: fr\\n\"\n");
    const std::vector<Case> cases = {
        {"msgid is an older base text",
         fr + "msgctxt \"3\"\nmsgid \"Line %u, Column %u\"\nmsgstr \"Ligne %u, colonne %u\"\n", 1,
         "u.po:6:1: id 3: the entry translates \"Line %u, Column %u\", but the base text (language 0) is now "
         "\"Line %u, Col %u\""},
        {"msgid damaged by a converter", fr + "msgctxt \"1\"\nmsgid \"Open\\\\\\\\\"\nmsgstr \"Ouvrir\"\n", 1,
         "u.po:6:1: id 1: the entry translates"},
        {"German file into the French column",
         Header("\"Language: de\\n\"\n") + "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n", 1,
         "u.po:1:1: the file is of the language \"de\" (0x0007 and others), but language 1 (Français [0x040C]) is "
         "0x040C (fr-FR)"},
        {"country other than the column's",
         Header("\"Language: fr_CA\\n\"\n") + "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n", 1,
         "the file is of the language \"fr_CA\" (0x0C0C)"},
        {"Plural-Forms of the same count but another rule",
         Header("\"Language: is\\n\"\n\"Plural-Forms: nplurals=2; plural=n != 1;\\n\"\n") +
             "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Opna\"\n",
         2, "gives the count 21 form 1, but language 2 has 2 forms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("u.po", c.po);
        const Result r = Run({"import-po", "u.po", "--lang", std::to_string(c.lang), "--into", "t.tsv"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;
        EXPECT_EQ(ReadText(File("t.tsv")), kTable);
    }
}

TEST_F(ExchangeTest, IdsComeFromEveryFormOfMsgctxtAndCellsKeepTheirEscapes) {
    const std::string po = Header("\"Language: fr\\n\"\n") +
                           "msgctxt \"IDS_OPEN:1\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n\n"
                           "msgctxt \"id:3\"\nmsgid \"Line %u, Col %u\"\nmsgstr \"Ligne %u, col %u\"\n\n"
                           "msgctxt \"2\"\nmsgid \"Save\"\nmsgstr \"Enregistrer\xC2\xA0?\"\n";
    Write("u.po", po);
    const Result r = Run({"import-po", "u.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 entries changed (3 texts), 0 unchanged"), std::string::npos) << r.out;
    const std::string table = ReadText(File("t.tsv"));
    EXPECT_NE(table.find("1\tIDS_OPEN\t\tOpen\tOuvrir\t\t1:Open\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\tEnregistrer\\u00A0?\t"), std::string::npos) << "the cell wrote its no-break space so";
    EXPECT_NE(table.find("3\t\t\tLine %u, Col %u\tLigne %u, col %u\t\t1:Line %u, Col %u\n"), std::string::npos);
}

TEST_F(ExchangeTest, AnEditedBaseTextMakesItsTranslationsStaleUntilTheyAreImportedAgain) {
    Write("u.po", Header("\"Language: fr_FR\\n\"\n") +
                      "msgctxt \"3\"\nmsgid \"Line %u, Col %u\"\nmsgstr \"Ligne %u, col %u\"\n\n"
                      "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n");
    ASSERT_EQ(Run({"import-po", "u.po", "--lang", "1", "--into", "t.tsv"}).status, 0);
    std::string table = ReadText(File("t.tsv"));
    table.replace(table.find("\tLine %u, Col %u\tLigne"), 16, "\tLine %u, Column %u");
    Write("t.tsv", table);

    // check: a warning at the cell, an error under --strict.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "keep.mlg", "--keep-stale"}).status, 0);
    Result r = Run({"check", "keep.mlg", "--table", "t.tsv"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("t.tsv:4:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("warning: id 3, language 1 (Français [0x040C]): stale: the translation was made for the "
                         "base text \"Line %u, Col %u\", which is now \"Line %u, Column %u\""),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("id 1, language 1"), std::string::npos) << "id 1 is current";
    EXPECT_EQ(Run({"check", "keep.mlg", "--table", "t.tsv", "--strict"}).status, 1);

    // compile: the base text ships; --keep-stale shipped the translation.
    r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("language 1 (Français [0x040C]): 1 stale translation left out"), std::string::npos) << r.err;
    r = Run({"dump", "t.mlg"});
    EXPECT_NE(r.out.find("3\tLine %u, Column %u\tLine %u, Column %u\t"), std::string::npos) << r.out;
    EXPECT_NE(Run({"dump", "keep.mlg"}).out.find("3\tLine %u, Column %u\tLigne %u, col %u\t"), std::string::npos);

    // export-po: fuzzy, with the base text it was made for as the previous msgid.
    r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "fr.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 translated, 1 fuzzy"), std::string::npos) << r.out;
    std::string po = ReadText(File("fr.po"));
    EXPECT_NE(po.find("#, fuzzy, c-format\n#| msgid \"Line %u, Col %u\"\nmsgctxt \"3\"\nmsgid \"Line %u, Column %u\"\n"
                      "msgstr \"Ligne %u, col %u\"\n"),
              std::string::npos)
        << po;
    if (HaveProgram("msgfmt")) {
        EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + File("fr.po") + "'").c_str()), 0);
    }

    // The translator reviews it: imported again, it is current.
    const std::string mark = "#, fuzzy, c-format\n#| msgid \"Line %u, Col %u\"\n";
    po.replace(po.find(mark), mark.size(), "#, c-format\n");
    po.replace(po.find("Ligne %u, col %u"), 16, "Ligne %u, colonne %u");
    Write("fr.po", po);
    r = Run({"import-po", "fr.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadText(File("t.tsv")).find("\tLigne %u, colonne %u\t\t1:Line %u, Column %u\n"), std::string::npos)
        << ReadText(File("t.tsv"));
    r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    EXPECT_EQ(r.err.find("stale"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"check", "t.mlg", "--table", "t.tsv", "--strict"}).status, 0);

    // A stale translation taken on purpose is recorded as such.
    Write("old.po", Header("") + "msgctxt \"1\"\nmsgid \"Opn\"\nmsgstr \"Ouvrez\"\n");
    EXPECT_EQ(Run({"import-po", "old.po", "--lang", "1", "--into", "t.tsv"}).status, 1);
    r = Run({"import-po", "old.po", "--lang", "1", "--into", "t.tsv", "--stale"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadText(File("t.tsv")).find("1\tIDS_OPEN\t\tOpen\tOuvrez\t\t1:Opn\n"), std::string::npos);
    EXPECT_NE(Run({"check", "t.mlg", "--table", "t.tsv"}).out.find("id 1, language 1 (Français [0x040C]): stale"),
              std::string::npos);
}

TEST_F(ExchangeTest, SourceCellsThatAreNoRecordsAreRefusedWithTheirColumn) {
    struct Case {
        const char* cell;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{{"Open", "t.tsv:2:8: the source cell: a record must be"},
                                           {"0:Open", "t.tsv:2:8: the source cell: \"0\" is no language index"},
                                           {"1:Open|1:Opn", "t.tsv:2:15: the source cell: language 1 has two"},
                                           {"3:Open", "\"3\" is no language index of a translation (1 to 2)"},
                                           {"1:Op\\x", "\\x is not an escape"}}) {
        SCOPED_TRACE(c.cell);
        Write("t.tsv", std::string("id\tEnglish\tsource\tDeutsch\tFrançais\n1\tOpen\t") + c.cell + "\tAuf\t\n");
        const Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    Write("t.tsv", "id\tEnglish\tsource\tDeutsch\tFrançais\n1\tOpen|x\t1,2:Open\\u007Cx\tAuf\tOuvrir\n");
    const Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("stale"), std::string::npos) << r.err;
}

}  // namespace

namespace {

std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// Each built-in rule gives every count the form msginit's rule gives it,
// where msginit knows the language.
TEST(BuiltInPluralRules, AgreeWithMsginit) {
    if (!HaveProgram("msginit")) GTEST_SKIP() << "msginit (gettext) is not installed";
    TempDir dir;
    WriteText(dir.File("e.pot"), "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n");
    const std::vector<std::pair<uint16_t, const char*>> languages = {
        {0x0401, "ar"}, {0x0402, "bg"}, {0x0403, "ca"}, {0x0804, "zh_CN"}, {0x0405, "cs"}, {0x0406, "da"},
        {0x0407, "de"}, {0x0408, "el"}, {0x0409, "en"}, {0x0C0A, "es"},    {0x040B, "fi"}, {0x040C, "fr"},
        {0x040D, "he"}, {0x040E, "hu"}, {0x040F, "is"}, {0x0410, "it"},    {0x0411, "ja"}, {0x0412, "ko"},
        {0x0413, "nl"}, {0x0414, "nb"}, {0x0415, "pl"}, {0x0416, "pt_BR"}, {0x0816, "pt"}, {0x0418, "ro"},
        {0x0419, "ru"}, {0x041A, "hr"}, {0x081A, "sr"}, {0x041B, "sk"},    {0x041D, "sv"}, {0x041E, "th"},
        {0x041F, "tr"}, {0x0421, "id"}, {0x0422, "uk"}, {0x0423, "be"},    {0x0424, "sl"}, {0x0425, "et"},
        {0x0426, "lv"}, {0x0427, "lt"}, {0x042A, "vi"}, {0x042F, "mk"},    {0x0438, "fo"}, {0x043A, "mt"},
        {0x083C, "ga"}, {0x0452, "cy"}};
    size_t compared = 0;
    for (const auto& [id, code] : languages) {
        SCOPED_TRACE(code);
        const std::string out = Output("msginit --no-translator --no-wrap -l " + std::string(code) + " -i '" +
                                       dir.File("e.pot") + "' -o -");
        const size_t at = out.find("Plural-Forms: ");
        const char* ours = PluralBuiltInRule(id);
        ASSERT_NE(ours, nullptr);
        if (at == std::string::npos) continue;  // msginit does not know the language
        const std::string theirs = out.substr(at + 14, out.find("\\n", at) - at - 14);
        PluralRule a, b;
        ASSERT_EQ(PluralParse(ours, std::strlen(ours), &a), 1);
        ASSERT_EQ(PluralParse(theirs.data(), theirs.size(), &b), 1) << theirs;
        EXPECT_EQ(a.forms, b.forms) << theirs;
        for (uint64_t n = 0; n <= 100000; ++n)
            ASSERT_EQ(PluralForm(&a, n), PluralForm(&b, n)) << "n = " << n << ": ours " << ours << ", msginit's " << theirs;
        ++compared;
    }
    EXPECT_GE(compared, 30u) << "msginit knows fewer languages than expected";
}

}  // namespace
