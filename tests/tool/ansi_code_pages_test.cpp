// The tool's ANSI code pages and locale names by language ID agree with
// Windows' own (GetLocaleInfoW) for every language ID Windows supports.
#include <gtest/gtest.h>
#include <windows.h>

#include "ansi_code_pages.h"
#include "locale_names.h"

namespace {

TEST(AnsiCodePages, AgreeWithWindowsForEveryLanguageId) {
    int compared = 0;
    // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 0xFFFF to 0 and
    // never reach the bound 0x10000.
    for (unsigned id = 1; id < 0x10000; ++id) {
        const LCID lcid = MAKELCID(id, SORT_DEFAULT);
        if (!IsValidLocale(lcid, LCID_SUPPORTED)) continue;
        DWORD codePage = 0;
        // LOCALE_RETURN_NUMBER makes Windows store a binary DWORD instead of digits, yet the size
        // is still given in WCHARs: 4 bytes / 2 = 2.
        if (!GetLocaleInfoW(lcid, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR)))
            continue;
        EXPECT_EQ(ansi_code_pages::Of(static_cast<uint16_t>(id)), static_cast<int32_t>(codePage))
            << "language ID 0x" << std::hex << id;
        ++compared;
    }
    // IDs can be skipped without a failure, so this floor keeps the test from passing after
    // comparing next to nothing.
    EXPECT_GT(compared, 300) << "Windows lists fewer language IDs than expected";
}

TEST(LocaleNames, AgreeWithWindowsForEveryLanguageId) {
    int compared = 0;
    for (unsigned id = 1; id < 0x10000; ++id) {
        const LCID lcid = MAKELCID(id, SORT_DEFAULT);
        if (!IsValidLocale(lcid, LCID_SUPPORTED)) continue;
        WCHAR name[LOCALE_NAME_MAX_LENGTH];
        // The returned length includes the terminating null, so 1 means an empty name and 0 a
        // failed call.
        if (GetLocaleInfoW(lcid, LOCALE_SNAME, name, LOCALE_NAME_MAX_LENGTH) <= 1) continue;  // none, or the invariant locale
        char utf8[4 * LOCALE_NAME_MAX_LENGTH];
        ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr), 0);
        const char* ours = locale_names::NameOf(static_cast<uint16_t>(id));
        // A null from NameOf becomes "(none)", which equals no locale name and so fails with a
        // readable message.
        EXPECT_STREQ(ours ? ours : "(none)", utf8) << "language ID 0x" << std::hex << id;
        ++compared;
    }
    EXPECT_GT(compared, 300) << "Windows lists fewer language IDs than expected";
}

}  // namespace
