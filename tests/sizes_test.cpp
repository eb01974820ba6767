// Hostile sizes: a language count that the file cannot back, a large
// catalogue read key by key, and an MLG block of very many entries. What a
// load allocates is bounded by what the files hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mlg_fixture.h"

namespace {

class Sizes : public MlgFixture {
protected:
    int LoadSettings(const std::string& text) {
        WriteText(dir.File("settings.ini"), text);
        return SetInitZLTlagIniFile(index, NativePath(dir.File("settings.ini")).c_str());
    }
};

std::string Section(long k) {
    char name[32];
    snprintf(name, sizeof name, "Lang%03ld", k);
    return name;
}

std::string LanguageLines(long k) {
    return "[" + Section(k) + "]\nNAME=L" + std::to_string(k) + "\nID=" + std::to_string(k + 1) + "\nACP=1252\n";
}

// The array of languages is allocated only when the file can back it: the
// count is a possible number of language indexes and the last language's
// section is there. Otherwise the load fails before allocating it.
TEST_F(Sizes, LanguageCountsTheFileCannotBack) {
    struct Case {
        const char* what;
        std::string numberLangs;
        std::vector<long> sections;
        size_t largestBlock;  // at most
    };
    const size_t kSmall = 4096;  // names, values and the path's temporary block
    const size_t kFull = 0x10000 * sizeof(LanguageEntry);
    const Case cases[] = {
        {"2^28 - 1 languages, one section", "268435455", {0}, kSmall},
        {"2^31 - 1 languages, its last section there", "2147483647", {0, 2147483646}, kSmall},
        {"65537 languages, the last section there", "65537", {0, 65536}, kSmall},
        {"65536 languages, the last section there", "65536", {0, 65535}, kFull},
        {"3 languages, the last one missing", "3", {0, 1}, kSmall},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string text = "[main]\nNumberLangs=" + k.numberLangs + "\nDefaultLanguage=1\n";
        for (long section : k.sections) text += LanguageLines(section);
        // Refused rather than taken, should one be larger than that.
        PlatformTestLimitAllocations(kFull);
        EXPECT_EQ(LoadSettings(text), 0);
        EXPECT_LE(PlatformTestLargestAllocation(), k.largestBlock);
        PlatformTestLimitAllocations(~size_t(0));
        EXPECT_EQ(LanguagesOf(index).size(), 0u);
        EXPECT_EQ(PlatformTestBlocksAllocated(), 1);  // the context alone
        // With no language left, only the index shows how far the load got.
        EXPECT_EQ(c->activeLanguage, 1) << "the default was read, as for any missing section";
    }
    // A complete file still loads.
    EXPECT_EQ(LoadSettings("[main]\nNumberLangs=2\nDefaultLanguage=1\n" + LanguageLines(0) + LanguageLines(1)), 1);
    EXPECT_EQ(LanguagesOf(index).size(), 2u);
}

#ifndef _WIN32
// A load reads the settings file once, however many keys it asks for, and a
// file that changes between loads is read again.
TEST_F(Sizes, OneLoadReadsTheSettingsFileOnce) {
    std::string text = "[main]\nNumberLangs=300\nDefaultLanguage=299\n";
    for (long k = 0; k < 300; ++k) text += LanguageLines(k);
    long before = PlatformTestProfileFileReads();
    ASSERT_EQ(LoadSettings(text), 1);
    EXPECT_EQ(PlatformTestProfileFileReads() - before, 1);
    const std::vector<SeenLanguage> languages = LanguagesOf(index);
    ASSERT_EQ(languages.size(), 300u);
    EXPECT_EQ(languages[299], (SeenLanguage{"L299", 300, 1252}));
    EXPECT_EQ(ActiveIdOf(index), 300u);

    before = PlatformTestProfileFileReads();
    ASSERT_EQ(LoadSettings("[main]\nNumberLangs=1\nDefaultLanguage=0\n[Lang000]\nNAME=Other\nID=5\nACP=1252\n"), 1);
    EXPECT_EQ(PlatformTestProfileFileReads() - before, 1);
    EXPECT_EQ(LanguagesOf(index), (std::vector<SeenLanguage>{{"Other", 5, 1252}}));
    // Reads outside a load still go to the file each time.
    before = PlatformTestProfileFileReads();
    uint32_t id = 0;
    ASSERT_EQ(SetActiveLanguage(index, 5), 1);
    EXPECT_EQ(GetActiveLanguage(index, &id), 1);
    EXPECT_EQ(PlatformTestProfileFileReads() - before, 1);  // the write's test for the key
}
#endif

// A block of many entries with few distinct ids: every id is answered with
// the first of its texts, and the table keeps one entry
// per id, so that its memory follows the texts that can be looked up rather
// than the count of entries.
TEST_F(Sizes, ManyEntriesWithFewIds) {
    const uint32_t kEntries = 300000;
    const uint32_t kIds = 1000;
    mlg::Block block{0, {}};
    block.entries.reserve(kEntries);
    for (uint32_t i = 0; i < kEntries; ++i)
        block.entries.push_back(
            {static_cast<uint16_t>(i % kIds), static_cast<uint16_t>(i / kIds), i < kIds ? u"first" : u""});
    const WString file = Put("many.mlg", mlg::Build({block}).bytes);
    ASSERT_EQ(Name(file), 1);
    long blocksBefore = PlatformTestBlocksAllocated();
    ASSERT_EQ(Load(file, 0), 1);
    EXPECT_EQ(IdsIn(c), kIds);  // the table's size, which no export shows
    EXPECT_LE(PlatformTestBlocksAllocated() - blocksBefore, static_cast<long>(kIds) + 1);
    for (uint32_t id = 0; id < kIds; ++id) {
        ZLTchar text[8];
        ASSERT_EQ(GetLanguageStringW(index, id, text, 7), 1) << id;
        // The first entry of each id in the file is the one kept.
        EXPECT_EQ(Utf8(WString(text)), "first") << id;
    }
    ZLTchar text[8];
    EXPECT_EQ(GetLanguageStringW(index, kIds, text, 7), 0);
}

}  // namespace
