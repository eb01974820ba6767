// The tool's ANSI code pages by language ID agree with Windows' own
// (GetLocaleInfoW) for every language ID Windows supports.
#include <gtest/gtest.h>
#include <windows.h>

#include "ansi_code_pages.h"

namespace {

TEST(AnsiCodePages, AgreeWithWindowsForEveryLanguageId) {
    int compared = 0;
    for (unsigned id = 1; id < 0x10000; ++id) {
        const LCID lcid = MAKELCID(id, SORT_DEFAULT);
        if (!IsValidLocale(lcid, LCID_SUPPORTED)) continue;
        DWORD codePage = 0;
        if (!GetLocaleInfoW(lcid, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)))
            continue;
        EXPECT_EQ(ansi_code_pages::Of(static_cast<uint16_t>(id)), static_cast<int32_t>(codePage))
            << "language ID 0x" << std::hex << id;
        ++compared;
    }
    EXPECT_GT(compared, 300) << "Windows lists fewer language IDs than expected";
}

}  // namespace
