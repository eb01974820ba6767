// A text's length, its UTF-8 form and a view of it without a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mlg_fixture.h"

namespace {

const unsigned char kByteUntouched = 0xCC;

// Language 0 (code page 1256) and language 1 (code page 1252).
mlg::Image Texts() {
    return mlg::Build({
        {0,
         {{1, 0, u"Hello"},
          {2, 0, u""},
          {3, 0, std::u16string(u"ab\0cd", 5)},
          {4, 0, u"\u00E9\u65E5\U0001F600"},  // 2, 3 and 4 bytes in UTF-8
          {5, 0, std::u16string(u"a") + char16_t(0xD800) + u"b"},
          {6, 0, u"\u0633\u0644\u0627\u0645"}}},
        {1, {{1, 0, u"Bonjour"}}},
    });
}

class TextForms : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(LoadSettings({{"Arabic", "0x0401", "1256"}, {"French", "0x040C", "1252"}}), 1);
        ASSERT_EQ(Name(Put("texts.mlg", Texts().bytes)), 1);
    }

    // The UTF-8 text of id in a buffer of size bytes, "<absent>" on 0; the
    // bytes behind the terminator must stay untouched.
    std::string U8(uint32_t id, int size) {
        std::vector<char> buffer(static_cast<size_t>(size) + 8, static_cast<char>(kByteUntouched));
        if (GetLanguageStringU8(index, id, buffer.data(), size) != 1) return "<absent>";
        const size_t length = strlen(buffer.data());
        EXPECT_LT(length, static_cast<size_t>(size));
        for (size_t i = length + 1; i < buffer.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kByteUntouched) << "byte " << i;
        return std::string(buffer.data(), length);
    }
};

TEST_F(TextForms, LengthsInUnits) {
    // The first call loads the table, as a lookup would.
    const std::pair<uint32_t, int32_t> cases[] = {{1, 5}, {2, 0}, {3, 2}, {4, 4}, {5, 3}, {6, 4}};
    for (const auto& [id, units] : cases) {
        SCOPED_TRACE(id);
        int32_t length = -1;
        ASSERT_EQ(GetLanguageStringLengthW(index, id, &length), 1);
        EXPECT_EQ(length, units);
    }
    int32_t untouched = -1;
    for (uint32_t absent : {7u, 0x10001u, 0xFFFFFFFFu})
        EXPECT_EQ(GetLanguageStringLengthW(index, absent, &untouched), 0);
    EXPECT_EQ(GetLanguageStringLengthW(ZLTLANG_NO_INDEX, 1, &untouched), 0);
    EXPECT_EQ(untouched, -1);
    EXPECT_EQ(GetLanguageStringLengthW(index, 1, nullptr), 0);
}

TEST_F(TextForms, Utf8WhateverTheCodePage) {
    struct Case {
        uint32_t id;
        int size;
        std::string text;
    };
    const Case cases[] = {
        {1, 6, "Hello"},
        {1, 5, "Hell"},
        {1, 1, ""},
        {2, 1, ""},
        {3, 8, "ab"},
        {6, 9, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},  // Arabic in UTF-8, not in code page 1256
        // Cut at whole characters: 2, 3 and 4 bytes.
        {4, 2, ""},
        {4, 3, "\xC3\xA9"},
        {4, 5, "\xC3\xA9"},
        {4, 6, "\xC3\xA9\xE6\x97\xA5"},
        {4, 9, "\xC3\xA9\xE6\x97\xA5"},
        {4, 10, "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"},
        // An unpaired surrogate becomes U+FFFD.
        {5, 16,
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.id) + " in " + std::to_string(k.size));
        EXPECT_EQ(U8(k.id, k.size), k.text);
    }
    ASSERT_EQ(SetActiveLanguage(index, 0x040C), 1);
    EXPECT_EQ(U8(1, 16), "Bonjour");
}

TEST_F(TextForms, Utf8RefusalsWriteNothing) {
    char buffer[8];
    std::memset(buffer, kByteUntouched, sizeof buffer);
    EXPECT_EQ(GetLanguageStringU8(index, 1, buffer, 0), 0);
    EXPECT_EQ(GetLanguageStringU8(index, 1, buffer, -1), 0);
    EXPECT_EQ(GetLanguageStringU8(index, 7, buffer, 8), 0);
    EXPECT_EQ(GetLanguageStringU8(ZLTLANG_NO_INDEX, 1, buffer, 8), 0);
    for (char byte : buffer) EXPECT_EQ(static_cast<unsigned char>(byte), kByteUntouched);
    EXPECT_EQ(GetLanguageStringU8(index, 1, nullptr, 8), 0);
}

TEST_F(TextForms, ViewsTheLoadedText) {
    for (uint32_t id : {1u, 2u, 3u, 4u, 6u}) {
        SCOPED_TRACE(id);
        const ZLTchar* text = nullptr;
        int32_t units = -1;
        ASSERT_EQ(GetLanguageStringViewW(index, id, &text, &units), 1);
        ASSERT_NE(text, nullptr);
        ZLTchar copy[16];
        ASSERT_EQ(GetLanguageStringW(index, id, copy, 15), 1);
        EXPECT_EQ(WString(text, static_cast<size_t>(units)), WString(copy));
        // The view is the table's text, not a copy: the same place each time.
        const ZLTchar* again = nullptr;
        ASSERT_EQ(GetLanguageStringViewW(index, id, &again, &units), 1);
        EXPECT_EQ(again, text);
    }
    // Another language, another table: a new view shows it.
    ASSERT_EQ(SetActiveLanguage(index, 0x040C), 1);
    const ZLTchar* text = nullptr;
    int32_t units = 0;
    ASSERT_EQ(GetLanguageStringViewW(index, 1, &text, &units), 1);
    EXPECT_EQ(Utf8(WString(text, static_cast<size_t>(units))), "Bonjour");
}

TEST_F(TextForms, ViewRefusalsWriteNothing) {
    const ZLTchar* text = nullptr;
    int32_t units = -1;
    EXPECT_EQ(GetLanguageStringViewW(index, 7, &text, &units), 0);
    EXPECT_EQ(GetLanguageStringViewW(ZLTLANG_NO_INDEX, 1, &text, &units), 0);
    EXPECT_EQ(GetLanguageStringViewW(index, 1, nullptr, &units), 0);
    EXPECT_EQ(GetLanguageStringViewW(index, 1, &text, nullptr), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(units, -1);
}

}  // namespace
