// PO files that translators' tools read back unchanged: gettext's msgcat,
// msgmerge and msgfmt on the nastiest texts and notes a table can hold;
// translator comments kept by export-po --previous; ids that survive the
// XLIFF and CSV converters of translate-toolkit, which drop msgctxt.
#include <gtest/gtest.h>

#include <cstdio>

#include "po.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

std::string Shell(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "popen failed";
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "failed: " + command + "\n" + text;
}

po::Catalog ReadCatalog(const std::string& file) {
    po::Catalog catalog;
    std::vector<po::Diagnostic> errors;
    EXPECT_TRUE(po::Read(ReadText(file), catalog, errors)) << file << ": " << (errors.empty() ? "" : errors[0].message);
    return catalog;
}

// The entries that are not the header, by msgctxt, with what a reader must
// keep: msgid, msgstr, flags, translator and extracted comments.
std::map<std::string, po::Message> Entries(const po::Catalog& catalog) {
    std::map<std::string, po::Message> out;
    for (const po::Message& m : catalog.messages)
        if (!m.IsHeader()) out.emplace(m.context, m);
    return out;
}

// The table with its last column's cells emptied.
std::string WithoutLastColumn(const std::string& table) {
    std::string out;
    size_t start = 0;
    bool header = true;
    while (start < table.size()) {
        const size_t end = table.find('\n', start);
        std::string line = table.substr(start, end - start);
        if (!header) line.erase(line.rfind('\t') + 1);
        header = false;
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// The source cells import-po writes for translations into language 1 of
// every row: the base text, in the cell at index baseCell.
std::map<std::string, std::string> BaseRecords(const std::string& table, size_t baseCell) {
    std::map<std::string, std::string> records;
    size_t start = table.find('\n') + 1;
    while (start < table.size()) {
        const size_t end = table.find('\n', start);
        std::vector<std::string> cells;
        for (size_t at = start;;) {
            const size_t tab = table.find('\t', at);
            if (tab == std::string::npos || tab > end) {
                cells.push_back(table.substr(at, end - at));
                break;
            }
            cells.push_back(table.substr(at, tab - at));
            at = tab + 1;
        }
        records[cells[0]] = "1:" + cells[baseCell];
        start = end + 1;
    }
    return records;
}

using PoToolsTest = ToolTest;

// Line breaks, CR, % at a line end (which makes a fuzzy note quote a line
// break), trailing backslashes, DEL, U+2028 and a non-BMP character, in
// texts and in the notes export-po writes as comments.
const char kNastyTable[] =
    "id\tcomment\tformat\tEnglish\tDeutsch\n"
    "1\tthe folder C:\\\\\t\t%d files in C:\\\\\t%d Dateien in C:\\\\\n"
    "2\tline one\\nline two\\rcr\\u2028sep\\u007Fdel\\\\\t\t100%\\nmore\t100%\\nmehr\n"
    "3\t\t\t%d files, 100%%\\nmore\t%d Dateien 100%\\nmehr\n"
    "4\tnon-BMP \xF0\x9F\x98\x80\t\t\\nleading and trailing\\n\t\\nvorne und hinten\\n\n"
    "5\t\tno\tcr\\rhere\\u2028sep \xF0\x9F\x98\x80\\u007F\tcr\\rhier\\u2028sep \xF0\x9F\x98\x80\\u007F\n"
    "6\t\t\t%s\\\\\t%s\\\\\n"
    "7\ttab\\there\t\t\\\\\\n\\\\\t\\\\\\n\\\\\n";

TEST_F(PoToolsTest, GettextToolsReadExportedFilesBackUnchanged) {
    ASSERT_TRUE(HaveProgram("msgcat") && HaveProgram("msgmerge") && HaveProgram("msgfmt"))
        << "gettext is needed (scripts/install-deps.sh installs it)";
    Write("t.tsv", kNastyTable);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg", "--no-format-check"}).status, 0);
    Result r = Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run({"export-pot", "t.mlg", "--table", "t.tsv", "-o", "t.pot"}).status, 0);
    const std::string po = ReadText(File("de.po"));
    EXPECT_NE(po.find("#. the folder C:\\ \n#: id:1\n#, c-format\nmsgctxt \"1\""), std::string::npos) << po;
    EXPECT_NE(po.find("#. line one\n#. line two cr\\u2028sep\\u007Fdel\\ \n"), std::string::npos) << po;
    EXPECT_NE(po.find("#, fuzzy, c-format\nmsgctxt \"3\""), std::string::npos) << "id 3's directives differ\n" << po;

    EXPECT_EQ(Shell("msgfmt --check -o /dev/null " + File("de.po")), "");
    const std::map<std::string, po::Message> ours = Entries(ReadCatalog(File("de.po")));
    ASSERT_EQ(ours.size(), 7u);
    struct Tool {
        const char* name;
        std::string command;
    };
    const std::vector<Tool> tools = {
        {"msgcat", "msgcat -o " + File("out.po") + " " + File("de.po")},
        {"msgcat --no-wrap", "msgcat --no-wrap -o " + File("out.po") + " " + File("de.po")},
        {"msgmerge", "msgmerge --quiet --previous -o " + File("out.po") + " " + File("de.po") + " " + File("t.pot")},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        ASSERT_EQ(Shell(tool.command), "");
        EXPECT_EQ(Shell("msgfmt --check -o /dev/null " + File("out.po")), "");
        const std::map<std::string, po::Message> theirs = Entries(ReadCatalog(File("out.po")));
        ASSERT_EQ(theirs.size(), ours.size());
        for (const auto& [context, m] : ours) {
            SCOPED_TRACE("msgctxt " + context);
            ASSERT_EQ(theirs.count(context), 1u);
            const po::Message& t = theirs.at(context);
            EXPECT_EQ(t.id, m.id);
            EXPECT_EQ(t.strings, m.strings);
            EXPECT_EQ(t.flags, m.flags);
            EXPECT_EQ(t.comments, m.comments);
            EXPECT_EQ(t.references, m.references);
            // msgmerge takes the notes from the template, which has no fuzzy reasons.
            if (std::string(tool.name) != "msgmerge" || !m.HasFlag("fuzzy")) {
                EXPECT_EQ(t.extracted, m.extracted);
            }
        }
        // The translations come back from their file with every byte.
        Write("back.tsv", WithoutLastColumn(kNastyTable));
        r = Run({"import-po", "out.po", "--lang", "1", "--fuzzy", "--into", "back.tsv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadText(File("back.tsv")), WithSource(kNastyTable, BaseRecords(kNastyTable, 3)));
    }
}

// A translator's "# ..." comment (Poedit writes them) outlives import-po and
// the next export-po --previous, as msgmerge keeps them.
TEST_F(PoToolsTest, TranslatorCommentsOutliveTheNextExport) {
    Write("t.tsv", "id\tEnglish\tDeutsch\n1\tOpen\t\xC3\x96" "ffnen\n2\tClose\t\n");
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    ASSERT_EQ(Run({"export-po", "t.mlg", "--lang", "1", "-o", "de.po"}).status, 0);
    std::string po = ReadText(File("de.po"));
    const size_t at = po.find("#: id:2\n");
    ASSERT_NE(at, std::string::npos) << po;
    po.insert(at, "# checked by Anna\n# \n");
    po.replace(po.find("msgstr \"\"", at), 9, "msgstr \"Schlie\xC3\x9F" "en\"");
    Write("de.po", po);
    ASSERT_EQ(Run({"import-po", "de.po", "--lang", "1", "--into", "t.tsv"}).status, 0);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    const Result r = Run({"export-po", "t.mlg", "--lang", "1", "--previous", "de.po", "-o", "new.po"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadText(File("new.po")).find("# checked by Anna\n#\n#: id:2\nmsgctxt \"2\"\nmsgid \"Close\"\n"),
              std::string::npos)
        << ReadText(File("new.po"));
}

// po2xliff/xliff2po and po2csv/csv2po drop msgctxt; the "#:" reference
// carries the id (and the table's name) through them.
TEST_F(PoToolsTest, IdsSurviveXliffAndCsvRoundTrips) {
    ASSERT_TRUE(HaveProgram("po2xliff") && HaveProgram("po2csv"))
        << "translate-toolkit is needed (scripts/install-deps.sh installs it)";
    const std::string table = "id\tname\tEnglish\tDeutsch\n1\tIDS_OPEN\tOpen\t\n2\t\t%d files\t\n3\t\tLine\\nbreak\t\n";
    Write("t.tsv", table);
    ASSERT_EQ(Run({"compile", "t.tsv", "-o", "t.mlg"}).status, 0);
    ASSERT_EQ(Run({"export-po", "t.mlg", "--lang", "1", "--table", "t.tsv", "-o", "de.po"}).status, 0);
    std::string po = ReadText(File("de.po"));
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"msgid \"Open\"\nmsgstr \"\"", "msgid \"Open\"\nmsgstr \"\xC3\x96" "ffnen\""},
             {"msgid \"%d files\"\nmsgstr \"\"", "msgid \"%d files\"\nmsgstr \"%d Dateien\""},
             {"\"break\"\nmsgstr \"\"", "\"break\"\nmsgstr \"Zeilen\\n\"\n\"umbruch\""}}) {
        const size_t at = po.find(from);
        ASSERT_NE(at, std::string::npos) << from << "\n" << po;
        po.replace(at, from.size(), to);
    }
    Write("de.po", po);
    const std::string translated =
        "id\tname\tEnglish\tDeutsch\n1\tIDS_OPEN\tOpen\t\xC3\x96" "ffnen\n2\t\t%d files\t%d Dateien\n"
        "3\t\tLine\\nbreak\tZeilen\\numbruch\n";
    struct Converter {
        const char* name;
        std::string there, back;
    };
    const std::vector<Converter> converters = {
        {"XLIFF", "po2xliff " + File("de.po") + " " + File("de.xlf"), "xliff2po " + File("de.xlf") + " " + File("back.po")},
        {"CSV", "po2csv " + File("de.po") + " " + File("de.csv"), "csv2po " + File("de.csv") + " " + File("back.po")},
    };
    for (const Converter& c : converters) {
        SCOPED_TRACE(c.name);
        std::remove(File("back.po").c_str());
        ASSERT_EQ(Shell(c.there), "");
        ASSERT_EQ(Shell(c.back), "");
        EXPECT_EQ(ReadText(File("back.po")).find("\nmsgctxt "), std::string::npos) << "the converter kept msgctxt";
        Write("t.tsv", table);
        const Result r = Run({"import-po", "back.po", "--lang", "1", "--into", "t.tsv"});
        EXPECT_EQ(r.status, 0) << r.err << ReadText(File("back.po"));
        EXPECT_EQ(ReadText(File("t.tsv")), WithSource(translated, BaseRecords(translated, 2)));
    }
    // Without msgctxt or a reference an entry has no id.
    Write("bare.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n#: texts.c:12\n"
                     "msgid \"Open\"\nmsgstr \"Auf\"\n");
    const Result r = Run({"import-po", "bare.po", "--lang", "1", "--into", "t.tsv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bare.po:5:1: an entry without msgctxt or a reference naming its string id"),
              std::string::npos)
        << r.err;
}

}  // namespace
