// GetLanguageStringA with a buffer too small for the converted text: the
// longest prefix of whole characters that fits with its terminator, in a
// single-byte, a double-byte and the UTF-8 code page, at every buffer size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mlg_fixture.h"

namespace {

// Neither zero nor a byte of any expected text, so a write to a prefilled position shows.
const unsigned char kUntouched = 0xCC;

// One character of a text (a surrogate pair is one) and its bytes.
struct Piece {
    // One piece is the smallest unit a cut may keep or drop, so the two default characters of a
    // surrogate pair stay together.
    std::u16string units;
    std::string bytes;
};

struct CutLanguage {
    const char* name;
    const char* id;
    const char* codePage;
    std::vector<Piece> pieces;
};

const std::vector<CutLanguage>& Languages() {
    static const std::vector<CutLanguage> languages = {
        // A pair becomes two default characters; U+0100 is a best-fit 'A'.
        {"Latin",
         "0x0409",
         "1252",
         {{u"H", "H"}, {u"\u00E9", "\xE9"}, {u"\U0001F600", "??"}, {u"\u0100", "A"}, {u"!", "!"}}},
        {"Japanese",
         "0x0411",
         "932",
         {{u"A", "A"},
          {u"\u65E5", "\x93\xFA"},
          {u"\uFF76", "\xB6"},
          {u"\u672C", "\x96\x7B"},
          {u"\U0001F600", "??"},
          {u"\u00A2", "\x81\x91"}}},
        {"Utf8",
         "0x0001",
         "65001",
         {{u"A", "A"},
          {u"\u00E9", "\xC3\xA9"},
          {u"\u20AC", "\xE2\x82\xAC"},
          {u"\U0001F600", "\xF0\x9F\x98\x80"},
          {u"B", "B"}}},
    };
    return languages;
}

// Ties settings and texts together by position: language k of the settings reads block k of the
// MLG file, so both lists must grow in the same order.
class AnsiCut : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        std::vector<Language> settings;
        std::vector<mlg::Block> blocks;
        for (size_t k = 0; k < Languages().size(); ++k) {
            const CutLanguage& language = Languages()[k];
            settings.push_back({language.name, language.id, language.codePage});
            std::u16string text;
            for (const Piece& piece : language.pieces) text += piece.units;
            blocks.push_back({static_cast<uint16_t>(k), {{1, 0, text}}});
        }
        settings.push_back({"Nowhere", "0x0401", "99999"});
        // The size is taken before the push, which gives 3, the position of "Nowhere" in the
        // settings.
        blocks.push_back({static_cast<uint16_t>(blocks.size()), {{1, 0, u"Hello"}}});
        const std::string ini = dir.File("ZLTlang.ini");
        WriteText(ini, SettingsText(settings));
        // The settings go first, because loading them forgets an MLG file named earlier.
        ASSERT_EQ(SetInitZLTlagIniFile(index, ini.c_str()), 1);
        ASSERT_EQ(Name(Put("cut.mlg", mlg::Build(blocks).bytes)), 1);
    }
};

TEST_F(AnsiCut, LongestPrefixOfWholeCharactersAtEverySize) {
    for (const CutLanguage& language : Languages()) {
        SCOPED_TRACE(language.name);
        ASSERT_EQ(SetActiveLanguage(index, static_cast<uint32_t>(std::stoul(language.id, nullptr, 16))), 1);
        std::string whole;
        for (const Piece& piece : language.pieces) whole += piece.bytes;
        // The text fits exactly at whole.size() + 1, and the last size leaves one byte to spare.
        // Latin has 6 bytes, so sizes 0 to 8 are tried.
        for (int size = 0; size <= static_cast<int>(whole.size()) + 2; ++size) {
            SCOPED_TRACE(size);
            std::string expected;
            for (const Piece& piece : language.pieces) {
                // The 1 is for the terminator. Japanese at size 3 takes "A" (0 + 1 + 1 = 2), then
                // stops at U+65E5 (1 + 2 + 1 = 4). Stopping rather than skipping matters: the
                // one-byte U+FF76 would still fit, but the result would not be a prefix.
                if (expected.size() + piece.bytes.size() + 1 > static_cast<size_t>(size)) break;
                expected += piece.bytes;
            }
            std::vector<char> buffer(whole.size() + 8, static_cast<char>(kUntouched));
            // A cut text still counts as success, even at size 0.
            ASSERT_EQ(GetLanguageStringA(index, 1, buffer.data(), size), 1);
            // Size 0 has no room even for the terminator, so the buffer must not be read as a
            // string.
            if (size == 0) {
                EXPECT_EQ(static_cast<unsigned char>(buffer[0]), kUntouched);
                continue;
            }
            EXPECT_EQ(std::string(buffer.data()), expected);
            // Nothing past the buffer's size.
            for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
                EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kUntouched) << "byte " << i;
        }
    }
}

TEST_F(AnsiCut, AnUnknownCodePageGivesAnEmptyTextAtEverySize) {
    ASSERT_EQ(SetActiveLanguage(index, 0x0401), 1);
    // Starts at 1, the smallest size that can hold the terminator.
    for (int size = 1; size <= 8; ++size) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(16, static_cast<char>(kUntouched));
        ASSERT_EQ(GetLanguageStringA(index, 1, buffer.data(), size), 1);
        EXPECT_EQ(buffer[0], 0);
        // Bytes between the terminator and size are left unchecked; only those from size on must
        // be unchanged.
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kUntouched) << "byte " << i;
    }
}

}  // namespace
