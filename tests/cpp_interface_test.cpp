// The C++ interface: a move-only context over the C calls, texts as strings,
// a missing text as an empty optional.
#include <gtest/gtest.h>

#include <type_traits>

#include "ZLTlang.hpp"
#include "mlg_fixture.h"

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

}  // namespace
