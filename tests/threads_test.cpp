// Many threads at once on one settings file: each lookup thread has its own
// context and switches languages (which rewrites "DefaultLanguage" in the
// shared file every time) while it looks texts up, and other threads create
// and destroy contexts from the same file all the while. Every thread must
// see exactly the texts of its own active language, every new context a whole
// catalogue.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

const int kLookupThreads = 16;
const int kCreatorThreads = 2;
const int kLookups = 100000;  // per lookup thread
const int kLookupsPerSwitch = 1000;
const int kIds = 50;

// Four languages in four code pages; each text carries a character that only
// its own code page writes as that byte sequence.
struct Tongue {
    uint32_t id;
    const char* acp;
    std::u16string mark;  // UTF-16
    std::string markA;    // in the language's code page
};
const Tongue kLanguages[] = {
    {0x0409, "1252", u"\u00E9", "\xE9"},
    {0x0419, "1251", u"\u0416", "\xC6"},
    {0x0408, "1253", u"\u03A9", "\xD9"},
    {0x0411, "65001", u"\u20AC", "\xE2\x82\xAC"},
};
const int kLanguageCount = 4;

// The position in kLanguages of the active language of index, -1 when none is active.
int ActiveLanguageOf(uint32_t index) {
    std::optional<uint32_t> id = ActiveIdOf(index);
    for (int k = 0; id && k < kLanguageCount; ++k)
        if (kLanguages[k].id == *id) return k;
    return -1;
}

std::u16string TextW(int language, int id) {
    std::string digits = std::to_string(language) + "-" + std::to_string(id);
    return std::u16string(digits.begin(), digits.end()) + kLanguages[language].mark;
}
std::string TextA(int language, int id) {
    return std::to_string(language) + "-" + std::to_string(id) + kLanguages[language].markA;
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        std::vector<Language> languages;
        for (const Tongue& l : kLanguages)
            languages.push_back({"L" + std::to_string(l.id), std::to_string(l.id), l.acp});
        WriteText(dir.File("settings.ini"), SettingsText(languages, "0"));
        settings = NativePath(dir.File("settings.ini"));
        std::vector<mlg::Block> blocks;
        for (int k = 0; k < kLanguageCount; ++k) {
            mlg::Block block{static_cast<uint16_t>(k), {}};
            for (int id = kIds - 1; id >= 0; --id)
                block.entries.push_back({static_cast<uint16_t>(id), 0, TextW(k, id)});
            blocks.push_back(block);
        }
        WriteBytes(dir.File("texts.mlg"), mlg::Build(blocks).bytes);
        mlgFile = W(NativePath(dir.File("texts.mlg")));

        // The override, set once by a context of the main thread.
        main = InitializeZLTlagTls();
        ASSERT_NE(main, ZLTLANG_NO_INDEX);
        ASSERT_EQ(SetInitZLTlagIniFile(main, settings.c_str()), 1);
    }
    void TearDown() override {
        UnInitializeZLTlagTls(main);
        EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
        ResetSharedSettings();
    }

    TempDir dir;
    std::string settings;
    WString mlgFile;
    uint32_t main = ZLTLANG_NO_INDEX;
};

// Counts of what went wrong in one thread, reported by the main thread.
struct Tally {
    long lookups = 0;
    long wrongTexts = 0;
    long failures = 0;  // calls that returned 0 where 1 was due
};

void LookUp(const WString& mlgFile, int seed, Tally& tally) {
    uint32_t index = InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX || SetMLGFile(index, mlgFile.c_str()) != 1) {
        ++tally.failures;
        return;
    }
    int language = -1;
    for (int i = 0; i < kLookups; ++i) {
        if (i % kLookupsPerSwitch == 0) {
            language = (seed + i / kLookupsPerSwitch) % kLanguageCount;
            uint32_t active = 0;
            if (SetActiveLanguage(index, kLanguages[language].id) != 1 || GetActiveLanguage(index, &active) != 1 ||
                active != kLanguages[language].id)
                ++tally.failures;
        }
        int id = (i * 7 + seed) % kIds;
        ++tally.lookups;
        if (i % 16 == 0) {
            char text[32];
            if (GetLanguageStringA(index, static_cast<uint32_t>(id), text, sizeof text) != 1)
                ++tally.failures;
            else if (text != TextA(language, id))
                ++tally.wrongTexts;
        } else {
            ZLTchar text[32];
            if (GetLanguageStringW(index, static_cast<uint32_t>(id), text, 31) != 1)
                ++tally.failures;
            else if (WString(text) != W(TextW(language, id)))
                ++tally.wrongTexts;
        }
    }
    UnInitializeZLTlagTls(index);
}

// Creates and destroys contexts until told to stop; each must load the whole
// catalogue (whatever default the lookup threads last wrote) and its texts.
void CreateAndDestroy(const WString& mlgFile, const std::atomic<bool>& stop, Tally& tally) {
    while (!stop.load()) {
        uint32_t index = InitializeZLTlagTls();
        LanguageContext* c = index == ZLTLANG_NO_INDEX ? nullptr : ContextOf(index);
        ++tally.lookups;
        const int language = index == ZLTLANG_NO_INDEX ? -1 : ActiveLanguageOf(index);
        // c->catalogueLoaded: no export shows whether the context counts its catalogue as loaded.
        if (!c || LanguagesOf(index).size() != size_t(kLanguageCount) || c->catalogueLoaded != 1 || language < 0) {
            ++tally.failures;
        } else {
            ZLTchar text[32];
            if (SetMLGFile(index, mlgFile.c_str()) != 1 || GetLanguageStringW(index, 3, text, 31) != 1)
                ++tally.failures;
            else if (WString(text) != W(TextW(language, 3)))
                ++tally.wrongTexts;
        }
        UnInitializeZLTlagTls(index);
    }
}

TEST_F(ThreadsTest, EveryThreadSeesItsOwnLanguage) {
    std::vector<Tally> lookups(kLookupThreads);
    std::vector<Tally> creators(kCreatorThreads);
    std::atomic<bool> stop{false};
    std::vector<std::thread> creatorThreads;
    for (int t = 0; t < kCreatorThreads; ++t)
        creatorThreads.emplace_back(CreateAndDestroy, std::cref(mlgFile), std::cref(stop), std::ref(creators[t]));
    std::vector<std::thread> lookupThreads;
    for (int t = 0; t < kLookupThreads; ++t)
        lookupThreads.emplace_back(LookUp, std::cref(mlgFile), t, std::ref(lookups[t]));
    for (std::thread& thread : lookupThreads) thread.join();
    stop = true;
    for (std::thread& thread : creatorThreads) thread.join();

    for (int t = 0; t < kLookupThreads; ++t) {
        SCOPED_TRACE("lookup thread " + std::to_string(t));
        EXPECT_EQ(lookups[t].lookups, kLookups);
        EXPECT_EQ(lookups[t].failures, 0);
        EXPECT_EQ(lookups[t].wrongTexts, 0);
    }
    for (int t = 0; t < kCreatorThreads; ++t) {
        SCOPED_TRACE("creator thread " + std::to_string(t));
        EXPECT_GT(creators[t].lookups, 0);
        EXPECT_EQ(creators[t].failures, 0);
        EXPECT_EQ(creators[t].wrongTexts, 0);
    }
    // The settings file is whole and names one of the languages.
    ASSERT_EQ(SetInitZLTlagIniFile(main, settings.c_str()), 1);
    EXPECT_EQ(LanguagesOf(main).size(), size_t(kLanguageCount));
    EXPECT_GE(ActiveLanguageOf(main), 0);
}

// Threads that switch between two large catalogues at once: every load takes
// a block the size of the last one released (on Windows the heaps keep one
// such block for the process), and every thread must still read its own texts.
TEST_F(ThreadsTest, LargeLoadsOnManyThreadsKeepTheirTexts) {
    const int kThreads = 6;
    const int kSwitches = 60;
    const uint16_t kEntries = 2000;
    auto text = [](int file, uint16_t id) {
        std::string digits = std::to_string(file) + "-" + std::to_string(id) + "-";
        return std::u16string(digits.begin(), digits.end()) + std::u16string(100 + 10 * file, u'a' + id % 26);
    };
    WString files[2];
    for (int file = 0; file < 2; ++file) {
        mlg::Block block{0, {}};
        for (uint16_t id = 0; id < kEntries; ++id) block.entries.push_back({id, 0, text(file, id)});
        const std::string name = dir.File("large" + std::to_string(file) + ".mlg");
        WriteBytes(name, mlg::Build({block}).bytes);
        files[file] = W(NativePath(name));
    }
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Tally& tally = tallies[t];
            uint32_t index = InitializeZLTlagTls();
            if (index == ZLTLANG_NO_INDEX) {
                ++tally.failures;
                return;
            }
            for (int s = 0; s < kSwitches; ++s) {
                const int file = (s + t) % 2;
                if (SetMLGFile(index, files[file].c_str()) != 1) ++tally.failures;
                for (uint16_t id = 0; id < kEntries; ++id) {
                    ZLTchar got[160];
                    ++tally.lookups;
                    if (GetLanguageStringW(index, id, got, 159) != 1)
                        ++tally.failures;
                    else if (WString(got) != W(text(file, id)))
                        ++tally.wrongTexts;
                }
            }
            UnInitializeZLTlagTls(index);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(tallies[t].lookups, long(kSwitches) * kEntries);
        EXPECT_EQ(tallies[t].failures, 0);
        EXPECT_EQ(tallies[t].wrongTexts, 0);
    }
}

}  // namespace
