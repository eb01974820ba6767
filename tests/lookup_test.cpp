// Naming the MLG file of a context and fetching texts by id.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "cpu_paths.h"
#include "mlg_fixture.h"

namespace {

const ZLTchar kUnitUntouched = 0x5A5A;
const unsigned char kByteUntouched = 0xCC;

// Languages 0 and 1 in code page 1252, language 2 in one that no converter knows.
const uint32_t kEnglish = 0x0409;
const uint32_t kFrench = 0x040C;
const uint32_t kUnknownCodePage = 0x0401;

mlg::Image Texts() {
    return mlg::Build({
        {0,
         {{1, 0, u"Hello"},
          {2, 0, u""},
          {3, 0, std::u16string(u"ab\0cd", 5)},
          {4, 0, u"\u00E9"},
          {0, 0, u"zero"},
          {65535, 0, u"max"}}},
        {1, {{1, 0, u"Bonjour"}}},
        {2, {{1, 0, u"Hello"}}},
    });
}

class Lookup : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        if (HasFatalFailure()) return;
        const std::string ini = dir.File("ZLTlang.ini");
        WriteText(ini,
                  SettingsText(
                      {{"English", "0x0409", "1252"}, {"Francais", "0x040C", "1252"}, {"Nowhere", "0x0401", "99999"}}));
        ASSERT_EQ(SetInitZLTlagIniFile(index, ini.c_str()), 1);
        texts = Put("texts.mlg", Texts().bytes);
        ASSERT_EQ(Name(texts), 1);
    }

    // The text of id as GetLanguageStringW gives it, "<absent>" when it does not.
    std::string Wide(uint32_t id) {
        ZLTchar buffer[64];
        if (GetLanguageStringW(index, id, buffer, 63) != 1) return "<absent>";
        return Utf8(WString(buffer));
    }
    using MlgFixture::Wide;

    WString texts;
};

TEST_F(Lookup, WideCopiesAtMostMaxCharsAndATerminator) {
    struct Case {
        int maxChars;
        size_t units;  // of "Hello" before the terminator
    };
    const Case cases[] = {{10, 5}, {6, 5}, {5, 5}, {4, 4}, {3, 3}, {1, 1}, {0, 0}, {-1, 0}, {INT_MIN, 0}};
    const WString hello = W("Hello");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.maxChars);
        ZLTchar buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), kUnitUntouched);
        ASSERT_EQ(GetLanguageStringW(index, 1, buffer, k.maxChars), 1);
        for (size_t i = 0; i < 16; ++i) {
            ZLTchar expected = i < k.units ? hello[i] : i == k.units ? 0 : kUnitUntouched;
            EXPECT_EQ(buffer[i], expected) << "unit " << i;
        }
    }
}

// Every copy length from 0 to 300 units, through each size class of the
// copy and past it, from texts whose units all differ: the buffer holds the
// text, its terminator and nothing behind it.
TEST_F(Lookup, WideCopiesEveryLengthWhole) {
    const uint16_t kLongest = 300;
    std::vector<mlg::Entry> entries;
    for (uint16_t length = 0; length <= kLongest; ++length) {
        std::u16string text;
        for (uint16_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(0x100 + length * 3 + i));
        entries.push_back({length, 0, text});
    }
    ASSERT_EQ(Name(Put("copies.mlg", mlg::Build({{0, entries}}).bytes)), 1);
    std::vector<ZLTchar> buffer(kLongest + 8);
    ForEachPath(kCopyPaths, [&](const char*) {
        for (uint16_t length = 0; length <= kLongest; ++length) {
            for (int maxChars : {static_cast<int>(kLongest) + 1, length - 1}) {
                SCOPED_TRACE(std::to_string(length) + " units, at most " + std::to_string(maxChars));
                std::fill(buffer.begin(), buffer.end(), kUnitUntouched);
                ASSERT_EQ(GetLanguageStringW(index, length, buffer.data(), maxChars), 1);
                const size_t units = std::min<size_t>(length, maxChars < 0 ? 0 : static_cast<size_t>(maxChars));
                for (size_t i = 0; i < units; ++i) ASSERT_EQ(buffer[i], entries[length].text[i]) << "unit " << i;
                EXPECT_EQ(buffer[units], 0);
                for (size_t i = units + 1; i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], kUnitUntouched) << "unit " << i;
            }
        }
    });
}

TEST_F(Lookup, WideTextsEndAtTheirFirstZeroUnit) {
    struct Case {
        uint32_t id;
        const char* text;
    };
    const Case cases[] = {{2, ""}, {3, "ab"}, {4, "\xC3\xA9"}, {0, "zero"}, {65535, "max"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(Wide(k.id), k.text);
    }
    ZLTchar buffer[4] = {kUnitUntouched, kUnitUntouched, kUnitUntouched, kUnitUntouched};
    ASSERT_EQ(GetLanguageStringW(index, 2, buffer, 3), 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], kUnitUntouched);
}

// A zero unit at each place of a 9-unit text, read through each limit: the
// copy stops at the zero unit or the limit, whichever comes first, and writes
// nothing behind its terminator.
TEST_F(Lookup, ZeroUnitsAndLimitsAtEveryPlace) {
    std::vector<mlg::Entry> entries;
    for (uint16_t zero = 0; zero <= 9; ++zero) {
        std::u16string text = u"abcdefghi";
        if (zero < 9) text[zero] = 0;
        entries.push_back({zero, 0, text});
    }
    ASSERT_EQ(Name(Put("zeros.mlg", mlg::Build({{0, entries}}).bytes)), 1);
    for (uint32_t zero = 0; zero <= 9; ++zero) {
        for (int limit = -1; limit <= 11; ++limit) {
            SCOPED_TRACE(std::to_string(zero) + " " + std::to_string(limit));
            ZLTchar buffer[16];
            std::fill(std::begin(buffer), std::end(buffer), kUnitUntouched);
            ASSERT_EQ(GetLanguageStringW(index, zero, buffer, limit), 1);
            const size_t units = std::min<size_t>(zero, limit < 0 ? 0 : static_cast<size_t>(limit));
            EXPECT_EQ(Utf8(WString(buffer)), std::string("abcdefghi").substr(0, units));
            EXPECT_EQ(buffer[units + 1], kUnitUntouched);
        }
    }
}

// A text's length ends at its first zero unit, wherever it falls against the
// eight-unit rounds of the scan and the last, overlapping round, and against
// the 64-unit windows of texts up to 128 units (the last texts of the block,
// with fewer than 256 bytes behind them, take the rounds); on x86 builds
// that choose the scan at run time, with each of them and without.
TEST_F(Lookup, LengthEndsAtTheFirstZeroUnitForEveryTextLength) {
    std::vector<mlg::Entry> entries;
    std::vector<int32_t> expected;
    std::vector<uint16_t> lengths;
    for (uint16_t length = 1; length <= 25; ++length) lengths.push_back(length);
    for (uint16_t length = 30; length <= 34; ++length) lengths.push_back(length);
    for (uint16_t length = 60; length <= 70; ++length) lengths.push_back(length);
    for (uint16_t length = 94; length <= 98; ++length) lengths.push_back(length);
    for (uint16_t length = 124; length <= 134; ++length) lengths.push_back(length);
    for (uint16_t length : lengths) {
        for (uint16_t zero = 0; zero <= length; ++zero) {
            std::u16string text(length, u'x');
            if (zero < length) text[zero] = 0;
            if (zero + 1 < length) text[length - 1] = 0;  // a later zero does not count
            entries.push_back({static_cast<uint16_t>(entries.size()), 0, text});
            expected.push_back(zero);
        }
    }
    const std::vector<uint8_t> bytes = mlg::Build({{0, entries}}).bytes;
    int run = 0;
    ForEachPath(kScanPaths, [&](const char*) {
        const int named = Name(Put("lengths" + std::to_string(run++) + ".mlg", bytes));
        // Loaded at the first lookup.
        int32_t units = -1;
        const int looked = GetLanguageStringLengthW(index, 0, &units);
        ASSERT_EQ(named, 1);
        ASSERT_EQ(looked, 1);
        for (uint32_t id = 0; id < expected.size(); ++id) {
            ASSERT_EQ(GetLanguageStringLengthW(index, id, &units), 1) << id;
            EXPECT_EQ(units, expected[id]) << id;
        }
    });
}

TEST_F(Lookup, AbsentIdsLeaveTheBufferAlone) {
    // Ids above 0xFFFF must not match by their low 16 bits.
    const uint32_t ids[] = {5, 65534, 0x10000, 0x10001, 0x1FFFF, 0x80000000, 0xFFFF0001, 0xFFFFFFFF};
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        ZLTchar wide[8];
        std::fill(std::begin(wide), std::end(wide), kUnitUntouched);
        char ansi[8];
        std::memset(ansi, kByteUntouched, sizeof ansi);
        EXPECT_EQ(GetLanguageStringW(index, id, wide, 7), 0);
        EXPECT_EQ(GetLanguageStringA(index, id, ansi, 8), 0);
        EXPECT_EQ(GetLanguageStringA(index, id, nullptr, 0), 0);
        for (ZLTchar unit : wide) EXPECT_EQ(unit, kUnitUntouched);
        for (char byte : ansi) EXPECT_EQ(static_cast<unsigned char>(byte), kByteUntouched);
    }
}

TEST_F(Lookup, AnsiBufferSizes) {
    struct Case {
        const char* name;
        uint32_t id;
        int bufferSize;
        int result;
        std::vector<uint8_t> bytes;  // written; the rest of the buffer stays untouched
    };
    const Case cases[] = {
        {"Hello in 8", 1, 8, 1, {'H', 'e', 'l', 'l', 'o', 0}},
        {"Hello in 6", 1, 6, 1, {'H', 'e', 'l', 'l', 'o', 0}},
        // Too long: the characters that fit with the terminator.
        {"Hello in 5", 1, 5, 1, {'H', 'e', 'l', 'l', 0}},
        {"Hello in 1", 1, 1, 1, {0}},
        {"Hello in 0", 1, 0, 1, {}},
        {"empty text in 1", 2, 1, 1, {0}},
        {"zero unit inside", 3, 8, 1, {'a', 'b', 0}},
        {"e acute in 1252", 4, 8, 1, {0xE9, 0}},
        {"e acute in 1", 4, 1, 1, {0}},
        {"negative size", 1, -1, 0, {}},
        {"size past a 32-bit block", 1, INT_MAX, 0, {}},
    };
    ASSERT_EQ(Wide(1), "Hello");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        char buffer[16];
        std::memset(buffer, kByteUntouched, sizeof buffer);
        const long blocks = PlatformTestBlocksAllocated();
        ASSERT_EQ(GetLanguageStringA(index, k.id, buffer, k.bufferSize), k.result);
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
        size_t from = 0;
        for (; from < k.bytes.size(); ++from)
            EXPECT_EQ(static_cast<unsigned char>(buffer[from]), k.bytes[from]) << "byte " << from;
        for (size_t i = from; i < sizeof buffer; ++i)
            EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kByteUntouched) << "byte " << i;
    }
    // Measuring only: no buffer is needed.
    EXPECT_EQ(GetLanguageStringA(index, 1, nullptr, 0), 1);
}

TEST_F(Lookup, NullBuffersAreRefusedWithoutWriting) {
    ASSERT_EQ(Wide(1), "Hello");
    for (int capacity : {-1, 0, 1, 8, 65536}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(GetLanguageStringW(index, 1, nullptr, capacity), 0);
        // A capacity of 0 measures only and takes no buffer.
        EXPECT_EQ(GetLanguageStringA(index, 1, nullptr, capacity), capacity == 0 ? 1 : 0);
    }
}

TEST_F(Lookup, AnsiTemporaryBlockIsSizedByTheText) {
    std::vector<char> buffer(65536, static_cast<char>(kByteUntouched));
    ASSERT_EQ(Wide(1), "Hello");
    for (int size : {6, 256, 65536}) {
        SCOPED_TRACE(size);
        PlatformTestLimitAllocations(~size_t(0));
        const long blocks = PlatformTestBlocksAllocated();
        ASSERT_EQ(GetLanguageStringA(index, 1, buffer.data(), size), 1);
        EXPECT_STREQ(buffer.data(), "Hello");
        EXPECT_EQ(static_cast<unsigned char>(buffer[6]), kByteUntouched);
        // "Hello" and its terminator in UTF-16, whatever the buffer's size.
        EXPECT_LE(PlatformTestLargestAllocation(), 6 * sizeof(ZLTchar));
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
    }
}

TEST_F(Lookup, AnsiWithAnUnknownCodePageGivesAnEmptyText) {
    ASSERT_EQ(SetActiveLanguage(index, kUnknownCodePage), 1);
    char buffer[16];
    std::memset(buffer, kByteUntouched, sizeof buffer);
    const long blocks = PlatformTestBlocksAllocated();
    EXPECT_EQ(GetLanguageStringA(index, 1, buffer, 8), 1);
    EXPECT_EQ(buffer[0], 0);
    for (size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(static_cast<unsigned char>(buffer[i]), kByteUntouched);
    // The lookup itself did load that language's block: the wide ones read
    // the table it made.
    EXPECT_GT(PlatformTestBlocksAllocated(), blocks);
    PlatformTestFailAllocation(1);
    EXPECT_EQ(Wide(1), "Hello");
    EXPECT_EQ(Wide(2), "<absent>");
    EXPECT_TRUE(PlatformTestFailurePending());
}

// The text is converted from the table: no allocation can fail.
TEST_F(Lookup, AnsiAllocatesNothing) {
    ASSERT_EQ(Wide(1), "Hello");
    for (int size : {8, 5, 3}) {
        SCOPED_TRACE(size);
        char buffer[8];
        PlatformTestFailAllocation(1);
        EXPECT_EQ(GetLanguageStringA(index, 1, buffer, size), 1);
        EXPECT_TRUE(PlatformTestFailurePending());
        PlatformTestFailAllocation(0);
        EXPECT_EQ(std::string(buffer), std::string("Hello").substr(0, size - 1));
    }
}

TEST_F(Lookup, AnsiNeedsAnActiveLanguageFromTheCatalogue) {
    const std::string ini = dir.File("seven.ini");
    WriteText(ini, SettingsText({{"English", "0x0409", "1252"}, {"Francais", "0x040C", "1252"}}, "7"));
    ASSERT_EQ(SetInitZLTlagIniFile(index, ini.c_str()), 1);
    ASSERT_EQ(ActiveIdOf(index), std::nullopt) << "the default, 7, is no language of the catalogue";
    // A file that has a block 7, so that a load would succeed.
    std::vector<mlg::Block> blocks;
    for (uint16_t k = 0; k <= 7; ++k) blocks.push_back({k, {{1, 0, u"Hello"}}});
    ASSERT_EQ(Name(Put("eight.mlg", mlg::Build(blocks).bytes)), 1);
    char buffer[8] = {0x11};
    const long allocated = PlatformTestBlocksAllocated();
    EXPECT_EQ(GetLanguageStringA(index, 1, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0x11);
    // Nothing was loaded, and the load is still to come: the wide lookup makes it.
    EXPECT_EQ(PlatformTestBlocksAllocated(), allocated);
    EXPECT_EQ(Wide(1), "Hello");
    EXPECT_GT(PlatformTestBlocksAllocated(), allocated);
}

TEST_F(Lookup, WithoutACatalogueOnlyTheWideLookupAnswers) {
    ASSERT_EQ(SetInitZLTlagIniFile(index, dir.File("absent.ini").c_str()), 0);
    ASSERT_EQ(LanguagesOf(index).size(), 0u);
    ASSERT_EQ(c->activeLanguage, 0);  // with no languages, no export shows the index
    ASSERT_EQ(Name(texts), 1);
    char buffer[8] = {0x11};
    const long blocks = PlatformTestBlocksAllocated();
    EXPECT_EQ(GetLanguageStringA(index, 1, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocks) << "nothing loaded";
    EXPECT_EQ(Wide(1), "Hello");
    EXPECT_EQ(Wide(4), "\xC3\xA9");
    EXPECT_EQ(GetLanguageStringA(index, 1, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0x11);
}

TEST_F(Lookup, SortedAndDuplicateIds) {
    ASSERT_EQ(Name(Put("order.mlg", mlg::Build({{0,
                                                 {{30, 0, u"thirty"},
                                                  {10, 0, u"ten"},
                                                  {20, 0, u"twenty"},
                                                  {20, 0, u"vingt"},
                                                  {65535, 0, u"last"},
                                                  {0, 0, u"first"}}}})
                                        .bytes)),
              1);
    EXPECT_EQ(Wide(10), "ten");
    EXPECT_EQ(Wide(30), "thirty");
    EXPECT_EQ(Wide(0), "first");
    EXPECT_EQ(Wide(65535), "last");
    const std::string twenty = Wide(20);
    EXPECT_TRUE(twenty == "twenty" || twenty == "vingt") << twenty;
    for (uint32_t absent : {1u, 15u, 25u, 40u, 65534u}) EXPECT_EQ(Wide(absent), "<absent>") << absent;
}

// Every id from 0 to 65535 against sparse, clustered and full tables: each
// stored id is found with its own text, every other id is absent.
TEST_F(Lookup, EveryIdIsFoundExactlyWhenStored) {
    std::vector<std::vector<uint16_t>> tables = {
        {5},
        {0, 63, 64, 127, 128, 4095, 4096, 65471, 65472, 65535},
        {64, 64, 64, 65},
        // A full bucket, one with a repeated id, then sparse ones.
        {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  19,  20,  21,  22, 23, 24,
         25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,  44,  45,  46,  47, 48, 49,
         50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 95, 96, 96, 127, 159, 160, 191, 192},
    };
    std::vector<uint16_t> dense;
    for (uint32_t id = 0; id < 65536; id += 3) dense.push_back(static_cast<uint16_t>(65535 - id));
    tables.push_back(dense);
    for (const auto& ids : tables) {
        SCOPED_TRACE(ids.size());
        std::vector<mlg::Entry> entries;
        std::vector<bool> stored(65536, false);
        for (uint16_t id : ids) {
            std::string text = "#" + std::to_string(id);
            entries.push_back({id, 0, std::u16string(text.begin(), text.end())});
            stored[id] = true;
        }
        ASSERT_EQ(Name(Put("ids" + std::to_string(ids.size()) + ".mlg", mlg::Build({{0, entries}}).bytes)), 1);
        ZLTchar buffer[16];
        int wrong = 0;
        for (uint32_t id = 0; id < 65536; ++id) {
            int found = GetLanguageStringW(index, id, buffer, 15);
            if (found != (stored[id] ? 1 : 0) || (found && Utf8(WString(buffer)) != "#" + std::to_string(id))) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(GetLanguageStringW(index, 0x10000, buffer, 15), 0);
    }
}

TEST_F(Lookup, AnEmptyBlockLoadsOnceAndFindsNothing) {
    const WString empty = Put("empty.mlg", mlg::Build({{0, {}}}).bytes);
    ASSERT_EQ(Name(empty), 1);
    EXPECT_EQ(Wide(1), "<absent>");
    // Loaded: a file with texts under the same name is not read.
    Put("empty.mlg", Texts().bytes);
    EXPECT_EQ(Wide(1), "<absent>");
}

TEST_F(Lookup, TheSameNameAgainReadsNothing) {
    ASSERT_EQ(Wide(1), "Hello");
    // Neither the name nor the table is made again: nothing is allocated.
    PlatformTestFailAllocation(1);
    fs::remove(PathOf("texts.mlg"));
    EXPECT_EQ(Name(texts), 1);
    EXPECT_EQ(Wide(1), "Hello");
    Put("texts.mlg", mlg::Build({{0, {{1, 0, u"changed"}}}}).bytes);
    EXPECT_EQ(Name(texts), 1);
    EXPECT_EQ(Wide(1), "Hello");
    EXPECT_TRUE(PlatformTestFailurePending());
}

TEST_F(Lookup, AFailedLoadIsRetriedByEveryLookup) {
    ASSERT_EQ(Wide(1), "Hello");
    const std::string later = "later.mlg";
    ASSERT_EQ(Name(Wide(PathOf(later))), 1);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(Wide(1), "Hello");
    Put(later, mlg::Build({{0, {{1, 0, u"at last"}}}}).bytes);
    EXPECT_EQ(Wide(1), "at last");
    // Loaded at last: no longer read.
    Put(later, mlg::Build({{0, {{1, 0, u"too late"}}}}).bytes);
    EXPECT_EQ(Wide(1), "at last");
}

TEST_F(Lookup, ABadSignatureAfterAGoodLoadEmptiesTheTable) {
    ASSERT_EQ(Wide(1), "Hello");
    std::vector<uint8_t> bad = Texts().bytes;
    bad[0] = 'M';
    const long blocks = PlatformTestBlocksAllocated();
    ASSERT_EQ(Name(Put("bad.mlg", bad)), 1);
    EXPECT_EQ(Wide(1), "<absent>");
    EXPECT_LT(PlatformTestBlocksAllocated(), blocks) << "the table was released";
    // Still to load: a good file under that name is read.
    Put("bad.mlg", Texts().bytes);
    EXPECT_EQ(Wide(1), "Hello");
}

TEST_F(Lookup, ACatalogueLoadForgetsTheName) {
    ASSERT_EQ(Wide(1), "Hello");
    const long blocks = PlatformTestBlocksAllocated();
    ASSERT_EQ(SetInitZLTlagIniFile(index, dir.File("ZLTlang.ini").c_str()), 1);
    // The same languages again; the name and the table were released.
    EXPECT_LT(PlatformTestBlocksAllocated(), blocks);
    EXPECT_EQ(Wide(1), "<absent>");
    // The same name as before is a change now.
    ASSERT_EQ(Name(texts), 1);
    EXPECT_EQ(Wide(1), "Hello");
}

TEST_F(Lookup, SwitchingLanguageLoadsTheOtherBlock) {
    char ansi[16];
    ASSERT_EQ(GetLanguageStringA(index, 1, ansi, sizeof ansi), 1);
    EXPECT_STREQ(ansi, "Hello");
    ASSERT_EQ(SetActiveLanguage(index, kFrench), 1);
    ASSERT_EQ(GetLanguageStringA(index, 1, ansi, sizeof ansi), 1);
    EXPECT_STREQ(ansi, "Bonjour");
    EXPECT_EQ(Wide(2), "<absent>");
    // The language already active: no reload, so a changed file is not read.
    Put("texts.mlg", mlg::Build({{0, {{1, 0, u"changed"}}}, {1, {{1, 0, u"change"}}}}).bytes);
    ASSERT_EQ(SetActiveLanguage(index, kFrench), 1);
    EXPECT_EQ(Wide(1), "Bonjour");
    Put("texts.mlg", Texts().bytes);
    ASSERT_EQ(SetActiveLanguage(index, kEnglish), 1);
    EXPECT_EQ(Wide(1), "Hello");
}

TEST_F(Lookup, ANameThatDoesNotExistKeepsThePreviousTexts) {
    ASSERT_EQ(SetActiveLanguage(index, kFrench), 1);
    ASSERT_EQ(Wide(1), "Bonjour");
    ASSERT_EQ(Name(Wide(PathOf("nowhere.mlg"))), 1);
    ASSERT_EQ(SetActiveLanguage(index, kEnglish), 1);
    // Neither the name nor the language change what is answered.
    EXPECT_EQ(Wide(1), "Bonjour");
    char ansi[16];
    ASSERT_EQ(GetLanguageStringA(index, 1, ansi, sizeof ansi), 1);
    EXPECT_STREQ(ansi, "Bonjour");
}

// ---- SetMLGFile -------------------------------------------------------------

using MlgFile = MlgFixture;

TEST_F(MlgFile, RecordsAPrivateTerminatedCopy) {
    WString name = W("abcdefghij0123456789");
    ASSERT_EQ(Name(name), 1);
    // The recorded copy itself: no file is needed to name one.
    EXPECT_EQ(c->mlgPathLength, 20);
    ASSERT_NE(c->mlgPath, nullptr);
    EXPECT_NE(c->mlgPath, name.c_str());
    EXPECT_EQ(WString(c->mlgPath, 21), name + ZLTchar(0));
    EXPECT_EQ(c->reloadPending, 1);
    name[0] = 'X';
    EXPECT_EQ(c->mlgPath[0], 'a');
}

TEST_F(MlgFile, EveryOtherSpellingIsAChange) {
    const WString loaded = Put("Texts.mlg", SampleImage().bytes);
    const WString base = Wide(PathOf(""));
    const WString others[] = {
        base + W("texts.mlg"),      // letter case
        base + W("Texts.mlh"),      // one unit at equal length
        base + W("Texts.mlg.bak"),  // longer, same beginning
        base + W("Texts.ml"),       // shorter
        base + W("./Texts.mlg"),    // another spelling of the same file
    };
    for (const WString& other : others) {
        SCOPED_TRACE(Utf8(other));
        ASSERT_EQ(Name(loaded), 1);
        ASSERT_EQ(GetLanguageStringW(index, 10, std::vector<ZLTchar>(8).data(), 7), 1);
        // Most of these name no file, and the last the same one: only the record
        // shows that the name counts as a change.
        ASSERT_EQ(c->reloadPending, 0);
        const long blocks = PlatformTestBlocksAllocated();
        EXPECT_EQ(Name(other), 1);
        EXPECT_EQ(c->reloadPending, 1);
        EXPECT_EQ(c->mlgPathLength, static_cast<int32_t>(other.size()));
        EXPECT_EQ(WString(c->mlgPath), other);
        // The old copy went, the new one came; the table stays until a lookup.
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
        EXPECT_EQ(RowsOf(c).size(), 2u);
    }
}

TEST_F(MlgFile, EmptyOrNullNamesChangeNothing) {
    const WString file = Put("t.mlg", SampleImage().bytes);
    ASSERT_EQ(Name(file), 1);
    // A refused name leaves the record as it was, pending reload included,
    // which only the record shows.
    for (int pending : {1, 0}) {
        c->reloadPending = pending;
        const ZLTchar* recorded = c->mlgPath;
        EXPECT_EQ(Name(WString()), 0);
        EXPECT_EQ(SetMLGFile(index, nullptr), 0);
        EXPECT_EQ(c->mlgPath, recorded);
        EXPECT_EQ(WString(c->mlgPath), file);
        EXPECT_EQ(c->reloadPending, pending);
    }
}

TEST_F(MlgFile, AFailedCopyNamesNoFileButKeepsTheTexts) {
    const WString first = Put("first.mlg", SampleImage().bytes);
    const WString second = Put("second.mlg", mlg::Build({{0, {{10, 0, u"second"}}}}).bytes);
    ASSERT_EQ(Name(first), 1);
    ZLTchar buffer[16];
    ASSERT_EQ(GetLanguageStringW(index, 10, buffer, 15), 1);
    PlatformTestFailAllocation(1);
    EXPECT_EQ(Name(second), 0);
    EXPECT_FALSE(PlatformTestFailurePending());
    // That no name is recorded, with a load still pending, only the record shows.
    EXPECT_EQ(c->mlgPathLength, 0);
    EXPECT_EQ(c->mlgPath, nullptr);
    EXPECT_EQ(c->reloadPending, 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(GetLanguageStringW(index, 10, buffer, 15), 1);
        EXPECT_EQ(Utf8(WString(buffer)), "Yes");
        EXPECT_EQ(c->reloadPending, 1);
    }
    // The next name, whatever it is, counts as a change.
    ASSERT_EQ(Name(second), 1);
    EXPECT_EQ(c->reloadPending, 1);
    ASSERT_EQ(GetLanguageStringW(index, 10, buffer, 15), 1);
    EXPECT_EQ(Utf8(WString(buffer)), "second");
}

}  // namespace
