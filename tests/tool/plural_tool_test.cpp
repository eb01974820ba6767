// Plural messages through the zltlang program: the table's plural column
// and its checks, the header, and the cycle table -> PO -> table, also
// through gettext's msgmerge and msgfmt --check.
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"
#include "tool_run.h"

namespace {

using PluralToolTest = ToolTest;

// English, German, Russian and Polish (3 forms each, by their labels' IDs).
const char kTable[] =
    "id\tname\tplural\tformat\tEnglish [0x0409]\tDeutsch [0x0407]\tРусский [0x0419]\tPolski [0x0415]\n"
    "1\tIDS_OPEN\t\t\tOpen\tÖffnen\tОткрыть\tOtwórz\n"
    "10\tIDS_FILES\tIDS_FILES\tc\tOne file\tEine Datei\t%d файл\t%d plik\n"
    "11\t\tIDS_FILES\tc\t%d files\t%d Dateien\t%d файла\t%d pliki\n"
    "12\t\tIDS_FILES\tc\t\t\t%d файлов\t%d plików\n";

// Compiles small tables whose plural column groups rows into one message, and expects either
// success or one particular complaint. The form number comes from the id, counted from the row
// that bears the message's name, and not from the order of the rows.
TEST_F(PluralToolTest, TableStructureIsChecked) {
    struct Case {
        const char* name;
        const char* rows;  // after the header "id name plural English"
        const char* says;  // empty: compiles
    };
    // With A on id 10, form 1 must be id 11, so a group of 10 and 12 is reported as a gap. The
    // name has to sit on the lowest id of the group, and that row must itself carry the plural
    // name.
    const std::vector<Case> cases = {
        {"good", "10\tA\tA\tx\n11\t\tA\ty\n", ""},
        {"rows in any order", "11\t\tA\ty\n10\tA\tA\tx\n", ""},
        {"a gap", "10\tA\tA\tx\n12\t\tA\ty\n", "form 1 is id 12, not 11"},
        {"no row of that name", "10\t\tA\tx\n11\t\tA\ty\n", "has no row named A"},
        {"the name on a later form", "10\t\tA\tx\n11\tA\tA\ty\n", "must be the first form of the plural message A"},
        {"the named row not a form", "10\tA\t\tx\n11\t\tA\ty\n", "must be the first form of the plural message A"},
        {"not an identifier", "10\tA\t1A\tx\n", "the plural message \"1A\" must begin with a letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("t.tsv", std::string("id\tname\tplural\tEnglish\n") + c.rows);
        const Result r = Run({"compile", "t.tsv", "-o", "t.mlg"});
        // An empty says marks a table that must compile.
        if (!*c.says) {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
}

// Runs check on compiled tables and looks for the message about a language's forms. The number of
// forms comes from the language ID in the column label, unless a settings file given with --ini
// has a PLURAL value for that language.
TEST_F(PluralToolTest, CheckComparesFormsWithEachLanguagesRule) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> options;
        const char* says;  // empty: no error
    };
    // The IDs in brackets select the rules: two forms for English, three for Russian. That is why
    // the English cell of row 12 may stay empty in the cases below.
    const std::string header = "id\tname\tplural\tEnglish [0x0409]\tРусский [0x0419]\n";
    // Form 2 has no English text of its own, so its directives are compared with the English
    // plural "%d files"; this is how "%s файлов" is found to differ from %d. A language with every
    // form empty counts as untranslated and gives no error, while one empty form among filled ones
    // does.
    const std::vector<Case> cases = {
        {"whole", header + "10\tF\tF\t%d file\t%d файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t%d файлов\n", {}, ""},
        {"untranslated", header + "10\tF\tF\t%d file\t\n11\t\tF\t%d files\t\n12\t\tF\t\t\n", {}, ""},
        {"a form missing", header + "10\tF\tF\t%d file\t%d файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t\n", {},
         "form 2 is empty while others are translated"},
        {"too few rows", header + "10\tF\tF\t%d file\t%d файл\n11\t\tF\t%d files\t%d файла\n", {},
         "needs 3 forms by the rule of the language ID 0x0419 in its label"},
        {"another directive",
         header + "10\tF\tF\t%d file\t%d файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t%s файлов\n", {},
         "form 2: argument 1 is %d (int) in the base text but %s (string)"},
        // Form 0 of English is for 1 alone: words may stand for the number.
        {"one in words", header + "10\tF\tF\tOne file\t%d файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t%d файлов\n",
         {}, ""},
        // Form 0 of Russian is for 1, 21, 31, ...: it needs the number.
        {"Russian one in words",
         header + "10\tF\tF\t%d file\tодин файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t%d файлов\n", {},
         "form 0: the base text converts 1 argument, the translation 0"},
        // The settings' PLURAL wins over the label: two forms, so row 12 is never used.
        {"settings rule",
         header + "10\tF\tF\t%d file\t%d файл\n11\t\tF\t%d files\t%d файла\n12\t\tF\t\t%d файлов\n",
         {"--ini", "s.ini"}, "form 2 is never used"},
    };
    // Only the case that passes --ini reads this file. The text after the last semicolon of PLURAL
    // does not keep the rule from being used.
    Write("s.ini",
          "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=English\nID=0x0409\nACP=1252\n"
          "[Lang001]\nNAME=Russian\nID=0x0419\nACP=1251\nPLURAL=nplurals=2; plural=n != 1; // two\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("t.tsv", c.table);
        // The format check is turned off here because compile would refuse the tables with
        // differing directives, and check would never get to see them.
        ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
        std::vector<std::string> args = {"check", "t.mlg", "--table", "t.tsv"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = Run(args);
        if (!*c.says) {
            EXPECT_EQ(r.status, 0) << r.out;
        } else {
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
    // A PLURAL value that does not parse is an error of the settings file.
    Write("s.ini",
          "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=English\nID=0x0409\nACP=1252\n"
          "[Lang001]\nNAME=Russian\nID=0x0419\nACP=1251\nPLURAL=nplurals=3; plural=n %% ;\n");
    // The image is the one left by the last case above. The doubled percent sign reaches the file
    // as it stands, since Write does no formatting, and it leaves an operator without an operand.
    const Result r = Run({"check", "t.mlg", "--ini", "s.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("does not parse: the library takes the default rule"), std::string::npos) << r.out;
    // The library reads a rule whole up to 4096 bytes: a longer one is an
    // error, even where its start parses; a shorter one is no warning.
    struct Long {
        // The blanks are written twice, before "+ 0;" and after it. With 4100, the first 4096
        // bytes hold a complete rule, "nplurals=2; plural=n != 1", and the rest of the expression
        // lies beyond them, so a reader that cut the value would accept it unnoticed. With 300,
        // the value is 25 + 300 + 4 + 300 = 629 bytes, well under the limit.
        size_t blanks;
        bool error;
    };
    for (const Long& l : {Long{4100, true}, Long{300, false}}) {
        SCOPED_TRACE(l.blanks);
        Write("s.ini", "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=English\nID=0x0409\nACP=1252\n"
                       "[Lang001]\nNAME=Russian\nID=0x0419\nACP=1251\nPLURAL=nplurals=2; plural=n != 1" +
                           std::string(l.blanks, ' ') + "+ 0;" + std::string(l.blanks, ' ') + "\n");
        const Result longer = Run({"check", "t.mlg", "--ini", "s.ini"});
        // Compares "message found" with the expected flag, so one check covers both directions:
        // the long rule must be reported and the short one must not.
        EXPECT_EQ(longer.out.find("longer than 4096 bytes: the library takes the default rule") != std::string::npos,
                  l.error)
            << longer.out;
        EXPECT_EQ(longer.out.find("reads only the first"), std::string::npos) << longer.out;
    }
}

// An untranslated language shows the base text form by form. Where the base language has no form
// of that number, its plural is shown.
TEST_F(PluralToolTest, UntranslatedFormsShowTheBaseLanguagesPlural) {
    Write("t.tsv",
          "id\tname\tplural\tEnglish\tРусский\n10\tF\tF\t%d file\t\n11\t\tF\t%d files\t\n12\t\tF\t\t\n"
          "13\t\t\tOK\t\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    const Result dump = Run({"dump", "t.mlg"});
    // For id 12, Lang000 stays empty while Lang001 gets "%d files". The name F does not come back
    // from the image: dump makes up PLURAL_10 from the message's first id, and the plain message
    // 13 gets no name.
    EXPECT_EQ(dump.out,
              "id\tname\tplural\tLang000\tLang001\n10\tPLURAL_10\tPLURAL_10\t%d file\t%d file\n"
              "11\t\tPLURAL_10\t%d files\t%d files\n12\t\tPLURAL_10\t\t%d files\n13\t\t\tOK\tOK\n");
}

// Asks for the first id, 10, with a count, and expects the text of the form that the language's
// rule picks. The directive is printed as it is stored; the count only chooses the form.
TEST_F(PluralToolTest, GetTakesTheFormOfACount) {
    Write("t.tsv", kTable);
    // The sections follow the order of the table's language columns, because Lang000 to Lang003
    // stand for columns 0 to 3 of the image.
    Write("s.ini",
          "[main]\nNumberLangs=4\nDefaultLanguage=0\n[Lang000]\nNAME=English\nID=0x0409\nACP=1252\n"
          "[Lang001]\nNAME=Deutsch\nID=0x0407\nACP=1252\n[Lang002]\nNAME=Russian\nID=0x0419\nACP=1251\n"
          "[Lang003]\nNAME=Polish\nID=0x0415\nACP=1250\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    struct Case {
        const char* language;
        const char* count;
        const char* says;
    };
    // The counts are chosen where the rules part. 21 takes form 0 in Russian, like 1, but form 2
    // in Polish, where form 0 is for 1 alone. 11 takes form 2 in Russian although it ends in 1,
    // and 0 takes the plural in English.
    const std::vector<Case> cases = {
        {"0x0409", "1", "One file\n"},     {"0x0409", "0", "%d files\n"},   {"0x0419", "21", "%d файл\n"},
        {"0x0419", "23", "%d файла\n"},    {"0x0419", "11", "%d файлов\n"}, {"0x0415", "22", "%d pliki\n"},
        {"0x0415", "21", "%d plików\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.count);
        const Result r = Run({"get", "--ini", "s.ini", "--mlg", "t.mlg", "--lang", c.language, "--count", c.count, "10"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.says);
    }
}

TEST_F(PluralToolTest, HeaderNamesTheBaseId) {
    Write("t.tsv", kTable);
    const Result r = Run({"header", "t.tsv", "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The define carries the first id, the one that get takes together with a count; the comment
    // shows the range of ids and the text of form 0.
    EXPECT_NE(r.out.find("#define IDS_FILES 10 /* plural, forms on ids 10 to 12: One file */"), std::string::npos)
        << r.out;
}

// The PO file of language k: one plural entry with its forms.
TEST_F(PluralToolTest, TableToPoToTableKeepsPluralMessages) {
    // A missing gettext tool fails the test instead of skipping it, as most of the checks below
    // depend on what these tools accept.
    ASSERT_TRUE(HaveProgram("msgfmt") && HaveProgram("msgmerge")) << "gettext's tools are needed";
    Write("t.tsv", kTable);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    // Language 0 is the base and has nothing to translate into; 1 is German with two forms, 2
    // Russian and 3 Polish with three each.
    for (int k : {1, 2, 3}) {
        SCOPED_TRACE(k);
        const std::string po = "l" + std::to_string(k) + ".po";
        const Result r = Run({"export-po", "t.mlg", "--lang", std::to_string(k), "--table", "t.tsv", "-o", po});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = ReadText(File(po));
        // The first two English forms become msgid and msgid_plural; the translated forms become
        // the msgstr entries, numbered from 0.
        EXPECT_NE(text.find("msgid \"One file\"\nmsgid_plural \"%d files\"\n"), std::string::npos) << text;
        EXPECT_NE(text.find(k == 1 ? "Plural-Forms: nplurals=2; plural=n != 1;" : "Plural-Forms: nplurals=3;"),
                  std::string::npos);
        EXPECT_EQ(text.find("msgctxt \"11\""), std::string::npos) << "later forms are inside their message";
        if (k == 2) {
            EXPECT_NE(text.find("msgstr[2] \"%d файлов\""), std::string::npos) << text;
        }
        // msgfmt is run for its exit status alone, so its output is thrown away. The path is
        // quoted for the shell.
        EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + File(po) + "'").c_str()), 0) << text;
        // Imported into a copy whose column is empty, the cells come back.
        Write("copy.tsv", kTable);
        const Result back = Run({"import-po", po, "--lang", std::to_string(k), "--into", "copy.tsv"});
        EXPECT_EQ(back.status, 0) << back.err;
        // The copy already holds the same translations, so the import changes no cell and must
        // return the table byte for byte, without adding a source column.
        EXPECT_EQ(ReadText(File("copy.tsv")), kTable);
    }

    // Translated in the PO file, then imported: the form cells change, no other byte.
    std::string po = ReadText(File("l2.po"));
    const std::string from = "msgstr[2] \"%d файлов\"";
    po.replace(po.find(from), from.size(), "msgstr[2] \"%d ФАЙЛОВ\"");
    Write("l2.po", po);
    Write("copy.tsv", kTable);
    ASSERT_EQ(Run({"import-po", "l2.po", "--lang", "2", "--into", "copy.tsv"}).status, 0);
    std::string expected = kTable;
    // size() counts bytes, as find and replace do: "%d файлов" is 3 + 6 * 2 = 15 bytes in UTF-8.
    // The text occurs only in row 12, so the first match is the right cell.
    expected.replace(expected.find("%d файлов"), std::string("%d файлов").size(), "%d ФАЙЛОВ");
    // Once a cell changes, the source column appears for all rows, with the language number and
    // the English text. Row 12 has no English text, hence "2:" alone.
    expected = WithSource(expected, {{"1", "2:Open"}, {"10", "2:One file"}, {"11", "2:%d files"}, {"12", "2:"}});
    EXPECT_EQ(ReadText(File("copy.tsv")), expected);

    // Refused, naming both counts: a Plural-Forms of another count than the language's rule.
    const Result wrong = Run({"import-po", "l1.po", "--lang", "2", "--into", "copy.tsv"});
    EXPECT_EQ(wrong.status, 1);
    std::string l1 = ReadText(File("l1.po"));
    // Marks the German file as language 2 so that, together with --any-language, the import gets
    // as far as comparing the plural counts: 2 in the file against 3 by the Russian rule. 21 is
    // the length of the text replaced.
    l1.replace(l1.find("X-ZLTlang-Language: 1"), 21, "X-ZLTlang-Language: 2");
    Write("l1.po", l1);
    const Result counts = Run({"import-po", "l1.po", "--lang", "2", "--into", "copy.tsv", "--any-language"});
    EXPECT_EQ(counts.status, 1);
    EXPECT_NE(counts.err.find("gives 2 forms, but language 2 has 3 forms"), std::string::npos) << counts.err;
    // Neither refused import may have touched the table.
    EXPECT_EQ(ReadText(File("copy.tsv")), expected);

    // The base text changes: export-pot and msgmerge keep the forms, fuzzy,
    // msgfmt --check accepts the result, and import-po --fuzzy takes it.
    std::string changed = kTable;
    // The tabs on both sides tie the match to the whole English cell; with them it is 1 + 8 + 1 =
    // 10 bytes long.
    changed.replace(changed.find("\t%d files\t"), 10, "\t%d files found\t");
    Write("t.tsv", changed);
    // export-pot reads the image as well as the table, so the image has to be compiled again
    // before the new base text can reach the template.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    ASSERT_EQ(Run({"export-pot", "t.mlg", "--table", "t.tsv", "-o", "t.pot"}).status, 0);
    // msgmerge takes the translated file first and the new template second. l2.po still holds the
    // capitals edited in above, which is how the merge shows that it kept the translator's text.
    ASSERT_EQ(std::system(("msgmerge -q --previous -o '" + File("merged.po") + "' '" + File("l2.po") + "' '" +
                           File("t.pot") + "'")
                              .c_str()),
              0);
    const std::string merged = ReadText(File("merged.po"));
    EXPECT_NE(merged.find("#, fuzzy, c-format"), std::string::npos) << merged;
    EXPECT_NE(merged.find("msgid_plural \"%d files found\"\nmsgstr[0] \"%d файл\"\nmsgstr[1] \"%d файла\"\n"
                          "msgstr[2] \"%d ФАЙЛОВ\""),
              std::string::npos)
        << merged;
    EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + File("merged.po") + "'").c_str()), 0);
    // The copy starts from the changed table, so its English text matches the merged file. The
    // entry is marked fuzzy, and --fuzzy asks the import to take it anyway.
    Write("copy.tsv", changed);
    ASSERT_EQ(Run({"import-po", "merged.po", "--lang", "2", "--into", "copy.tsv", "--fuzzy"}).status, 0);
    std::string changedExpected = changed;
    changedExpected.replace(changedExpected.find("%d файлов"), std::string("%d файлов").size(), "%d ФАЙЛОВ");
    // Row 11 records the new text, "%d files found", because the source is the base text at the
    // time of the import.
    changedExpected = WithSource(changedExpected,
                                 {{"1", "2:Open"}, {"10", "2:One file"}, {"11", "2:%d files found"}, {"12", "2:"}});
    EXPECT_EQ(ReadText(File("copy.tsv")), changedExpected);

    // A form whose directives differ is exported fuzzy, so msgfmt --check still passes.
    std::string bad = kTable;
    // Spoils only Polish form 2, on row 12. Its English cell is empty, so the %d named in the
    // error below comes from the English plural.
    bad.replace(bad.find("%d plików"), std::string("%d plików").size(), "%s plików");
    Write("t.tsv", bad);
    const Result refused = Run({"compile", "t.tsv", "-o", "t.mlg"});
    EXPECT_EQ(refused.status, 1) << "compile refuses a form whose directives differ";
    EXPECT_NE(refused.err.find("form 2: argument 1 is %d (int) in the base text but %s (string)"), std::string::npos)
        << refused.err;
    // The refusal above is bypassed to get an image with the differing form, which export-po then
    // has to deal with.
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
    ASSERT_EQ(Run({"export-po", "t.mlg", "--lang", "3", "--table", "t.tsv", "-o", "pl.po"}).status, 0);
    const std::string pl = ReadText(File("pl.po"));
    // The reason is written into the entry as an extracted comment, where a translator sees it
    // next to the text.
    EXPECT_NE(pl.find("#. The printf directives of form 2 differ"), std::string::npos) << pl;
    EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + File("pl.po") + "'").c_str()), 0) << pl;
}

}  // namespace
