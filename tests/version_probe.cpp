// The operating-system version decides how MLG files are opened. Built once per
// Windows version the suite registers (ZLT_EXPECT_UNICODE_PLATFORM says what
// the probe must find): on Windows 98 and NT 4.0 by the name in the ANSI code
// page, from Windows 2000 on (and on Linux) by the UTF-16 name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "context_fixture.h"
#include "test_support.h"

#ifndef ZLT_EXPECT_UNICODE_PLATFORM
#error "ZLT_EXPECT_UNICODE_PLATFORM must be 0 or 1"
#endif

namespace {

const int32_t kExpected = ZLT_EXPECT_UNICODE_PLATFORM;

class VersionTest : public ContextFixture {
protected:
    void SetUp() override {
        ContextFixture::SetUp();
        WriteText(dir.File("settings.ini"), SettingsText({{"English", "0x0409", "1252"}}));
    }

    // An MLG file named name (UTF-8) in the temporary directory; its name as
    // the library takes it.
    WString WriteMlg(const std::string& name) {
        std::ofstream out(dir.path() / fs::u8path(name), std::ios::binary);
        std::vector<uint8_t> bytes = mlg::Build({{0, {{5, 0, u"five"}}}}).bytes;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << name;
        return W(NativePath(dir.path().string()) + kDirectorySeparator + name);
    }
};

// Which kind of file name the loader takes shows only in the record (both name the same file).
TEST_F(VersionTest, DecidedAtEveryLoad) {
    EXPECT_EQ(context->isUnicodePlatform, kExpected) << "at creation";
    for (int32_t before : {0, 1}) {
        context->isUnicodePlatform = before;
        ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
        EXPECT_EQ(context->isUnicodePlatform, kExpected) << "loaded over " << before;
    }
}

TEST_F(VersionTest, LookupThroughTheNameThePlatformOpensBy) {
    ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
    ASSERT_EQ(SetMLGFile(index, WriteMlg("texts.mlg").c_str()), 1);
    ZLTchar wide[8];
    ASSERT_EQ(GetLanguageStringW(index, 5, wide, 7), 1);
    EXPECT_EQ(Utf8(WString(wide)), "five");
    char ansi[8];
    ASSERT_EQ(GetLanguageStringA(index, 5, ansi, sizeof ansi), 1);
    EXPECT_STREQ(ansi, "five");
}

// Cyrillic, Hangul and Thai: no ANSI code page holds all three, so only the
// UTF-16 name reaches the file.
TEST_F(VersionTest, ANameOutsideTheAnsiCodePage) {
    ASSERT_EQ(SetMLGFile(index, WriteMlg("Ж한ก.mlg").c_str()), 1);
    ZLTchar wide[8];
    EXPECT_EQ(GetLanguageStringW(index, 5, wide, 7), kExpected);
}

}  // namespace
