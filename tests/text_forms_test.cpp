// A text's length, its UTF-8 form and a view of it without a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu_paths.h"
#include "mlg_fixture.h"
#include "support/utf.h"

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

// The UTF-8 form character by character, cut where the next character
// would pass room bytes.
std::string Utf8Cut(const std::u16string& text, size_t room) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned length;
        const uint32_t c = Utf16Character(text[i], i + 1 < text.size() ? text[i + 1] : 0, &length);
        unsigned char bytes[kUtf8MaxBytes];
        const int n = EncodeUtf8(c, kUnpairedReplace, bytes);
        if (out.size() + static_cast<size_t>(n) > room) break;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        i += length;
    }
    return out;
}

// Texts of every length up to 70 and around the 32-unit rounds of the
// vector conversions, of ASCII runs, two-byte letters, three-byte
// characters, pairs and lone surrogates (also last, and across a round's
// end), each read into every buffer size up to its whole form and beyond:
// with AVX-512's byte compression where the processor has it, and without.
TEST_F(TextForms, Utf8OfMixedTextsInEveryBufferSize) {
    const char16_t alphabet[] = {u'a',   u' ',   u'Z',   0x00E9, 0x0439, 0x07FF, 0x0080,
                                 0x0800, 0x65E5, 0xFFFF, 0xD800, 0xDC00, 0xDBFF};
    std::vector<std::u16string> texts;
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 70; ++length) lengths.push_back(length);
    for (size_t length : {95, 96, 97, 127, 128, 129, 200}) lengths.push_back(length);
    for (size_t length : lengths) {
        // Pure ASCII, Cyrillic with spaces, and a mixture of everything.
        std::u16string ascii, cyrillic, mixed;
        for (size_t i = 0; i < length; ++i) {
            ascii.push_back(static_cast<char16_t>(u'a' + i % 26));
            cyrillic.push_back(next() % 7 == 0 ? u' ' : static_cast<char16_t>(0x0430 + next() % 32));
            const uint32_t pick = next() % 16;
            if (pick < 13) {
                mixed.push_back(alphabet[pick]);
            } else {
                mixed.push_back(0xD83D);
                mixed.push_back(0xDE00);
            }
        }
        mixed.resize(length);  // may end in a lone high surrogate
        texts.push_back(ascii);
        texts.push_back(cyrillic);
        texts.push_back(mixed);
    }
    // A pair across the first round's end, and a high surrogate last.
    std::u16string across(31, u'x');
    across += u"\U0001F600yz";
    texts.push_back(across);
    texts.push_back(std::u16string(40, 0x0439) + char16_t(0xD800));
    // Eight units of 14 bytes, then three-byte characters: a buffer that
    // ends two bytes after the first eight takes none of those.
    texts.push_back(u"ab" + std::u16string(6, 0x0439) + std::u16string(8, 0x65E5));
    std::vector<mlg::Entry> entries;
    for (size_t k = 0; k < texts.size(); ++k) entries.push_back({static_cast<uint16_t>(k + 100), 0, texts[k]});
    ASSERT_EQ(Name(Put("mixed.mlg", mlg::Build({{0, entries}}).bytes)), 1);

    ForEachPath(kUtf8Paths, [&](const char*) {
        for (size_t k = 0; k < texts.size(); ++k) {
            const size_t whole = Utf8Cut(texts[k], SIZE_MAX).size();
            // Every size up to the whole form, and room for three bytes a
            // unit and more, which the vector rounds without AVX-512 need.
            std::vector<size_t> sizes;
            for (size_t size = 1; size <= whole + 2; ++size) sizes.push_back(size);
            for (size_t extra : {16, 40}) sizes.push_back(3 * texts[k].size() + extra);
            for (size_t size : sizes) {
                SCOPED_TRACE("text " + std::to_string(k) + " in " + std::to_string(size));
                ASSERT_EQ(U8(static_cast<uint32_t>(k + 100), static_cast<int>(size)), Utf8Cut(texts[k], size - 1));
            }
        }
    });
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
