// Loading the language catalogue from the settings file, and pointing every
// process at another settings file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "context_fixture.h"
#include "test_support.h"

namespace {

using Edits = std::vector<std::pair<std::string, std::string>>;

// The base settings: two languages, the second one the default.
std::string BaseSettings() {
    return SettingsText({{"English", "0x0409", "1252"}, {"Deutsch // German", "0x0407", "28591"}}, "1");
}

// text with the first occurrence of each line replaced (an empty replacement
// removes the line).
std::string Edited(const Edits& edits) {
    std::string text = BaseSettings();
    for (const auto& edit : edits) {
        size_t at = text.find(edit.first + "\n");
        if (at == std::string::npos) {
            ADD_FAILURE() << "no line " << edit.first;
            continue;
        }
        text.replace(at, edit.first.size() + 1, edit.second.empty() ? "" : edit.second + "\n");
    }
    return text;
}

class CatalogueTest : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        mlgFile = dir.File("texts.mlg");
        WriteBytes(mlgFile, mlg::Build({{0, {{1, 0, u"one"}}}, {1, {{1, 0, u"eins"}}}}).bytes);
    }

    int Load(const std::string& text) { return LoadSettings(text); }

    // A loaded catalogue with an MLG file named and its table read, so that a
    // following load has something to forget.
    void LoadWithTexts() {
        ASSERT_EQ(Load(BaseSettings()), 1);
        ASSERT_EQ(SetMLGFile(index, W(NativePath(mlgFile)).c_str()), 1);
        ASSERT_EQ(TextOf(index, 1), W("eins"));
    }

    // The MLG file is no longer named, though it is still there (a table or
    // name kept would show in the block counts the callers check).
    void ExpectTextsForgotten() { EXPECT_EQ(TextOf(index, 1), std::nullopt); }

    void ExpectEmpty() {
        int32_t count = -1;
        EXPECT_EQ(GetLanguageCount(index, &count), 1);
        EXPECT_EQ(count, 0);
        // No export tells whether the context counts its catalogue as loaded.
        EXPECT_EQ(context->catalogueLoaded, 0);
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore + 1) << "only the context record is left";
    }

    // The text of id 1 a lookup now reads, with the MLG file named again: its
    // block 0 says "one", block 1 "eins".
    std::optional<WString> TextOfActiveLanguage() {
        EXPECT_EQ(SetMLGFile(index, W(NativePath(mlgFile)).c_str()), 1);
        return TextOf(index, 1);
    }

    std::string mlgFile;
};

struct FailingLoad {
    const char* what;
    Edits edits;
    bool defaultRead;  // the load got as far as "DefaultLanguage"
};

const std::vector<FailingLoad> kFailingLoads = {
    {"NumberLangs absent", {{"NumberLangs=2", ""}}, false},
    {"NumberLangs ERROR", {{"NumberLangs=2", "NumberLangs=ERROR"}}, false},
    {"NumberLangs 0", {{"NumberLangs=2", "NumberLangs=0"}}, false},
    {"NumberLangs negative", {{"NumberLangs=2", "NumberLangs=-1"}}, false},
    {"NumberLangs 0xFFFFFFFF", {{"NumberLangs=2", "NumberLangs=0xFFFFFFFF"}}, false},
    {"NumberLangs text", {{"NumberLangs=2", "NumberLangs=two"}}, false},
    {"DefaultLanguage absent", {{"DefaultLanguage=1", ""}}, false},
    {"DefaultLanguage ERROR", {{"DefaultLanguage=1", "DefaultLanguage=ERROR"}}, false},
    {"first NAME absent", {{"NAME=English", ""}}, true},
    {"second NAME absent", {{"NAME=Deutsch // German", ""}}, true},
    {"NAME ERROR", {{"NAME=Deutsch // German", "NAME=ERROR"}}, true},
    {"ID absent", {{"ID=0x0407", ""}}, true},
    {"ID ERROR", {{"ID=0x0409", "ID=ERROR"}}, true},
    {"ACP absent", {{"ACP=28591", ""}}, true},
    {"ACP ERROR", {{"ACP=1252", "ACP=ERROR"}}, true},
    {"a gap in the sections", {{"NumberLangs=2", "NumberLangs=3"}, {"[Lang001]", "[Lang002]"}}, true},
    {"one section too few", {{"NumberLangs=2", "NumberLangs=3"}}, true},
};

TEST_F(CatalogueTest, IncompleteSettingsFailWithNothingLeftAllocated) {
    for (const FailingLoad& row : kFailingLoads) {
        SCOPED_TRACE(row.what);
        LoadWithTexts();
        EXPECT_EQ(Load(Edited(row.edits)), 0);
        ExpectEmpty();
        ExpectTextsForgotten();
        EXPECT_EQ(PlatformSharedSettings()->overrideSet, 0);
        // With no language left, no export shows the indexes a failed load leaves.
        EXPECT_EQ(context->activeLanguage, row.defaultRead ? 1 : 0);
    }
}

struct Loaded {
    const char* what;
    Edits edits;
    std::vector<std::string> names;
    std::vector<uint32_t> ids;
    std::vector<int32_t> codePages;
    int32_t active;
};

const std::vector<Loaded> kLoads = {
    {"base", {}, {"English", "Deutsch"}, {0x0409, 0x0407}, {1252, 28591}, 1},
    {"one language", {{"NumberLangs=2", "NumberLangs=1"}}, {"English"}, {0x0409}, {1252}, 1},
    {"empty name", {{"NAME=English", "NAME="}}, {"", "Deutsch"}, {0x0409, 0x0407}, {1252, 28591}, 1},
    {"ERROR with a comment is a name",
     {{"NAME=English", "NAME=ERROR // x"}},
     {"ERROR", "Deutsch"},
     {0x0409, 0x0407},
     {1252, 28591},
     1},
    {"blanks and quotes in a name",
     {{"NAME=English", "NAME=  \"Brit \t ish\"  "}},
     {"Brit ish", "Deutsch"},
     {0x0409, 0x0407},
     {1252, 28591},
     1},
    {"duplicate IDs", {{"ID=0x0407", "ID=0x0409"}}, {"English", "Deutsch"}, {0x0409, 0x0409}, {1252, 28591}, 1},
    {"decimal ID, all bits of an ID, text as ACP",
     {{"ID=0x0409", "ID=1033"}, {"ID=0x0407", "ID=0xFFFFFFFF"}, {"ACP=1252", "ACP=latin"}},
     {"English", "Deutsch"},
     {1033, 0xFFFFFFFFu},
     {0, 28591},
     1},
    {"ACP all bits", {{"ACP=28591", "ACP=0xFFFFFFFF"}}, {"English", "Deutsch"}, {0x0409, 0x0407}, {1252, -1}, 1},
    {"default past the end",
     {{"DefaultLanguage=1", "DefaultLanguage=5"}},
     {"English", "Deutsch"},
     {0x0409, 0x0407},
     {1252, 28591},
     5},
    {"default negative",
     {{"DefaultLanguage=1", "DefaultLanguage=-1"}},
     {"English", "Deutsch"},
     {0x0409, 0x0407},
     {1252, 28591},
     -1},
    {"default hexadecimal with a comment",
     {{"DefaultLanguage=1", "DefaultLanguage=0x00 // English"}},
     {"English", "Deutsch"},
     {0x0409, 0x0407},
     {1252, 28591},
     0},
};

TEST_F(CatalogueTest, CompleteSettingsLoad) {
    for (const Loaded& row : kLoads) {
        SCOPED_TRACE(row.what);
        LoadWithTexts();
        ASSERT_EQ(Load(Edited(row.edits)), 1);
        ExpectTextsForgotten();
        EXPECT_EQ(PlatformSharedSettings()->overrideSet, 1);
        std::vector<SeenLanguage> expected;
        for (size_t k = 0; k < row.names.size(); ++k) expected.push_back({row.names[k], row.ids[k], row.codePages[k]});
        EXPECT_EQ(LanguagesOf(index), expected);
        // The context record, the array, per language its name, and the
        // plural rule of the default language, when it is one of them.
        const bool inRange = row.active >= 0 && row.active < static_cast<int32_t>(row.names.size());
        EXPECT_EQ(PlatformTestBlocksAllocated(),
                  blocksBefore + 2 + static_cast<long>(row.names.size()) + (inRange ? 1 : 0));
        EXPECT_EQ(ActiveIdOf(index), inRange ? std::optional<uint32_t>(row.ids[row.active]) : std::nullopt);
        // The wide texts come from the active language's block, in the
        // catalogue or not (the MLG file has blocks 0 and 1).
        const std::optional<WString> texts[] = {W("one"), W("eins")};
        EXPECT_EQ(TextOfActiveLanguage(), row.active >= 0 && row.active < 2 ? texts[row.active] : std::nullopt);
        // Which index outside the list is active, and that the load started no
        // change of language, no export shows; nor whether the catalogue counts as loaded.
        EXPECT_EQ(context->activeLanguage, row.active);
        EXPECT_EQ(context->catalogueLoaded, 1);
    }
}

// Every allocation of a load may fail: either the load fails and leaves
// nothing behind, or only a temporary was refused and the catalogue is whole.
TEST_F(CatalogueTest, NoMemoryAtAnyAllocation) {
    WriteText(dir.File("settings.ini"), BaseSettings());
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        PlatformTestFailAllocation(n);
        int result = SetInitZLTlagIniFile(index, settings.c_str());
        if (PlatformTestFailurePending()) {
            EXPECT_EQ(result, 1);
            EXPECT_GT(n, 5);
            break;
        }
        if (result == 0) {
            ExpectEmpty();
            EXPECT_EQ(PlatformSharedSettings()->overrideSet, 0);
        } else {
            EXPECT_EQ(LanguagesOf(index).size(), 2u);
            EXPECT_EQ(PlatformTestBlocksAllocated(), blocksBefore + 5);  // two names and the default's rule
        }
    }
}

TEST_F(CatalogueTest, MissingFileWithdrawsTheOverrideAndLeavesTheContextEmpty) {
    LoadWithTexts();
    std::string missing = NativePath(dir.File("missing.ini"));
    EXPECT_EQ(SetInitZLTlagIniFile(index, missing.c_str()), 0);
    ExpectEmpty();
    ExpectTextsForgotten();
    EXPECT_EQ(PlatformSharedSettings()->overrideSet, 0);
    EXPECT_STREQ(PlatformSharedSettings()->overridePath, missing.c_str()) << "the text stays, no longer in force";
}

TEST_F(CatalogueTest, RefusedCallsLeaveTheSharedSettingsAsTheyWere) {
    ASSERT_EQ(Load(BaseSettings()), 1);
    EXPECT_EQ(SetInitZLTlagIniFile(index, nullptr), 0);
    EXPECT_EQ(SetInitZLTlagIniFile(ZLTLANG_NO_INDEX, "other.ini"), 0);
    EXPECT_EQ(SetInitZLTlagIniFile(index + 100, "other.ini"), 0);
    EXPECT_EQ(PlatformSharedSettings()->overrideSet, 1);
    EXPECT_STREQ(PlatformSharedSettings()->overridePath, settings.c_str());
    EXPECT_EQ(LanguagesOf(index).size(), 2u);
    EXPECT_EQ(context->catalogueLoaded, 1);  // no export shows it
}

TEST_F(CatalogueTest, TheSamePathIsReadAgain) {
    ASSERT_EQ(Load(BaseSettings()), 1);
    ASSERT_EQ(LanguagesOf(index).size(), 2u);
    ASSERT_EQ(Load(Edited({{"NumberLangs=2", "NumberLangs=1"}})), 1);
    EXPECT_EQ(LanguagesOf(index).size(), 1u);
}

// Only the calling context reloads; the others keep their catalogue but their
// next settings access goes to the new file.
TEST_F(CatalogueTest, OtherContextsKeepTheirCatalogueAndFollowTheNewFile) {
    ASSERT_EQ(Load(BaseSettings()), 1);
    uint32_t other = InitializeZLTlagTls();
    ASSERT_NE(other, ZLTLANG_NO_INDEX);
    ASSERT_EQ(LanguagesOf(other).size(), 2u);

    std::string second = NativePath(dir.File("second.ini"));
    WriteText(dir.File("second.ini"), SettingsText({{"Francais", "0x040C", "1252"}}, "5"));
    ASSERT_EQ(SetInitZLTlagIniFile(index, second.c_str()), 1);
    EXPECT_EQ(LanguagesOf(index).size(), 1u);
    EXPECT_EQ(LanguagesOf(other).size(), 2u);

    ASSERT_EQ(SetActiveLanguage(other, 0x0409), 1);
    EXPECT_NE(ReadText(dir.File("second.ini")).find("DefaultLanguage=0"), std::string::npos);
    EXPECT_NE(ReadText(dir.File("settings.ini")).find("DefaultLanguage=1"), std::string::npos);
    UnInitializeZLTlagTls(other);
}

}  // namespace
