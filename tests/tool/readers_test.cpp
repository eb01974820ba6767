// The table and PO readers as a program calls them: escapes, what gettext's
// tools write, and any bytes at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "locale_names.h"
#include "po.h"
#include "table.h"

namespace {

// Covers all 65536 UTF-16 units one at a time, then surrogates in pairs, then one mixed string
// whose escaped form is spelled out. The single units include NUL and lone surrogates, so a cell
// must be able to carry text that is not valid UTF-16.
TEST(TableText, EscapeAndUnescapeAreInverseForEveryUnitAndPair) {
    // Sends units through Escape and Unescape. A refusal is recorded here with its reason and the
    // caller's comparison still runs, so a failure names both the reason and the unit.
    auto back = [](const std::u16string& units) {
        std::u16string out;
        size_t badAt = 0;
        std::string why;
        EXPECT_TRUE(table::Unescape(table::Escape(units), out, badAt, why)) << why;
        return out;
    };
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        const std::u16string one(1, static_cast<char16_t>(u));
        ASSERT_EQ(back(one), one) << std::hex << u;
        // A cell never holds what would split it or end the line.
        const std::string cell = table::Escape(one);
        ASSERT_EQ(cell.find_first_of("\t\n\r"), std::string::npos) << std::hex << u;
    }
    // The first and last unit of each surrogate range, plus D83D DE00, which is U+1F600. A correct
    // pair must come back as the same two units.
    for (char16_t high : {u'\xD800', u'\xD83D', u'\xDBFF'})
        for (char16_t low : {u'\xDC00', u'\xDE00', u'\xDFFF'}) {
            const std::u16string pair = {high, low};
            EXPECT_EQ(back(pair), pair);
            // In reverse order the two units are lone surrogates, and they must neither be
            // reordered nor joined.
            EXPECT_EQ(back(std::u16string{low, high}), (std::u16string{low, high}));
        }
    // The NUL in the middle is why the view below gets an explicit length: built from the pointer
    // alone it would end after "e". The length is the array size less one for the closing
    // terminator.
    const char16_t mixed[] = u"a\\b\tc\nd\re\0f\u00e9\U0001F600";
    // Only the backslash and the control characters are escaped here; é and the emoji stay as they
    // are, in UTF-8.
    EXPECT_EQ(table::Escape(std::u16string_view(mixed, sizeof mixed / sizeof mixed[0] - 1)),
              "a\\\\b\\tc\\nd\\re\\u0000f\u00e9\U0001F600");
}

TEST(TableText, ReadingAnyBytesEndsInATableOrInErrors) {
    // Packs the unusual but valid forms into one table: a byte-order mark, CRLF and LF line ends,
    // a column that is no language, a lone surrogate as an escape, a hexadecimal id, a blank line
    // and a four-byte character. The blank line makes no row, hence three rows below.
    const std::string sample =
        "\xEF\xBB\xBFid\textra\tA\tB\r\n1\t2\tx\\ty\t\\uD800\n0xFFFF\t\tz\t\xC3\xA9\n\n3\t\t\\\\\t\xF0\x9F\x98\x80\n";
    table::Table t;
    std::vector<table::Diagnostic> errors;
    ASSERT_TRUE(table::Read(sample, t, errors));
    table::Table again;
    // What Write produces must be readable again and give the same texts, although line ends and
    // escapes may be spelled differently.
    ASSERT_TRUE(table::Read(table::Write(t), again, errors));
    ASSERT_EQ(again.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again.rows[i].texts, t.rows[i].texts);

    // The seed is fixed and the standard defines the sequence of mt19937, so a failing input comes
    // up again on the next run.
    std::mt19937 random(7);
    // The bound is inclusive, so the cuts run from the empty file to the whole sample and also
    // fall inside UTF-8 sequences and escapes.
    for (size_t cut = 0; cut <= sample.size(); ++cut) {
        std::string bytes = sample.substr(0, cut);
        // The first pass reads the bare prefix; each later pass reads it with one more random byte
        // written, so damage adds up to three writes at the fourth read.
        for (int flips = 0; flips < 4; ++flips) {
            const bool ok = table::Read(bytes, t, errors);
            // t and errors are reused from call to call, so this also requires Read to drop the
            // errors of the call before: after a failed read, a good one must leave the list
            // empty.
            EXPECT_EQ(ok, errors.empty());
            EXPECT_LE(errors.size(), table::kMaxDiagnostics);
            for (const table::Diagnostic& d : errors) {
                EXPECT_GE(d.line, 1u);
                EXPECT_GE(d.column, 1u);
                EXPECT_FALSE(d.message.empty());
            }
            // An empty prefix has no byte to change, and the remainder by zero would be undefined.
            if (!bytes.empty()) bytes[random() % bytes.size()] = static_cast<char>(random());
        }
    }
    // 500 bad rows must give exactly kMaxDiagnostics errors: the reader goes on past the first
    // problem but stops collecting at the cap.
    std::string many = "id\tA\n";
    for (int i = 0; i < 500; ++i) many += "x\n";
    EXPECT_FALSE(table::Read(many, t, errors));
    EXPECT_EQ(errors.size(), table::kMaxDiagnostics);
}

TEST(PoReader, ReadsWhatGettextToolsWrite) {
    // The separators vary on purpose: an empty line, then a bare CRLF, then none at all before the
    // obsolete lines. One continuation string is indented, and the charset is in lower case.
    const std::string text =
        "# translator's note\n"
        "#. extracted\n"
        "#: file.c:12\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=utf-8\\n\"\n"
        "\n"
        "#, fuzzy, c-format\n"
        "#| msgid \"old\"\n"
        "msgctxt \"7\"\n"
        "msgid \"\"\n"
        "\"one \"\n"
        "  \"two\"\n"
        "msgstr \"\\x41\\101\\\"\\\\\\t\\a\\n\"\n"
        "\r\n"
        "msgid \"cat\"\n"
        "msgid_plural \"cats\"\n"
        "msgstr[0] \"Katze\"\n"
        "msgstr[1] \"Katzen\"\n"
        "#~ msgid \"obsolete\"\n"
        "#~ msgstr \"veraltet\"\n";
    po::Catalog catalog;
    std::vector<po::Diagnostic> errors;
    // The streamed part is evaluated only when the read fails, so errors[0] is not touched on
    // success. It relies on a failed read leaving at least one diagnostic.
    ASSERT_TRUE(po::Read(text, catalog, errors)) << errors[0].line << ": " << errors[0].message;
    // The header, the fuzzy entry and the plural one; the "#~" lines do not count as a message.
    ASSERT_EQ(catalog.messages.size(), 3u);
    const po::Message& header = catalog.messages[0];
    EXPECT_TRUE(header.IsHeader());
    EXPECT_EQ(header.comments, std::vector<std::string>{"translator's note"});
    EXPECT_EQ(header.references, std::vector<std::string>{"file.c:12"});
    // The field name is matched without regard to case, and the value comes without the line break
    // that ends it in the header.
    EXPECT_EQ(po::HeaderField(header.strings[0], "content-type"), "text/plain; charset=utf-8");
    const po::Message& m = catalog.messages[1];
    EXPECT_EQ(m.line, 10u);
    EXPECT_TRUE(m.HasFlag("fuzzy"));
    EXPECT_TRUE(m.HasFlag("c-format"));
    EXPECT_TRUE(m.hasContext);
    EXPECT_EQ(m.context, "7");
    EXPECT_EQ(m.id, "one two");
    // Hexadecimal \x41 and octal \101 both give 65, the letter A, hence "AA" before the quote,
    // backslash, tab, bell and line break.
    EXPECT_EQ(m.strings, std::vector<std::string>{"AA\"\\\t\a\n"});
    const po::Message& plural = catalog.messages[2];
    EXPECT_TRUE(plural.hasPlural);
    EXPECT_EQ(plural.idPlural, "cats");
    EXPECT_EQ(plural.strings, (std::vector<std::string>{"Katze", "Katzen"}));

    // Writing and reading again keeps every field.
    po::Catalog again;
    ASSERT_TRUE(po::Read(po::Write(catalog), again, errors));
    ASSERT_EQ(again.messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again.messages[i].context, catalog.messages[i].context);
        EXPECT_EQ(again.messages[i].id, catalog.messages[i].id);
        EXPECT_EQ(again.messages[i].strings, catalog.messages[i].strings);
        EXPECT_EQ(again.messages[i].flags, catalog.messages[i].flags);
    }
}

// The previous texts of "#|" lines and obsolete entries, as msgmerge writes
// them, come back from Write as they were read.
TEST(PoReader, KeepsPreviousTextsAndObsoleteEntries) {
    // The first entry splits its previous msgid over two "#|" lines, which must be joined to "Line
    // %u, Col %u". The two obsolete entries are parted by an empty line, and the first has a
    // translator's note above it.
    const std::string file =
        "#, fuzzy\n#| msgctxt \"7\"\n#| msgid \"Line %u, \"\n#| \"Col %u\"\n#| msgid_plural \"%u lines\"\n"
        "msgctxt \"7\"\nmsgid \"Line %u, Column %u\"\nmsgid_plural \"%u lines\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\n\n"
        "#| a remark, not a previous text\nmsgid \"b\"\nmsgstr \"c\"\n\n"
        "# old note\n#~ msgctxt \"4\"\n#~ msgid \"Exit\"\n#~ msgstr \"Beenden\"\n\n#~ msgid \"Quit\"\n#~ msgstr \"Ende\"\n";
    po::Catalog catalog;
    std::vector<po::Diagnostic> errors;
    ASSERT_TRUE(po::Read(file, catalog, errors)) << errors[0].message;
    ASSERT_EQ(catalog.messages.size(), 2u);
    EXPECT_EQ(catalog.messages[0].previousId, "Line %u, Col %u");
    EXPECT_EQ(catalog.messages[0].previousIdPlural, "%u lines");
    // "#|" followed by something that is no keyword is passed over: the read succeeds and there is
    // no previous text.
    EXPECT_EQ(catalog.messages[1].previousId, "");
    ASSERT_EQ(catalog.obsolete.size(), 2u);
    // Obsolete entries are kept as raw text rather than parsed fields, with the note above them
    // and without the empty line between them.
    EXPECT_EQ(catalog.obsolete[0], "# old note\n#~ msgctxt \"4\"\n#~ msgid \"Exit\"\n#~ msgstr \"Beenden\"\n");
    EXPECT_EQ(catalog.obsolete[1], "#~ msgid \"Quit\"\n#~ msgstr \"Ende\"\n");
    po::Catalog again;
    ASSERT_TRUE(po::Read(po::Write(catalog), again, errors));
    EXPECT_EQ(again.messages[0].previousId, catalog.messages[0].previousId);
    EXPECT_EQ(again.messages[0].previousIdPlural, catalog.messages[0].previousIdPlural);
    EXPECT_EQ(again.obsolete, catalog.obsolete);
}

// gettext language codes as Windows language IDs, and back.
TEST(LocaleNames, CodesNameTheLanguageIdsOfTheirLanguageScriptAndCountry) {
    struct Case {
        const char* code;
        std::vector<uint16_t> includes;
        std::vector<uint16_t> excludes;
    };
    // The low ten bits of a Windows language ID give the language, the bits above them the
    // variant. Croatian 0x041A and Serbian 0x241A share the language value 0x1A, so only the upper
    // bits tell hr from sr. A bare code takes in its countries, while de_AT leaves out even the
    // neutral 0x0007. Letter case, a hyphen for the underscore and a charset suffix make no
    // difference.
    const std::vector<Case> cases = {
        {"de", {0x0407, 0x0807, 0x0C07}, {0x040C}},
        {"de_AT", {0x0C07}, {0x0407, 0x0007}},
        {"DE-at.UTF-8", {0x0C07}, {0x0407}},
        {"pt_BR", {0x0416}, {0x0816}},
        {"sr@latin", {0x081A, 0x181A, 0x241A}, {0x0C1A, 0x1C1A, 0x281A, 0x041A}},
        {"sr_RS@cyrillic", {0x281A}, {0x241A}},
        {"hr", {0x041A}, {0x241A}},
        {"xx", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<uint16_t> ids = locale_names::IdsOf(c.code);
        // A case without includes, such as the unknown "xx", must give no ID at all.
        if (c.includes.empty()) {
            EXPECT_TRUE(ids.empty());
        }
        for (uint16_t id : c.includes) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
        for (uint16_t id : c.excludes) EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << std::hex << id;
    }
    // The way back gives the country where the ID has one: neutral 0x0007 is plain "de". The
    // script is added for 0x241A, as sr_RS alone would not say that it is Latin.
    EXPECT_EQ(locale_names::GettextCode(0x0419), "ru_RU");
    EXPECT_EQ(locale_names::GettextCode(0x0007), "de");
    EXPECT_EQ(locale_names::GettextCode(0x241A), "sr_RS@latin");
    EXPECT_EQ(locale_names::GettextCode(0x0501), "qps");
    EXPECT_EQ(locale_names::GettextCode(0x0436), "af_ZA");
}

TEST(PoReader, ProblemsCarryLineAndColumn) {
    struct Case {
        const char* text;
        unsigned line;
        unsigned column;
        const char* says;
    };
    // Lines and columns count from 1. An unclosed string is reported just past its line's end:
    // msgid "a has eight characters, so column 9. A bad escape is reported at its backslash.
    // Problems of an entry as a whole, such as a missing msgstr or invalid UTF-8 after decoding
    // \xff, point at the entry's start.
    const std::vector<Case> cases = {
        {"msgid \"a\nmsgstr \"\"\n", 1, 9, "not closed"},
        {"msgid \"a\\q\"\nmsgstr \"\"\n", 1, 9, "no escape"},
        {"msgid \"a\" x\nmsgstr \"\"\n", 1, 11, "nothing may follow"},
        {"msgid a\nmsgstr \"\"\n", 1, 7, "double quotes"},
        {"msgstr \"\"\n", 1, 1, "msgstr must follow msgid"},
        {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", 2, 1, "a second msgid"},
        {"msgid \"a\"\nmsgctxt \"b\"\nmsgstr \"\"\n", 2, 1, "msgctxt must come first"},
        {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr \"\"\n", 3, 1, "needs msgstr[0]"},
        {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"\"\n", 3, 1, "out of place"},
        {"\"orphan\"\n", 1, 1, "without a keyword"},
        {"msgid \"a\"\n# note\nmsgstr \"\"\n", 2, 1, "comment inside an entry"},
        {"msgid \"a\"\n", 1, 1, "has no msgstr"},
        {"translate me\n", 1, 1, "a keyword"},
        {"msgid \"a\"\nmsgstr \"\\xff\"\n", 1, 1, "not valid UTF-8"},
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=KOI8-R\\n\"\n", 1, 1, "charset \"KOI8-R\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        po::Catalog catalog;
        std::vector<po::Diagnostic> errors;
        EXPECT_FALSE(po::Read(c.text, catalog, errors));
        ASSERT_FALSE(errors.empty());
        // Only the first error is compared, so a case may cause further errors without failing.
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_EQ(errors[0].column, c.column);
        EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
    }
}

TEST(PoReader, ReadingAnyBytesEndsInACatalogOrInErrors) {
    const std::string sample =
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n#, fuzzy\nmsgctxt \"1\"\nmsgid \"\"\n"
        "\"a\\n\"\n\"b\\t\\101\"\nmsgstr \"\xC3\xA9\\x41\"\n\nmsgid \"x\"\nmsgid_plural \"y\"\nmsgstr[0] \"\"\n";
    std::mt19937 random(11);
    po::Catalog catalog;
    std::vector<po::Diagnostic> errors;
    // The undamaged sample must read without errors; otherwise the loop below would start from a
    // file that is already bad and prove little.
    ASSERT_TRUE(po::Read(sample, catalog, errors));
    // Cuts fall inside keywords, quoted strings, escapes and the two bytes of é, and also between
    // a msgid and its msgstr. Each prefix is read once as it is before random bytes are written
    // into it.
    for (size_t cut = 0; cut <= sample.size(); ++cut) {
        std::string bytes = sample.substr(0, cut);
        for (int flips = 0; flips < 4; ++flips) {
            const bool ok = po::Read(bytes, catalog, errors);
            EXPECT_EQ(ok, errors.empty());
            EXPECT_LE(errors.size(), po::kMaxDiagnostics);
            if (!bytes.empty()) bytes[random() % bytes.size()] = static_cast<char>(random());
        }
    }
}

}  // namespace
