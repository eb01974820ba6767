// The default language in the settings file and the active language of a
// context: choosing by language ID, querying, and the rewritten setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings.h"
#include "context_fixture.h"
#include "test_support.h"

namespace {

const std::vector<Language> kLanguages = {{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}};
const uint32_t kLanguageIds[] = {0x0409, 0x0407};

class LanguageTest : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        file = dir.File("settings.ini");
    }

    // Loads the context from a settings file with the given text.
    int Load(const std::string& text) { return LoadSettings(text); }

    // Points the settings path at the file without loading anything.
    void Override() {
        SharedSettings* shared = PlatformSharedSettings();
        std::string path = NativePath(file);
        ASSERT_LT(path.size(), sizeof shared->overridePath);
        std::memcpy(shared->overridePath, path.c_str(), path.size() + 1);
        shared->overrideSet = 1;
    }

    // The "DefaultLanguage" line of the file, "" when there is none.
    std::string DefaultLine() {
        std::string text = ReadText(file);
        size_t at = text.find("DefaultLanguage");
        if (at == std::string::npos) return "";
        std::string line = text.substr(at, text.find_first_of("\r\n", at) - at);
        return line;
    }

    std::string file;
};

struct Selection {
    const char* stored;  // "DefaultLanguage" before the load
    uint32_t id;         // chosen
    int32_t pendingBefore;
    int result;
    const char* line;  // "DefaultLanguage" afterwards
    int32_t active;
    int32_t previous;  // active before the call, as loaded
    int32_t pendingAfter;
};

const std::vector<Selection> kSelections = {
    {"0", 0x0407, 0, 1, "DefaultLanguage=1", 1, 0, 1},
    {"0x01 // German", 0x0409, 0, 1, "DefaultLanguage=0", 0, 1, 1},
    // The language already active: written again, no reload started or cancelled.
    {" 1 // again", 0x0407, 0, 1, "DefaultLanguage=1", 1, 1, 0},
    {"1", 0x0407, 1, 1, "DefaultLanguage=1", 1, 1, 1},
    // Already stored as the reader takes it: the file is left as it is.
    {"\"1\"  ", 0x0407, 0, 1, "DefaultLanguage=\"1\"  ", 1, 1, 0},
    // Out of range after the load; a valid choice repairs it.
    {"7", 0x0409, 0, 1, "DefaultLanguage=0", 0, 7, 1},
    {"-1", 0x0407, 0, 1, "DefaultLanguage=1", 1, -1, 1},
    // No language with that ID: nothing changes.
    {"0x00 // English", 0x040C, 0, 0, "DefaultLanguage=0x00 // English", 0, 0, 0},
    {"1", 0, 0, 0, "DefaultLanguage=1", 1, 1, 0},
};

// The MLG file of each language's texts, written anew under the same name
// after its table was loaded: a lookup shows the new text only when a load
// was pending.
std::vector<uint8_t> Texts(const char16_t* version) {
    return mlg::Build({{0, {{1, 0, std::u16string(version) + u"0"}}}, {1, {{1, 0, std::u16string(version) + u"1"}}}})
        .bytes;
}

TEST_F(LanguageTest, SetActiveLanguageRewritesTheDefault) {
    const std::string texts = dir.File("texts.mlg");
    for (const Selection& row : kSelections) {
        SCOPED_TRACE(std::string(row.stored) + " -> " + std::to_string(row.id));
        ASSERT_EQ(Load(SettingsText(kLanguages, row.stored)), 1);
        WriteBytes(texts, Texts(u"old"));
        ASSERT_EQ(SetMLGFile(index, W(texts).c_str()), 1);
        const std::optional<WString> before = TextOf(index, 1);  // the table of the stored language
        // A load pending or not before the call: no export leaves one
        // pending with the table of an index in range, nor none without it.
        context->reloadPending = row.pendingBefore;
        EXPECT_EQ(context->activeLanguage, row.previous);
        EXPECT_EQ(SetActiveLanguage(index, row.id), row.result);
        EXPECT_EQ(DefaultLine(), row.line);
        EXPECT_EQ(ActiveIdOf(index), kLanguageIds[row.active]);
        WriteBytes(texts, Texts(u"new"));
        const std::u16string active = u"new" + std::u16string(1, static_cast<char16_t>(u'0' + row.active));
        EXPECT_EQ(TextOf(index, 1), row.pendingAfter ? std::optional<WString>(W(active)) : before);
    }
}

TEST_F(LanguageTest, GetActiveLanguageReportsTheActiveId) {
    struct Row {
        const char* stored;
        uint32_t id;  // stored through the pointer; 0xDEAD: nothing stored
    };
    const Row rows[] = {{"0", 0x0409}, {"1", 0x0407}, {"0x01 // German", 0x0407}, {"2", 0xDEAD}, {"-1", 0xDEAD}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        ASSERT_EQ(Load(SettingsText(kLanguages, row.stored)), 1);
        uint32_t id = 0xDEAD;
        EXPECT_EQ(GetActiveLanguage(index, &id), 1);
        EXPECT_EQ(id, row.id);
    }
    EXPECT_EQ(GetActiveLanguage(index, nullptr), 0);
}

TEST_F(LanguageTest, DuplicateIdsSelectTheLowerIndex) {
    ASSERT_EQ(Load(SettingsText({{"A", "5", "1252"}, {"B", "7", "1252"}, {"C", "7", "1252"}}, "0")), 1);
    EXPECT_EQ(SetActiveLanguage(index, 7), 1);
    // The two languages share the ID, so only the index tells them apart.
    EXPECT_EQ(context->activeLanguage, 1);
    EXPECT_EQ(DefaultLine(), "DefaultLanguage=1");
}

// A key that is gone (or reads as ERROR) after the load is never created or
// overwritten, yet the context takes the new language.
TEST_F(LanguageTest, AKeyGoneAfterTheLoadIsNotWritten) {
    const char* afterLoad[] = {"[main]\nNumberLangs=2\n", "[main]\nNumberLangs=2\nDefaultLanguage=ERROR\n"};
    for (const char* text : afterLoad) {
        SCOPED_TRACE(text);
        ASSERT_EQ(Load(SettingsText(kLanguages, "0")), 1);
        WriteText(file, text);
        EXPECT_EQ(SetActiveLanguage(index, 0x0407), 1);
        EXPECT_EQ(ActiveIdOf(index), 0x0407u);
        EXPECT_EQ(context->reloadPending, 1);  // no export shows it before an MLG file is named
        EXPECT_EQ(ReadText(file), text);
    }
}

TEST_F(LanguageTest, AnEmptyCatalogueHasNoLanguageToChoose) {
    EXPECT_EQ(Load(SettingsText(kLanguages, "ERROR")), 0);
    ASSERT_EQ(LanguagesOf(index).size(), 0u);
    for (uint32_t id : {0x0409u, 0x0407u, 0u, 0xFFFFFFFFu}) EXPECT_EQ(SetActiveLanguage(index, id), 0) << id;
    uint32_t id = 0xDEAD;
    EXPECT_EQ(GetActiveLanguage(index, &id), 1);
    EXPECT_EQ(id, 0xDEADu);
    EXPECT_EQ(DefaultLine(), "DefaultLanguage=ERROR");
}

TEST_F(LanguageTest, NoContextNoChange) {
    ASSERT_EQ(Load(SettingsText(kLanguages, "0")), 1);
    uint32_t id = 0xDEAD;
    EXPECT_EQ(GetActiveLanguage(index + 100, &id), 0);
    EXPECT_EQ(SetActiveLanguage(index + 100, 0x0407), 0);
    EXPECT_EQ(id, 0xDEADu);
    EXPECT_EQ(DefaultLine(), "DefaultLanguage=0");
}

TEST_F(LanguageTest, ReadDefaultLanguageParsesWhatIsStored) {
    struct Row {
        const char* line;  // the whole "main" section after NumberLangs
        int found;
        int32_t value;  // -99: nothing stored
    };
    const Row rows[] = {
        {"DefaultLanguage=1", 1, 1},
        {"DefaultLanguage=0x0A // ten", 1, 10},
        {"DefaultLanguage=-3", 1, -3},
        {"DefaultLanguage=German", 1, 0},
        {"DefaultLanguage=ERROR", 0, -99},
        {"DefaultLanguage=ERROR // x", 1, 0},
        {"", 0, -99},
    };
    Override();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        WriteText(file, std::string("[main]\nNumberLangs=1\n") + row.line + "\n");
        int32_t value = -99;
        EXPECT_EQ(ReadDefaultLanguage(&value), row.found);
        EXPECT_EQ(value, row.value);
    }
}

TEST_F(LanguageTest, WriteDefaultLanguageOnlyReplaces) {
    Override();
    WriteText(file, "[main]\nDefaultLanguage=0x01 // German\n");
    EXPECT_EQ(WriteDefaultLanguage(-5), 1);
    EXPECT_EQ(DefaultLine(), "DefaultLanguage=-5");
    EXPECT_EQ(WriteDefaultLanguage(INT32_MAX), 1);
    EXPECT_EQ(DefaultLine(), "DefaultLanguage=2147483647");

    WriteText(file, "[main]\nNumberLangs=1\n");
    EXPECT_EQ(WriteDefaultLanguage(1), 0);
    EXPECT_EQ(ReadText(file), "[main]\nNumberLangs=1\n");

    std::remove(file.c_str());
    EXPECT_EQ(WriteDefaultLanguage(1), 0);
    EXPECT_FALSE(fs::exists(file)) << "a missing settings file is not created";
}

}  // namespace
