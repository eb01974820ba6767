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

// Gives each test a fresh t.tsv with three languages, which the tests address by index: 0 is the
// English base text, 1 French, 2 Icelandic.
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

// Runs one import for each reason to refuse a file and checks the exit status, the message with
// its position, and that the table is untouched.
TEST_F(ExchangeTest, RefusedFilesWriteNothingAndNameTheLine) {
    struct Case {
        const char* name;
        std::string po;
        size_t lang;
        const char* says;
    };
    const std::string fr = Header("\"Language: fr\\n\"\n");
    // The number in each case is the language the file is imported into. In the plural case the
    // error names id 11 although msgctxt says 10, because msgid_plural is compared with the base
    // text of the second form's row. In the last case both rules have two forms, but n != 1 gives
    // 21 form 1, while Icelandic counts 21 like 1 and gives it form 0.
    const std::vector<Case> cases = {
        {"msgid is an older base text",
         fr + "msgctxt \"3\"\nmsgid \"Line %u, Column %u\"\nmsgstr \"Ligne %u, colonne %u\"\n", 1,
         "u.po:6:1: id 3: the entry translates \"Line %u, Column %u\", but the base text (language 0) is now "
         "\"Line %u, Col %u\""},
        {"msgid damaged by a converter", fr + "msgctxt \"1\"\nmsgid \"Open\\\\\\\\\"\nmsgstr \"Ouvrir\"\n", 1,
         "u.po:6:1: id 1: the entry translates"},
        {"msgid_plural is an older base text",
         fr + "msgctxt \"10\"\nmsgid \"One file\"\nmsgid_plural \"%d documents\"\nmsgstr[0] \"%d fichier\"\n"
              "msgstr[1] \"%d fichiers\"\n",
         1, "u.po:6:1: id 11: the entry translates \"%d documents\", but the base text (language 0) is now \"%d files\""},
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
        // The comparison is of the whole table, byte for byte. It also ensures that the next case
        // starts from the same table, since t.tsv is written once for all cases.
        EXPECT_EQ(ReadText(File("t.tsv")), kTable);
    }
}

TEST_F(ExchangeTest, IdsComeFromEveryFormOfMsgctxtAndCellsKeepTheirEscapes) {
    // The three entries name their rows in three ways: name and id ("IDS_OPEN:1"), a prefixed id
    // ("id:3") and the bare id ("2"). The last one carries a raw UTF-8 no-break space, to be
    // compared with the escape that its table cell used before.
    const std::string po = Header("\"Language: fr\\n\"\n") +
                           "msgctxt \"IDS_OPEN:1\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n\n"
                           "msgctxt \"id:3\"\nmsgid \"Line %u, Col %u\"\nmsgstr \"Ligne %u, col %u\"\n\n"
                           "msgctxt \"2\"\nmsgid \"Save\"\nmsgstr \"Enregistrer\xC2\xA0?\"\n";
    Write("u.po", po);
    const Result r = Run({"import-po", "u.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 entries changed (3 texts), 0 unchanged"), std::string::npos) << r.out;
    const std::string table = ReadText(File("t.tsv"));
    // The import appends a source column whose record "1:Open" says that the translation for
    // language 1 was made from the base text "Open". Later runs compare this record with the
    // current base text to find stale translations.
    EXPECT_NE(table.find("1\tIDS_OPEN\t\tOpen\tOuvrir\t\t1:Open\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\tEnregistrer\\u00A0?\t"), std::string::npos) << "the cell wrote its no-break space so";
    EXPECT_NE(table.find("3\t\t\tLine %u, Col %u\tLigne %u, col %u\t\t1:Line %u, Col %u\n"), std::string::npos);
}

// Follows one translation through its whole life: imported, left behind by a changed base text,
// exported as fuzzy, corrected and imported again. The steps build on each other's t.tsv and must
// stay in this order.
TEST_F(ExchangeTest, AnEditedBaseTextMakesItsTranslationsStaleUntilTheyAreImportedAgain) {
    Write("u.po", Header("\"Language: fr_FR\\n\"\n") +
                      "msgctxt \"3\"\nmsgid \"Line %u, Col %u\"\nmsgstr \"Ligne %u, col %u\"\n\n"
                      "msgctxt \"1\"\nmsgid \"Open\"\nmsgstr \"Ouvrir\"\n");
    ASSERT_EQ(Run({"import-po", "u.po", "--lang", "1", "--into", "t.tsv"}).status, 0);
    std::string table = ReadText(File("t.tsv"));
    // The leading tab and the following "Ligne" pick the base cell and not the source record,
    // which also holds this text but after "1:". The 16 characters are the tab and the 15 of "Line
    // %u, Col %u"; the tab before "Ligne" stays.
    table.replace(table.find("\tLine %u, Col %u\tLigne"), 16, "\tLine %u, Column %u");
    Write("t.tsv", table);

    // check: a warning at the cell, an error under --strict.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "keep.mlg", "--keep-stale"}).status, 0);
    // keep.mlg was compiled with the stale translation in it, so the check meets that translation
    // both in the file and in the table.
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
    // Leaving out a stale translation does not fail the compile: the status is 0 and the notice
    // goes to the error stream.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("language 1 (Français [0x040C]): 1 stale translation left out"), std::string::npos) << r.err;
    r = Run({"dump", "t.mlg"});
    // In t.mlg the French column repeats the new base text, while keep.mlg still has the old
    // French text there. Both come from the same table and differ just by the option.
    EXPECT_NE(r.out.find("3\t\t\tLine %u, Column %u\tLine %u, Column %u\t"), std::string::npos) << r.out;
    EXPECT_NE(Run({"dump", "keep.mlg"}).out.find("3\t\t\tLine %u, Column %u\tLigne %u, col %u\t"), std::string::npos);

    // export-po: fuzzy, with the base text it was made for as the previous msgid.
    r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "fr.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Ids 1 and 2 count as translated and id 3 as fuzzy. Id 2 has no source record, and a
    // translation without one is not taken for stale.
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
    // Dropping the fuzzy flag and the previous msgid is what marks an entry as reviewed; c-format
    // has to stay on the flag line.
    po.replace(po.find(mark), mark.size(), "#, c-format\n");
    // "Ligne %u, col %u" is 16 characters long, which is the length replaced here.
    po.replace(po.find("Ligne %u, col %u"), 16, "Ligne %u, colonne %u");
    Write("fr.po", po);
    r = Run({"import-po", "fr.po", "--lang", "1", "--into", "t.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The import replaces the record as well as the text: the source cell now quotes "Line %u,
    // Column %u", so the translation counts as current again.
    EXPECT_NE(ReadText(File("t.tsv")).find("\tLigne %u, colonne %u\t\t1:Line %u, Column %u\n"), std::string::npos)
        << ReadText(File("t.tsv"));
    // This compile also renews t.mlg for the strict check below, which would fail on any warning
    // about a stale translation.
    r = Run({"compile", "t.tsv", "-o", "t.mlg"});
    EXPECT_EQ(r.err.find("stale"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"check", "t.mlg", "--table", "t.tsv", "--strict"}).status, 0);

    // A stale translation taken on purpose is recorded as such.
    Write("old.po", Header("") + "msgctxt \"1\"\nmsgid \"Opn\"\nmsgstr \"Ouvrez\"\n");
    // "Opn" is not the base text of id 1, so the plain import is refused. With --stale it is
    // accepted and the record keeps the msgid of the file, "1:Opn", not the current "Open", so
    // that check goes on reporting the translation.
    EXPECT_EQ(Run({"import-po", "old.po", "--lang", "1", "--into", "t.tsv"}).status, 1);
    r = Run({"import-po", "old.po", "--lang", "1", "--into", "t.tsv", "--stale"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadText(File("t.tsv")).find("1\tIDS_OPEN\t\tOpen\tOuvrez\t\t1:Opn\n"), std::string::npos);
    EXPECT_NE(Run({"check", "t.mlg", "--table", "t.tsv"}).out.find("id 1, language 1 (Français [0x040C]): stale"),
              std::string::npos);
}

// A broken source cell must stop the compile, because nothing could then tell which translations
// are stale.
TEST_F(ExchangeTest, SourceCellsThatAreNoRecordsAreRefusedWithTheirColumn) {
    struct Case {
        const char* cell;
        const char* says;
    };
    // Columns are counted from 1: "1", a tab, "Open" and a tab take columns 1 to 7, so the cell
    // starts at 8. In "1:Open|1:Opn" the second record follows 7 more characters and is reported
    // at 15. The source column is no language, so Deutsch is 1 and Français 2, and index 3 is out
    // of range.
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

// Returns what the command writes to its standard output; its error output is discarded and its
// exit status is not passed on. If the pipe cannot be opened the result is empty, which the caller
// sees as a language without a Plural-Forms line.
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
    // The full language ID matters, not just its primary language: 0x0416 (pt_BR) and 0x0816 (pt)
    // are both Portuguese, but gettext counts 0 as singular in the first and as plural in the
    // second.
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
        // --no-translator keeps msginit from asking for an address, and --no-wrap keeps the
        // Plural-Forms field on one line, without which the cut below would take only part of a
        // long rule.
        const std::string out = Output("msginit --no-translator --no-wrap -l " + std::string(code) + " -i '" +
                                       dir.File("e.pot") + "' -o -");
        const size_t at = out.find("Plural-Forms: ");
        const char* ours = PluralBuiltInRule(id);
        // Checked before the skip below, so a built-in rule is required for each listed language,
        // even one that msginit does not know.
        ASSERT_NE(ours, nullptr);
        if (at == std::string::npos) continue;  // msginit does not know the language
        // "Plural-Forms: " is 14 characters long. The end is the backslash and n that the PO file
        // spells out inside the quotes, not a real line break.
        const std::string theirs = out.substr(at + 14, out.find("\\n", at) - at - 14);
        PluralRule a, b;
        ASSERT_EQ(PluralParse(ours, std::strlen(ours), &a), 1);
        ASSERT_EQ(PluralParse(theirs.data(), theirs.size(), &b), 1) << theirs;
        EXPECT_EQ(a.forms, b.forms) << theirs;
        // The rules are compared by their results and not by their text, since the same rule can
        // be written in several ways. The assertion stops at the first differing count, so one
        // wrong rule does not print thousands of failures.
        for (uint64_t n = 0; n <= 100000; ++n)
            ASSERT_EQ(PluralForm(&a, n), PluralForm(&b, n)) << "n = " << n << ": ours " << ours << ", msginit's " << theirs;
        ++compared;
    }
    // Skipped languages do not fail, so without this floor a msginit that printed no rules at all
    // would let the test pass.
    EXPECT_GE(compared, 30u) << "msginit knows fewer languages than expected";
}

}  // namespace

namespace {

using PluralIndexTest = ToolTest;

// Ids 10 to 15 are one message with as many forms as each language needs: two in English and
// German, three in Russian, six in Arabic. Ids 12 to 15 thus have no base text. The full stops in
// ids 14 and 15 only tell these Arabic texts apart from ids 10 and 12.
const char kPluralTable[] =
    "id\tname\tplural\tformat\tEnglish [0x0409]\tDeutsch [0x0407]\tРусский [0x0419]\tالعربية [0x0401]\n"
    "1\tIDS_OPEN\t\t\tOpen\tÖffnen\tОткрыть\tفتح\n"
    "10\tIDS_FILES\tIDS_FILES\tc\tOne file\tEine Datei\t%d файл\t%d ملف\n"
    "11\t\tIDS_FILES\tc\t%d files\t%d Dateien\t%d файла\t%d ملفان\n"
    "12\t\tIDS_FILES\tc\t\t\t%d файлов\t%d ملفات\n"
    "13\t\tIDS_FILES\tc\t\t\t\t%d ملفًا\n"
    "14\t\tIDS_FILES\tc\t\t\t\t%d ملف.\n"
    "15\t\tIDS_FILES\tc\t\t\t\t%d ملفات.\n"
    "20\tIDS_SIZE\t\t\t%d bytes\t%d Bytes\t%d байт\t%d بايت\n";

// A file compiled from a table with plural messages reads on its own: check
// finds no false errors, its dump compiles back to the same bytes, export-po
// gives every form of the language's rule; the lookups find what they found
// in the same blocks without the index.
TEST_F(PluralIndexTest, CompiledFilesKnowTheirPluralMessagesWithoutTheTable) {
    Write("t.tsv", kPluralTable);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Write("s.ini", SettingsText({{"English", "0x0409", "1252"},
                                 {"Deutsch", "0x0407", "1252"},
                                 {"Russian", "0x0419", "1251"},
                                 {"Arabic", "0x0401", "1256"}}));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", "t.mlg"}, {"check", "t.mlg", "--ini", "s.ini"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("0 errors, 0 warnings"), std::string::npos) << r.out;
        // Ids 12 to 15 exist in translations only. Unless check knows them as further plural
        // forms, it has to report them as texts that block 0 lacks.
        EXPECT_EQ(r.out.find("not in block 0"), std::string::npos) << r.out;
    }
    Result r = Run({"dump", "t.mlg", "-o", "d.tsv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(Run({"compile", "d.tsv", "-o", "d.mlg"}).status, 0) << "no --no-format-check needed";
    // Equal bytes show that the dump, made without the table, lost nothing that compile puts into
    // the file, the plural grouping included.
    EXPECT_EQ(Bytes(File("d.mlg")), Bytes(File("t.mlg")));

    struct Export {
        const char* lang;
        std::vector<std::string> has;
    };
    // The languages are German (1), Russian (2) and Arabic (3). The German part ends with an empty
    // line, which proves that no msgstr[2] follows; the Arabic one needs the last forms, 4 and 5.
    for (const Export& e : std::vector<Export>{
             {"2", {"msgstr[0] \"%d файл\"\nmsgstr[1] \"%d файла\"\nmsgstr[2] \"%d файлов\"\n"}},
             {"3", {"msgstr[4] \"%d ملف.\"\nmsgstr[5] \"%d ملفات.\"\n", "Plural-Forms: nplurals=6;"}},
             {"1", {"msgstr[0] \"Eine Datei\"\nmsgstr[1] \"%d Dateien\"\n\n"}}}) {
        SCOPED_TRACE(e.lang);
        r = Run({"export-po", "t.mlg", "--lang", e.lang, "-o", "x.po"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string po = ReadText(File("x.po"));
        for (const std::string& part : e.has) EXPECT_NE(po.find(part), std::string::npos) << part << "\n" << po;
        // Id 11 belongs to the message of id 10 and must not show up a second time as an entry of
        // its own.
        EXPECT_EQ(po.find("msgctxt \"11\""), std::string::npos) << po;
    }

    // The loader reads neither bytes 2 to 5 nor what follows the blocks.
    std::vector<uint8_t> plain = Bytes(File("t.mlg"));
    // Bytes 2 to 5 hold the offset of the plural index, highest byte first: 00 00 01 2C would be
    // 256 + 44 = 300.
    const uint32_t indexAt = uint32_t(plain[2]) << 24 | uint32_t(plain[3]) << 16 | uint32_t(plain[4]) << 8 | plain[5];
    ASSERT_GT(indexAt, 0u);
    ASSERT_LT(indexAt, plain.size());
    // Cutting the file at the index and clearing the offset leaves the same blocks with no index,
    // to compare lookups against.
    plain.resize(indexAt);
    plain[2] = plain[3] = plain[4] = plain[5] = 0;
    WriteText(File("plain.mlg"), std::string(plain.begin(), plain.end()));
    for (const char* lang : {"0x0409", "0x0419", "0x0401"}) {
        SCOPED_TRACE(lang);
        const std::vector<std::string> ids = {"1", "10", "11", "12", "13", "14", "15", "20"};
        std::vector<std::string> with = {"get", "--ini", "s.ini", "--mlg", "t.mlg", "--lang", lang};
        std::vector<std::string> without = {"get", "--ini", "s.ini", "--mlg", "plain.mlg", "--lang", lang};
        with.insert(with.end(), ids.begin(), ids.end());
        without.insert(without.end(), ids.begin(), ids.end());
        const Result a = Run(with);
        // The status is asserted first, because two runs that fail alike would also have equal
        // output.
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.out, Run(without).out);
        const Result counted = Run({"get", "--ini", "s.ini", "--mlg", "t.mlg", "--lang", lang, "--count", "5", "10"});
        EXPECT_EQ(counted.out, Run({"get", "--ini", "s.ini", "--mlg", "plain.mlg", "--lang", lang, "--count", "5",
                                    "10"}).out);
    }
}

// Covers two limits of the index: a language whose rule is unknown, and offset bytes that do not
// lead to a sound index.
TEST_F(PluralIndexTest, WhatTheIndexCannotTellIsRefusedOrIgnored) {
    // Without a language ID the rule, and so the forms, are not known.
    std::string unlabelled = kPluralTable;
    // Takes the ID off the Russian heading; " [0x0419]" is 9 characters with its leading space.
    // Compiling still works, because only the export needs the rule.
    unlabelled.replace(unlabelled.find(" [0x0419]"), 9, "");
    Write("t.tsv", unlabelled);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    Result r = Run({"export-po", "t.mlg", "--lang", "2", "-o", "x.po"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("language 2's plural rule is not known"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--table TABLE.tsv"), std::string::npos) << r.err;
    // The refused export must not leave an output file behind. The next run gets the same table,
    // still without the ID, and succeeds.
    EXPECT_FALSE(fs::exists(File("x.po")));
    EXPECT_EQ(Run({"export-po", "t.mlg", "--lang", "2", "--table", "t.tsv", "-o", "x.po"}).status, 0);

    // Another writer's bytes 2 to 5 lead to no index: nothing is taken from
    // them. As a plural message, ids 1 and 2 would pass; as texts, id 1's
    // translation converts an argument its base text does not.
    Write("p.tsv", "id\tEnglish\tDeutsch\n1\tOne file\t%d Datei\n2\t%d files\t%d Dateien\n");
    // The format check has to be off here, since id 1 has a %d in German and none in English. That
    // mismatch is what check should find later when no index is in force.
    ASSERT_EQ(Run({"compile", "p.tsv", "-o", "p.mlg", "--no-format-check"}).status, 0);
    const std::vector<uint8_t> bytes = Bytes(File("p.mlg"));
    const uint32_t end = static_cast<uint32_t>(bytes.size());
    // The literal contains null bytes, so its length has to come from sizeof. Less the closing
    // null that is 16 bytes; sizeof tail - 3 gives 14 and cuts the last two off.
    const char tail[] = "KWPL\0\1\0\1\0\2\0\2\xFF\xFF\xFF\xFF";  // one message, 2 forms on ids 1 and 2
    struct Case {
        const char* name;
        uint32_t at;
        size_t tailBytes;
        bool index;
    };
    // Each wrong case breaks one thing: the length, or the offset while the tail itself stays
    // sound. The offset 0xFFFFFFF0 plus 16 bytes is exactly 2^32, so a bounds check that added
    // them in 32 bits would get 0 and accept it.
    for (const Case& c : std::vector<Case>{{"a sound index", end, sizeof tail - 1, true},
                                           {"an index cut short", end, sizeof tail - 3, false},
                                           {"an offset into the blocks", 20, sizeof tail - 1, false},
                                           {"an offset past the end", 0xFFFFFFF0, sizeof tail - 1, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = bytes;
        file[2] = uint8_t(c.at >> 24), file[3] = uint8_t(c.at >> 16), file[4] = uint8_t(c.at >> 8);
        file[5] = uint8_t(c.at);
        file.insert(file.end(), tail, tail + c.tailBytes);
        WriteText(File("o.mlg"), std::string(file.begin(), file.end()));
        r = Run({"check", "o.mlg"});
        // The same blocks pass or fail by the index alone: read as a plural message, "One file"
        // may lack the %d; read as a single text, id 1 is an error.
        EXPECT_EQ(r.status, c.index ? 0 : 1) << r.out;
        r = Run({"dump", "o.mlg"});
        // The note about bytes 2 to 5 and the made-up group name PLURAL_1 exclude each other: the
        // first appears when the index is ignored, the second when it is used.
        EXPECT_EQ(r.err.find("bytes 2 to 5 are not zero") == std::string::npos, c.index) << r.err;
        EXPECT_EQ(r.out.find("PLURAL_1") != std::string::npos, c.index) << r.out;
    }
}

}  // namespace

namespace {

using ChecksTest = ToolTest;

// What msgfmt --check and pofilter catch, check catches too, where they are
// right for these texts.
TEST_F(ChecksTest, LineBreaksWideStringsUrlsAndCharacterReferences) {
    struct Case {
        const char* base;
        const char* translation;
        const char* says;  // null: no finding
    };
    // Cells are written as in the table, so \\n is a backslash and an n there. Breaks inside a
    // text may differ in number, here one against two; only those at the start and end must match.
    // An & in a web address or in a character reference such as &amp; or &#38; is no accelerator,
    // so "Speichern &amp; weiter &#38;" has none and "&Speichern &unter" has two.
    const std::vector<Case> cases = {
        {"Details:\\n", "Details:", "the base text ends with a line break, the translation does not"},
        {"Details:", "Details:\\n", "the translation ends with a line break, the base text does not"},
        {"\\nMore", "Mehr", "the base text begins with a line break, the translation does not"},
        {"\\nMore\\n", "\\nMehr\\n", nullptr},
        {"Line\\nbreak", "Zeilen-\\numbruch\\nhier", nullptr},
        {"User: %ls", "Benutzer: %S", "%ls (wide string) in the base text but %S (other-width string)"},
        {"User: %ls", "Benutzer: %ls", nullptr},
        {"&Help: http://x.org/?a=1&b=2", "&Hilfe: http://x.org/?a=1&b=2&lang=de", nullptr},
        {"&Save", "&Speichern &amp; weiter", nullptr},
        {"&Save", "Speichern &amp; weiter &#38;", "the base text has one accelerator (&), the translation none"},
        {"&Save", "&Speichern &unter", "the translation 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " / " + c.translation);
        Write("t.tsv", std::string("id\tEnglish\tDeutsch\n1\t") + c.base + "\t" + c.translation + "\n");
        // Without this option compile could refuse the cases whose conversions differ, and check
        // would have no file to look at.
        ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
        const Result r = Run({"check", "t.mlg"});
        // A case without a message demands a report free of any finding; the others look only for
        // their own message.
        if (!c.says) {
            EXPECT_NE(r.out.find("0 errors, 0 warnings"), std::string::npos) << r.out;
        } else {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
}

// export-po --previous keeps what msgmerge keeps of the translator's file.
TEST_F(ChecksTest, PreviousFileKeepsWhatMsgmergeKeeps) {
    // Id 1 carries a limit of 8 for the length test at the end. Id 12 has no text in either
    // language but gives Russian the row for its third form.
    Write("t.tsv",
          "id\tname\tplural\tformat\tmaxlen\tEnglish [0x0409]\tРусский [0x0419]\n"
          "1\tIDS_OPEN\t\t\t8\tOpen\t\n"
          "2\tIDS_SAVE\t\t\t\tSave all\t\n"
          "10\tIDS_FILES\tIDS_FILES\tc\t\tOne file found\t\n"
          "11\t\tIDS_FILES\tc\t\t%d files found\t\n"
          "12\t\tIDS_FILES\tc\t\t\t\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    // Each old entry stands for one situation: id 2 is already fuzzy, id 10 has base texts that
    // have changed since, id 5 is no longer in the table, and id 4 was obsolete before.
    Write("old.po",
          "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
          "\"Last-Translator: Anna <anna@example.org>\\n\"\n\"Language-Team: Russian <ru@example.org>\\n\"\n"
          "\"Language: ru\\n\"\n\"Plural-Forms: nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
          "(n%100<10 || n%100>=20) ? 1 : 2;\\n\"\n\n"
          "#, fuzzy\n#| msgid \"Save\"\nmsgctxt \"2\"\nmsgid \"Save all\"\nmsgstr \"Сохранить\"\n\n"
          "#, c-format\nmsgctxt \"10\"\nmsgid \"One file\"\nmsgid_plural \"%d files\"\n"
          "msgstr[0] \"%d файл\"\nmsgstr[1] \"%d файла\"\nmsgstr[2] \"%d файлов\"\n\n"
          "# gone since\nmsgctxt \"5\"\nmsgid \"Print\"\nmsgstr \"Печать\"\n\n"
          "# older still\n#~ msgctxt \"4\"\n#~ msgid \"Exit\"\n#~ msgstr \"Выход\"\n");
    const Result r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "--previous", "old.po", "-o",
                          "new.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string po = ReadText(File("new.po"));
    // Header fields filled in by the translator are carried over. Id 2 keeps "Save" as its
    // previous msgid, since its msgid has not changed again, and id 10 gets its old msgids as the
    // previous ones. Id 5 turns into an obsolete #~ entry with its comment, and id 4 is copied as
    // it was.
    for (const char* part :
         {"\"Last-Translator: Anna <anna@example.org>\\n\"", "\"Language-Team: Russian <ru@example.org>\\n\"",
          "\"Language: ru\\n\"", "\"X-Language: ru\\n\"",
          "#, fuzzy\n#| msgid \"Save\"\nmsgctxt \"2\"\nmsgid \"Save all\"\nmsgstr \"Сохранить\"\n",
          "#| msgid \"One file\"\n#| msgid_plural \"%d files\"\nmsgctxt \"10\"\nmsgid \"One file found\"\n",
          "# gone since\n#~ msgctxt \"5\"\n#~ msgid \"Print\"\n#~ msgstr \"Печать\"\n",
          "# older still\n#~ msgctxt \"4\"\n#~ msgid \"Exit\"\n#~ msgstr \"Выход\"\n",
          "#. Maximum length: 8 UTF-16 units.\n#: IDS_OPEN:1\n#, max-length:8\n"})
        EXPECT_NE(po.find(part), std::string::npos) << part << "\n" << po;
    if (HaveProgram("msgfmt")) {
        EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + File("new.po") + "'").c_str()), 0) << po;
    }
    // The limit survives msgcat, which drops the flag, and import reads it.
    if (HaveProgram("msgcat")) {
        std::string translated = po;
        const std::string open = "msgid \"Open\"\nmsgstr \"\"";
        // "Открыть файл" has 7 + 1 + 4 = 12 UTF-16 units and so exceeds the limit of 8.
        translated.replace(translated.find(open), open.size(), "msgid \"Open\"\nmsgstr \"Открыть файл\"");
        Write("tr.po", translated);
        ASSERT_EQ(std::system(("msgcat -o '" + File("cat.po") + "' '" + File("tr.po") + "'").c_str()), 0);
        const std::string cat = ReadText(File("cat.po"));
        EXPECT_NE(cat.find("#. Maximum length: 8 UTF-16 units."), std::string::npos) << cat;
        const Result in = Run({"import-po", "cat.po", "--lang", "1", "--into", "t.tsv"});
        // A translation that is too long brings a warning only; the import itself still succeeds.
        EXPECT_EQ(in.status, 0) << in.err;
        EXPECT_NE(in.err.find("warning: the translation of id 1 has 12 UTF-16 units, more than its limit of 8"),
                  std::string::npos)
            << in.err;
    }
}

}  // namespace
