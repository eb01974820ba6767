// The language menu an application builds: the settings file that zltlang
// ini wrote for languages named in their own scripts (ZLT_MENU_INI), read
// through GetLanguageInfoW and zlt::Context::languages(). The names come out
// exactly whatever the system's code page (1252 under Wine), the ANSI names
// as the system's code page holds them, and a switch of language keeps the
// file as it was written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZLTlang.hpp"
#include "context_fixture.h"

namespace {

struct Entry {
    std::u16string name;
    uint32_t id;
    int32_t codePage;
};

const Entry kMenu[] = {
    {u"Русский", 0x0419, 1251}, {u"العربية", 0x0401, 1256}, {u"日本語", 0x0411, 932},
    {u"Ελληνικά", 0x0408, 1253}, {u"Deutsch", 0x0407, 1252},
};

// name in the system's ANSI code page, as the profile calls give it.
std::string Ansi(const std::u16string& name) {
    const WString units = W(name);
    char out[256];
    const int written = PlatformConvertToCodePage(kSystemCodePage, units.c_str(), out, sizeof out);
    return written > 0 ? std::string(out) : std::string("(no conversion)");
}

class LanguageMenu : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        if (HasFatalFailure()) return;
        const char* written = std::getenv("ZLT_MENU_INI");
        ASSERT_NE(written, nullptr) << "ZLT_MENU_INI names the file zltlang ini wrote";
        bytes = ReadText(written);
        ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "names beyond ASCII make a UTF-16LE file";
        WriteText(dir.File("settings.ini"), bytes);
    }

    void ExpectMenu(uint32_t context) {
        int32_t count = 0;
        ASSERT_EQ(GetLanguageCount(context, &count), 1);
        ASSERT_EQ(count, 5);
        for (int32_t k = 0; k < count; ++k) {
            const Entry& e = kMenu[k];
            SCOPED_TRACE(Utf8(W(e.name)));
            ZLTchar wide[64];
            uint32_t id = 0;
            int32_t codePage = 0;
            ASSERT_EQ(GetLanguageInfoW(context, k, &id, &codePage, wide, 64), 1);
            EXPECT_EQ(Utf8(WString(wide)), Utf8(W(e.name)));
            EXPECT_EQ(id, e.id);
            EXPECT_EQ(codePage, e.codePage);
            char narrow[64];
            ASSERT_EQ(GetLanguageInfoA(context, k, nullptr, nullptr, narrow, sizeof narrow), 1);
            EXPECT_EQ(std::string(narrow), Ansi(e.name));
        }
    }

    std::string bytes;
};

TEST_F(LanguageMenu, ShowsEveryNameInItsOwnScript) {
#ifdef _WIN32
    ASSERT_EQ(Ansi(u"\u00E9\u20AC"), "\xE9\x80") << "the test stands for a Western Windows: code page 1252";
#endif
    ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
    ExpectMenu(index);
}

TEST_F(LanguageMenu, TheCppInterfaceListsTheSameNames) {
    zlt::Context zlt;
    ASSERT_TRUE(zlt.setSettingsFile(settings));
    const std::vector<zlt::Language> languages = zlt.languages();
    ASSERT_EQ(languages.size(), 5u);
    for (size_t k = 0; k < languages.size(); ++k) {
        EXPECT_EQ(Utf8(W(languages[k].name)), Utf8(W(kMenu[k].name)));
        EXPECT_EQ(languages[k].id, kMenu[k].id);
    }
}

// Choosing Japanese writes its index into the UTF-16 file, which stays
// UTF-16; a context made afterwards starts in Japanese with the same menu.
TEST_F(LanguageMenu, ASwitchKeepsTheFileUnicode) {
    ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
    ASSERT_EQ(SetActiveLanguage(index, 0x0411), 1);
    const std::string after = ReadText(dir.File("settings.ini"));
    ASSERT_EQ(after.substr(0, 2), "\xFF\xFE");
    const uint32_t later = InitializeZLTlagTls();
    ASSERT_NE(later, ZLTLANG_NO_INDEX);
    uint32_t id = 0;
    EXPECT_EQ(GetActiveLanguage(later, &id), 1);
    EXPECT_EQ(id, 0x0411u);
    ExpectMenu(later);
    UnInitializeZLTlagTls(later);
}

}  // namespace
