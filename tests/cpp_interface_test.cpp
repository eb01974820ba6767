// The C++ interface: a move-only context over the C calls, texts as strings,
// a missing text as an empty optional.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "ZLTlang.hpp"
#include "mlg_fixture.h"
#include "plural_forms.h"
#include "support/plural.h"

namespace {

// Checks zlt::Context, at compile time for being movable without exceptions but not copyable, then
// at run time for texts, language switching, ownership and failures. The fixture writes a settings
// file with two languages and a catalogue with one block for each, and the tests pass these to a
// context through setSettingsFile and setMlgFile. Contexts are locals of the test body, so they
// are destroyed before TearDown, which expects no allocated block to remain.
static_assert(!std::is_copy_constructible_v<zlt::Context> && !std::is_copy_assignable_v<zlt::Context>);
static_assert(std::is_nothrow_move_constructible_v<zlt::Context> && std::is_nothrow_move_assignable_v<zlt::Context>);

class CppInterface : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        ini = dir.path() / "ZLTlang.ini";
        // The French name is split after \xA7 because a hex escape takes in every hex digit that
        // follows, and the "a" of "ais" is one.
        WriteText(dir.File("ZLTlang.ini"), SettingsText({{"English", "0x0409", "1252"},
                                                         {"Fran\xC3\xA7"
                                                          "ais",
                                                          "0x040C", "1252"}}));
        mlg = dir.path() / "texts.mlg";
        WriteBytes(dir.File("texts.mlg"),
                   mlg::Build({{0, {{1, 0, u"Open"}, {2, 0, u""}}}, {1, {{1, 0, u"Ouvrir \u00E9"}}}}).bytes);
    }
    void TearDown() override {
        EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
        ResetSharedSettings();
    }
    TempDir dir;
    fs::path ini;
    fs::path mlg;
};

TEST_F(CppInterface, TextsLanguagesAndSwitching) {
    zlt::Context zlt;
    ASSERT_TRUE(zlt.valid());
    ASSERT_TRUE(zlt.setSettingsFile(ini));
    ASSERT_TRUE(zlt.setMlgFile(mlg));
    EXPECT_EQ(zlt.text(1), std::u16string(u"Open"));
    // Text 2 exists and is empty, so the optional holds an empty string; text 3 is in no block, so
    // its optional holds nothing.
    EXPECT_EQ(zlt.text(2), std::u16string());
    EXPECT_EQ(zlt.utf8(1), std::string("Open"));
    EXPECT_FALSE(zlt.text(3).has_value());
    EXPECT_FALSE(zlt.utf8(3).has_value());
    EXPECT_EQ(zlt.language(), 0x0409u);

    const std::vector<zlt::Language> languages = zlt.languages();
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].id, 0x0409u);
    EXPECT_EQ(languages[0].codePage, 1252);
    EXPECT_EQ(languages[0].name, u"English");
    EXPECT_EQ(languages[1].id, 0x040Cu);
#ifndef _WIN32
    EXPECT_EQ(languages[1].name, u"Fran\u00E7ais");  // the system code page is UTF-8
#endif

    EXPECT_TRUE(zlt.setLanguage(0x040C));
    // 0x0407 is not in the settings file. The refusal must leave the language chosen just before
    // in place.
    EXPECT_FALSE(zlt.setLanguage(0x0407));
    EXPECT_EQ(zlt.language(), 0x040Cu);
    // The same text id now comes from block 1, and its U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(zlt.utf8(1), std::string("Ouvrir \xC3\xA9"));
#ifdef _WIN32
    EXPECT_EQ(zlt.wtext(1), std::wstring(L"Ouvrir \u00E9"));
#endif
}

TEST_F(CppInterface, MovesOwnTheContext) {
    zlt::Context first;
    ASSERT_TRUE(first);
    // Kept aside because first no longer owns the index after the move.
    const uint32_t index = first.index();
    ASSERT_TRUE(first.setSettingsFile(ini));
    zlt::Context second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.index(), index);
    EXPECT_FALSE(first.text(1).has_value());
    EXPECT_TRUE(second.setMlgFile(mlg));
    EXPECT_EQ(second.text(1), std::u16string(u"Open"));

    // Assignment releases the context it replaces.
    zlt::Context third;
    ASSERT_TRUE(third);
    const uint32_t replaced = third.index();
    third = std::move(second);
    EXPECT_EQ(third.index(), index);
    // Asked through the C call, as no object holds this index any more; 0 means that its context
    // is gone.
    EXPECT_EQ(GetLanguageCount(replaced, nullptr), 0);
    int32_t count = 0;
    EXPECT_EQ(GetLanguageCount(index, &count), 1);
    { zlt::Context gone(std::move(third)); }
    // The inner scope destroyed the last owner. The moved-from objects still in scope must not
    // release the index again.
    EXPECT_EQ(GetLanguageCount(index, &count), 0);
}

TEST_F(CppInterface, FailuresAreFalseOrEmpty) {
    zlt::Context zlt;
    ASSERT_TRUE(zlt);
    EXPECT_FALSE(zlt.setSettingsFile(dir.path() / "missing.ini"));
    EXPECT_TRUE(zlt.languages().empty());
    EXPECT_FALSE(zlt.language().has_value());
    // An empty path is refused, so the context still has no catalogue until the call further down.
    EXPECT_FALSE(zlt.setMlgFile(fs::path()));
#ifndef _WIN32
    // A name that is not UTF-8 has no UTF-16 form.
    EXPECT_FALSE(zlt.setMlgFile(fs::path("bad\xFFname.mlg")));
#endif
    // Without a catalogue block 0 still answers.
    ASSERT_TRUE(zlt.setMlgFile(mlg));
    EXPECT_EQ(zlt.utf8(1), std::string("Open"));
}

// Texts of every length around the sizes where the interface's first call
// may cut them, of characters of one to four UTF-8 bytes and of one or two
// ANSI bytes (code pages 1252 and 932), against the C calls given room for
// any text.
class CppInterfaceTexts : public ::testing::Test {
protected:
    static uint32_t index(const zlt::Context& zlt) { return zlt.index(); }
    static std::vector<size_t> Lengths() {
        std::vector<size_t> lengths = {0, 1, 2, 100, 1000, 65535};
        for (size_t n = 120; n <= 260; ++n) lengths.push_back(n);
        for (size_t n = 505; n <= 515; ++n) lengths.push_back(n);
        return lengths;
    }
    // Text k: a run of one kind of character, cut to its length in units.
    static std::u16string TextOf(size_t kind, size_t units) {
        static const std::u16string kUnits[] = {u"a", u"\u00E9", u"\u20AC", u"\u30A2", u"\U0001F600", u"a\u30A2\U0001F600\u20AC"};
        const std::u16string& run = kUnits[kind % (sizeof kUnits / sizeof kUnits[0])];
        std::u16string text;
        while (text.size() < units) text += run;
        text.resize(units);  // may end in half a surrogate pair, as a table may hold it
        return text;
    }
    void SetUp() override {
        ResetSharedSettings();
        ini = dir.path() / "ZLTlang.ini";
        WriteText(dir.File("ZLTlang.ini"), SettingsText({{"English", "0x0409", "1252"}, {"Japanese", "0x0411", "932"}}));
        std::vector<mlg::Entry> entries;
        for (size_t kind = 0; kind < 6; ++kind)
            for (size_t units : Lengths()) {
                ids.push_back(static_cast<uint16_t>(1 + 2 * ids.size()));
                entries.push_back({ids.back(), 0, TextOf(kind, units)});
            }
        mlg = dir.path() / "texts.mlg";
        WriteBytes(dir.File("texts.mlg"), mlg::Build({{0, entries}, {1, entries}}).bytes);
    }
    void TearDown() override {
        EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
        ResetSharedSettings();
    }
    TempDir dir;
    fs::path ini;
    fs::path mlg;
    std::vector<uint16_t> ids;  // odd, so that id - 1 is a plural message whose form 1 is id
};

TEST_F(CppInterfaceTexts, WholeTextsAsTheCCallsGiveThem) {
    zlt::Context zlt;
    ASSERT_TRUE(zlt.setSettingsFile(ini));
    ASSERT_TRUE(zlt.setMlgFile(mlg));
    std::vector<ZLTchar> wide(65536);
    std::string bytes(3 * 65536, '\0');
    auto units = [&] { return std::u16string(wide.data(), wide.data() + std::char_traits<ZLTchar>::length(wide.data())); };
    auto chars = [&] { return std::string(bytes.c_str()); };
    const int32_t room = static_cast<int32_t>(bytes.size());
    std::string reused;
    for (uint32_t language : {0x0409u, 0x0411u}) {
        ASSERT_TRUE(zlt.setLanguage(language));
        for (uint16_t id : ids) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", id " << id);
            ASSERT_EQ(GetLanguageStringW(index(zlt), id, wide.data(), 65535), 1);
            EXPECT_EQ(zlt.text(id), units());
            // Form 1 of the message at id - 1 for 2 (English) or form 0 of the one at id (Japanese).
            const uint32_t base = language == 0x0409 ? id - 1u : id;
            ASSERT_EQ(GetLanguagePluralStringW(index(zlt), base, 2, wide.data(), 65536), 1);
            EXPECT_EQ(zlt.plural(base, 2), units());

            ASSERT_EQ(GetLanguageStringU8(index(zlt), id, &bytes[0], room), 1);
            EXPECT_EQ(zlt.utf8(id), chars());
            ASSERT_TRUE(zlt.utf8(id, reused));
            EXPECT_EQ(reused, chars());
            ASSERT_EQ(GetLanguagePluralStringU8(index(zlt), base, 2, &bytes[0], room), 1);
            EXPECT_EQ(zlt.pluralUtf8(base, 2), chars());

            ASSERT_EQ(GetLanguageStringA(index(zlt), id, &bytes[0], room), 1);
            EXPECT_EQ(zlt.ansi(id), chars());
            ASSERT_TRUE(zlt.ansi(id, reused));
            EXPECT_EQ(reused, chars());
            ASSERT_EQ(GetLanguagePluralStringA(index(zlt), base, 2, &bytes[0], room), 1);
            EXPECT_EQ(zlt.pluralAnsi(base, 2), chars());
        }
    }
}

TEST_F(CppInterfaceTexts, AbsentTextsLeaveTheStringAlone) {
    zlt::Context zlt;
    ASSERT_TRUE(zlt.setSettingsFile(ini));
    ASSERT_TRUE(zlt.setMlgFile(mlg));
    const uint32_t absent = 2;  // ids are odd
    std::string bytes = "kept";
    std::u16string units = u"kept";
    EXPECT_FALSE(zlt.text(absent).has_value());
    EXPECT_FALSE(zlt.text(absent, units));
    EXPECT_FALSE(zlt.utf8(absent, bytes));
    EXPECT_FALSE(zlt.ansi(absent, bytes));
    EXPECT_FALSE(zlt.ansi(absent).has_value());
    EXPECT_FALSE(zlt.plural(absent, 1, units));  // English form 0: id 2
    EXPECT_FALSE(zlt.pluralUtf8(absent, 1).has_value());
    EXPECT_FALSE(zlt.pluralAnsi(absent, 1, bytes));
    EXPECT_EQ(bytes, "kept");
    EXPECT_EQ(units, u"kept");
}

// Rules of settings files whose moduli divide 10^9 and whose constants are
// below it, as the built-in ones: the reduction of a count keeps their forms.
const PluralForms kDecimalRules[] = {
    {0, "nplurals=3; plural=n%1000000000==11 ? 0 : n%1000000==0 ? 1 : 2;", nullptr},
    {0, "nplurals=2; plural=n >= 999999999 || n%512 == 3;", nullptr},
};

// Counts of 64 bits: every recorded rule gives the form glibc's ngettext
// gives (its counts include 2^32 and beyond), and the built-in rules and the
// decimal ones above, for counts near the top of the range, the form the
// library's rule gives in 64-bit arithmetic.
TEST(CppInterfacePlural, SixtyFourBitCountsTakeTheirOwnForm) {
    ResetSharedSettings();
    TempDir dir;
    std::vector<PluralForms> rules(std::begin(kPluralForms), std::end(kPluralForms));
    rules.insert(rules.end(), std::begin(kDecimalRules), std::end(kDecimalRules));
    std::string ini = "[main]\nNumberLangs=" + std::to_string(rules.size()) + "\nDefaultLanguage=0\n";
    std::vector<mlg::Block> blocks;
    std::vector<uint32_t> languageIds;
    for (size_t k = 0; k < rules.size(); ++k) {
        const PluralForms& r = rules[k];
        languageIds.push_back(r.languageId ? r.languageId : static_cast<uint32_t>(0x1000u + k));
        char section[96];
        std::snprintf(section, sizeof section, "[Lang%03zu]\nNAME=L%zu\nID=0x%04X\nACP=1252\n", k, k,
                      static_cast<unsigned>(languageIds.back()));
        ini += section;
        if (!r.languageId) ini += std::string("PLURAL=") + r.rule + "\n";
        mlg::Block block{static_cast<uint16_t>(k), {}};
        for (uint16_t f = 0; f < 10; ++f) block.entries.push_back({static_cast<uint16_t>(100 + f), 0, std::u16string(1, u'0' + f)});
        blocks.push_back(block);
    }
    WriteText(dir.File("plural.ini"), ini);
    WriteBytes(dir.File("plural.mlg"), mlg::Build(blocks).bytes);
    {
        zlt::Context zlt;
        ASSERT_TRUE(zlt.setSettingsFile(dir.path() / "plural.ini"));
        ASSERT_TRUE(zlt.setMlgFile(dir.path() / "plural.mlg"));
        const uint64_t kTop[] = {4294967297u, 4294967301u, 4294967311u, 1000000000001u, 1000000000011u,
                                 5000000000000u, 1000000000000000021u, 18446744073709551615u,
                                 18446744073709551614u, 18446744073709551611u, 18446744073000000000u,
                                 18446744072000000011u, 4294967296u * 512u + 3u};
        for (size_t k = 0; k < rules.size(); ++k) {
            SCOPED_TRACE(rules[k].rule);
            ASSERT_TRUE(zlt.setLanguage(languageIds[k]));
            // The recorded rules without a language are random expressions
            // (n * ..., n % 7, constants of 11 digits), beyond what the
            // reduction keeps: only their 32-bit counts are compared.
            const bool random = k < sizeof kPluralForms / sizeof kPluralForms[0] && !rules[k].languageId;
            for (size_t i = 0; rules[k].forms && i < sizeof kPluralCounts / sizeof kPluralCounts[0]; ++i)
                if (!random || kPluralCounts[i] <= 0xFFFFFFFFu) {
                    EXPECT_EQ(zlt.plural(100, kPluralCounts[i]), std::u16string(1, rules[k].forms[i]))
                        << "n = " << kPluralCounts[i];
                }
            if (random) continue;
            PluralRule rule;
            ASSERT_EQ(PluralParse(rules[k].rule, std::strlen(rules[k].rule), &rule), 1);
            for (uint64_t n : kTop) {
                const char16_t form = static_cast<char16_t>(u'0' + PluralForm(&rule, n));
                EXPECT_EQ(zlt.plural(100, n), std::u16string(1, form)) << "n = " << n;
                EXPECT_EQ(zlt.pluralUtf8(100, n), std::string(1, static_cast<char>(form))) << "n = " << n;
            }
        }
    }
    ResetSharedSettings();
}

}  // namespace
