// The language list of a context: how many languages, and each one's ID,
// code page and name, with names cut at whole characters of the system's
// ANSI code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mlg_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Checks the exports that count a context's languages and report each one's ID, code page and name
// in narrow and wide form. The fixture loads two languages before each test: index 0 is plain
// "English", index 1 has a name chosen for the system's ANSI code page so that cuts inside a
// character can be provoked. Tests that watch for stray writes fill the buffers with the two
// marker values first and compare them after the call.
const unsigned char kByteUntouched = 0xCC;
const ZLTchar kUnitUntouched = 0x5A5A;

// A name with characters of several sizes in the system's ANSI code page, and
// what each capacity leaves of it.
struct NameCase {
    // The same name twice: the bytes that go into the settings file, and the UTF-16 units the wide
    // call must make of them.
    std::string bytes;
    std::u16string units;
    // The size includes the terminator, so 1 leaves an empty name.
    std::vector<std::pair<int, std::string>> cutA;     // nameSize, bytes kept
    std::vector<std::pair<int, std::u16string>> cutW;  // nameSize, units kept
};

NameCase SystemName() {
#ifdef _WIN32
    // Size 3 leaves two bytes before the terminator: "A" takes one and the next character needs
    // two, so only "A" stays. Size 4 has room for both.
    if (GetACP() == 932)  // A and two double-byte characters
        return {"A\x93\xFA\x96\x7B",
                u"A\u65E5\u672C",
                {{1, ""}, {2, "A"}, {3, "A"}, {4, "A\x93\xFA"}, {5, "A\x93\xFA"}, {6, "A\x93\xFA\x96\x7B"}},
                {{1, u""}, {2, u"A"}, {3, u"A\u65E5"}, {4, u"A\u65E5\u672C"}}};
    // Code page 1252: a byte per character.
    return {"Caf\xE9",
            u"Caf\u00E9",
            {{1, ""}, {4, "Caf"}, {5, "Caf\xE9"}, {64, "Caf\xE9"}},
            {{1, u""}, {4, u"Caf"}, {5, u"Caf\u00E9"}}};
#else
    // UTF-8: one, two and four bytes; the last is a surrogate pair in UTF-16.
    return {"R\xC3\xA9\xF0\x9F\x98\x80",
            u"R\u00E9\U0001F600",
            {{1, ""}, {2, "R"}, {3, "R"}, {4, "R\xC3\xA9"}, {7, "R\xC3\xA9"}, {8, "R\xC3\xA9\xF0\x9F\x98\x80"}},
            {{2, u"R"}, {3, u"R\u00E9"}, {4, u"R\u00E9"}, {5, u"R\u00E9\U0001F600"}}};
#endif
}

class LanguageInfo : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the context is used.
        if (HasFatalFailure()) return;
        name = SystemName();
        // One ID is hexadecimal and one decimal, so both notations get parsed. The 932 is only a
        // value to report: the name is still expected in the system's code page.
        ASSERT_EQ(LoadSettings({{"English", "0x0409", "1252"}, {name.bytes, "1031", "932"}}), 1);
    }
    NameCase name;
};

TEST_F(LanguageInfo, CountsTheCatalogue) {
    int32_t count = -1;
    ASSERT_EQ(GetLanguageCount(index, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(GetLanguageCount(index, nullptr), 0);
    EXPECT_EQ(GetLanguageCount(ZLTLANG_NO_INDEX, &count), 0);
    // A catalogue that failed to load has no languages.
    ASSERT_EQ(SetInitZLTlagIniFile(index, dir.File("missing.ini").c_str()), 0);
    // Reset so that the 0 expected below must have been stored by the call.
    count = -1;
    EXPECT_EQ(GetLanguageCount(index, &count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetLanguageInfoA(index, 0, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(LanguageInfo, GivesIdCodePageAndName) {
    uint32_t id = 0;
    int32_t codePage = 0;
    char narrow[64];
    ZLTchar wide[64];
    ASSERT_EQ(GetLanguageInfoA(index, 0, &id, &codePage, narrow, sizeof narrow), 1);
    EXPECT_EQ(id, 0x0409u);
    EXPECT_EQ(codePage, 1252);
    EXPECT_STREQ(narrow, "English");
    // The wide size is in units, so sizeof, which counts bytes, would overstate the buffer.
    ASSERT_EQ(GetLanguageInfoW(index, 1, &id, &codePage, wide, 64), 1);
    EXPECT_EQ(id, 1031u);
    EXPECT_EQ(codePage, 932);
    EXPECT_EQ(std::u16string(wide, wide + std::char_traits<ZLTchar>::length(wide)), name.units);
    ASSERT_EQ(GetLanguageInfoA(index, 1, nullptr, nullptr, narrow, sizeof narrow), 1);
    EXPECT_EQ(std::string(narrow), name.bytes);
    // Every out pointer may be null.
    EXPECT_EQ(GetLanguageInfoA(index, 1, nullptr, nullptr, nullptr, 0), 1);
    // A negative size passes only because there is no name buffer; with one it is refused, as the
    // next test shows.
    EXPECT_EQ(GetLanguageInfoW(index, 1, nullptr, nullptr, nullptr, -5), 1);
    id = 0;
    EXPECT_EQ(GetLanguageInfoW(index, 0, &id, nullptr, nullptr, 0), 1);
    EXPECT_EQ(id, 0x0409u);
}

TEST_F(LanguageInfo, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        uint32_t index;
        int32_t language;
        int32_t nameSize;
    };
    // Two languages are loaded, so 2 is the first index past the end.
    const Case cases[] = {
        {"no context", ZLTLANG_NO_INDEX, 0, 8}, {"below the range", index, -1, 8}, {"past the range", index, 2, 8},
        {"far past", index, INT32_MAX, 8},      {"no room", index, 0, 0},          {"negative room", index, 0, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uint32_t id = 7;
        int32_t codePage = 7;
        char narrow[8];
        ZLTchar wide[8];
        std::memset(narrow, kByteUntouched, sizeof narrow);
        std::fill(std::begin(wide), std::end(wide), kUnitUntouched);
        // In the two "room" cases the language is valid and only the size is wrong, so the size
        // must be checked before the ID and code page are stored.
        EXPECT_EQ(GetLanguageInfoA(k.index, k.language, &id, &codePage, narrow, k.nameSize), 0);
        EXPECT_EQ(GetLanguageInfoW(k.index, k.language, &id, &codePage, wide, k.nameSize), 0);
        EXPECT_EQ(id, 7u);
        EXPECT_EQ(codePage, 7);
        for (char byte : narrow) EXPECT_EQ(static_cast<unsigned char>(byte), kByteUntouched);
        for (ZLTchar unit : wide) EXPECT_EQ(unit, kUnitUntouched);
    }
}

TEST_F(LanguageInfo, NamesAreCutAtWholeCharacters) {
    for (const auto& [size, kept] : name.cutA) {
        SCOPED_TRACE("A " + std::to_string(size));
        // Four spare bytes behind the stated size catch a write past it.
        std::vector<char> buffer(static_cast<size_t>(size) + 4, static_cast<char>(kByteUntouched));
        ASSERT_EQ(GetLanguageInfoA(index, 1, nullptr, nullptr, buffer.data(), size), 1);
        EXPECT_EQ(std::string(buffer.data()), kept);
        // Starts behind the terminator. In UTF-8, size 7 keeps three bytes, so byte 3 is the
        // terminator and bytes 4 to 10 must still hold the marker.
        for (size_t i = kept.size() + 1; i < buffer.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kByteUntouched) << "byte " << i;
    }
    for (const auto& [size, kept] : name.cutW) {
        SCOPED_TRACE("W " + std::to_string(size));
        std::vector<ZLTchar> buffer(static_cast<size_t>(size) + 4, kUnitUntouched);
        ASSERT_EQ(GetLanguageInfoW(index, 1, nullptr, nullptr, buffer.data(), size), 1);
        EXPECT_EQ(std::u16string(buffer.data(), buffer.data() + kept.size()), kept);
        EXPECT_EQ(buffer[kept.size()], 0);
        for (size_t i = kept.size() + 1; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kUnitUntouched) << "unit " << i;
    }
}

}  // namespace
