// Allocation failures, one at a time: each scenario runs with its first
// allocation failing, then its second, and so on until a run has no failure.
// Every run must end in the outcome that the failed allocation calls for, with
// the context consistent, nothing but the context's own blocks allocated, and
// the context usable afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"
#include "values.h"

namespace {

// Runs operation with the n-th allocation from now failing; true when it did fail.
bool FailingAt(long n, const std::function<void()>& operation) {
    PlatformTestFailAllocation(n);
    operation();
    bool failed = !PlatformTestFailurePending();
    PlatformTestFailAllocation(0);
    return failed;
}

// The sweep: run(n, failed) for n = 1, 2, ... up to the first run without a
// failure. Gives up after limit runs.
void Sweep(long limit, const std::function<bool(long)>& run) {
    for (long n = 1; n <= limit; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        if (!run(n)) return;
        if (::testing::Test::HasFatalFailure()) return;
    }
    ADD_FAILURE() << "still failing after " << limit << " runs";
}

// The sweeps check the record after each refused allocation: what a failed
// step left owned or half set shows only there.
void ExpectInvariants(const LanguageContext* c) {
    EXPECT_EQ(c->languages == nullptr, c->languageCount == 0);
    EXPECT_EQ(c->mlgPath == nullptr, c->mlgPathLength == 0);
    if (!c->strings) {
        EXPECT_EQ(IdsIn(c), 0u);
    }
}

// Blocks a context owns: the record, the catalogue, the MLG name, the table.
long OwnedBlocks(const LanguageContext* c) {
    long blocks = 1;
    if (c->languages) {
        ++blocks;
        for (int32_t k = 0; k < c->languageCount; ++k)
            blocks += (c->languages[k].name ? 1 : 0) + (c->languages[k].plural ? 1 : 0);
    }
    if (c->mlgPath) ++blocks;
    if (c->strings) blocks += 2;  // the index and the block's bytes
    return blocks;
}

// Three languages whose values show what a lost temporary block leaves: the
// names need their comment cut and their blanks normalised, and the default
// is not the first language.
struct Expected {
    const char* name;     // as loaded
    const char* rawName;  // cut, but not normalised
    uint32_t id;
    int32_t codePage;
};
const Expected kLanguages[] = {
    {"English", "\"English\"  ", 0x0409, 1252},
    {"Deutsch", "Deutsch ", 0x0407, 1250},
    {"Fran cais", "Fran\tcais", 1036, 1251},
};
const int32_t kDefaultLanguage = 2;

std::string ThreeLanguages() {
    return SettingsText({{"  \"English\"  // en", "0x0409", "1252"},
                         {"Deutsch // German", "0x0407", "1250"},
                         {"Fran\tcais", "1036", "1251"}},
                        "2");
}

// What a catalogue load left in c, in words: "empty", "complete", or the one
// value that a failed temporary block spoilt ("name 1 raw", "id 0 is 0", ...).
std::string Catalogue(const LanguageContext* c) {
    if (c->languageCount == 0 && !c->languages && !c->catalogueLoaded) return "empty";
    if (c->languageCount != 3 || !c->languages || c->catalogueLoaded != 1) return "broken";
    std::vector<std::string> spoilt;
    if (c->activeLanguage != kDefaultLanguage)
        spoilt.push_back(c->activeLanguage == 0 ? "default is 0" : "default broken");
    for (int k = 0; k < 3; ++k) {
        const LanguageEntry& e = c->languages[k];
        const Expected& x = kLanguages[k];
        std::string n = std::to_string(k);
        if (!e.name)
            spoilt.push_back("name " + n + " missing");
        else if (std::string(e.name) == x.rawName)
            spoilt.push_back("name " + n + " raw");
        else if (std::string(e.name) != x.name)
            spoilt.push_back("name " + n + " broken");
        if (e.id != x.id) spoilt.push_back(e.id == 0 ? "id " + n + " is 0" : "id " + n + " broken");
        if (e.codePage != x.codePage) spoilt.push_back(e.codePage == 0 ? "acp " + n + " is 0" : "acp " + n + " broken");
    }
    if (spoilt.empty()) return "complete";
    std::string all;
    for (const std::string& s : spoilt) all += (all.empty() ? "" : ", ") + s;
    return all;
}

// The outcomes of a catalogue load over a sweep. ParseNumber takes three
// blocks (its copy, and one for each normalisation, which a number survives
// without), CutComment one, each name one, the plural rule of the default
// language one (a load parses no other): so NumberLangs and DefaultLanguage
// take three each, the array and the rule one each, and each language eight.
std::map<std::string, int> LoadOutcomes() {
    std::map<std::string, int> outcomes = {{"empty", 1 + 1 + 1}, {"default is 0", 1}, {"complete", 2 + 2}};
    for (int k = 0; k < 3; ++k) {
        std::string n = std::to_string(k);
        outcomes["name " + n + " raw"] = 1;
        outcomes["empty"] += 1;  // its name
        outcomes["id " + n + " is 0"] = 1;
        outcomes["acp " + n + " is 0"] = 1;
        outcomes["complete"] += 4;
    }
    return outcomes;
}

class AllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        PlatformTestFailAllocation(0);
        ASSERT_EQ(PlatformTestBlocksAllocated(), 0);
        settings = NativePath(dir.File("settings.ini"));
        WriteText(dir.File("settings.ini"), ThreeLanguages());
    }
    void TearDown() override {
        PlatformTestFailAllocation(0);
        for (uint32_t index : contexts) UnInitializeZLTlagTls(index);
        EXPECT_EQ(PlatformTestBlocksAllocated(), 0) << "after every context is gone";
        ResetSharedSettings();
    }

    // The override in force, as SetInitZLTlagIniFile leaves it.
    void PointAtSettings() {
        SharedSettings* shared = PlatformSharedSettings();
        ASSERT_LT(settings.size(), sizeof shared->overridePath);
        std::memcpy(shared->overridePath, settings.c_str(), settings.size() + 1);
        shared->overrideSet = 1;
    }

    uint32_t NewContext() {
        uint32_t index = InitializeZLTlagTls();
        EXPECT_NE(index, ZLTLANG_NO_INDEX);
        if (index != ZLTLANG_NO_INDEX) contexts.push_back(index);
        return index;
    }
    void Destroy(uint32_t index) {
        UnInitializeZLTlagTls(index);
        contexts.erase(std::remove(contexts.begin(), contexts.end(), index), contexts.end());
    }

    // The context still serves texts in every language.
    void ExpectUsable(uint32_t index) {
        LanguageContext* c = ContextOf(index);
        ASSERT_NE(c, nullptr);
        // A catalogue that a failure spoilt is loaded again.
        if (Catalogue(c) != "complete") {
            ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
        }
        EXPECT_EQ(Catalogue(c), "complete");
        WString file = W(NativePath(dir.File("texts.mlg")));
        if (!fs::exists(dir.File("texts.mlg")))
            WriteBytes(dir.File("texts.mlg"),
                       mlg::Build({{0, {{1, 0, u"one"}}}, {1, {{1, 0, u"eins"}}}, {2, {{1, 0, u"un"}}}}).bytes);
        ASSERT_EQ(SetMLGFile(index, file.c_str()), 1);
        const char* texts[] = {"one", "eins", "un"};
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(SetActiveLanguage(index, kLanguages[k].id), 1);
            char text[16] = {};
            EXPECT_EQ(GetLanguageStringA(index, 1, text, sizeof text), 1);
            EXPECT_STREQ(text, texts[k]);
        }
        ExpectInvariants(c);
    }

    // Nothing is allocated but what the live contexts own.
    void ExpectOnlyOwnedBlocks() {
        long owned = 0;
        for (uint32_t index : contexts) owned += OwnedBlocks(ContextOf(index));
        EXPECT_EQ(PlatformTestBlocksAllocated(), owned);
    }

    TempDir dir;
    std::string settings;
    std::vector<uint32_t> contexts;
};

TEST_F(AllocationTest, CreatingAContextFromAThreeLanguageFile) {
    PointAtSettings();
    std::map<std::string, int> outcomes;
    Sweep(200, [&](long n) {
        uint32_t index = ZLTLANG_NO_INDEX;
        bool failed = FailingAt(n, [&] { index = InitializeZLTlagTls(); });
        if (index == ZLTLANG_NO_INDEX) {
            // Only the record itself is refused that way, and then nothing stays.
            EXPECT_EQ(n, 1);
            EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
            ++outcomes["no context"];
            return failed;
        }
        contexts.push_back(index);
        LanguageContext* c = ContextOf(index);
        EXPECT_NE(c, nullptr);
        if (!c) return false;
        ExpectInvariants(c);
        EXPECT_EQ(c->reloadPending, 1);
        EXPECT_EQ(c->mlgPath, nullptr);
        ExpectOnlyOwnedBlocks();
        std::string outcome = Catalogue(c);
        if (!failed) {
            EXPECT_EQ(outcome, "complete");
        }
        ++outcomes[failed ? outcome : "no failure"];
        ExpectUsable(index);
        Destroy(index);
        EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
        return failed;
    });
    std::map<std::string, int> expected = LoadOutcomes();
    expected["no context"] = 1;
    expected["no failure"] = 1;
    EXPECT_EQ(outcomes, expected);
}

TEST_F(AllocationTest, SetInitZLTlagIniFile) {
    uint32_t index = NewContext();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* c = ContextOf(index);
    std::map<std::string, int> outcomes;
    Sweep(200, [&](long n) {
        // A loaded catalogue and a loaded table beforehand.
        ExpectUsable(index);
        int result = -1;
        bool failed = FailingAt(n, [&] { result = SetInitZLTlagIniFile(index, settings.c_str()); });
        ExpectInvariants(c);
        ExpectOnlyOwnedBlocks();
        EXPECT_EQ(c->mlgPath, nullptr) << "every load forgets the MLG file";
        EXPECT_EQ(c->strings, nullptr);
        EXPECT_EQ(c->reloadPending, 1);
        std::string outcome = Catalogue(c);
        // A load that fails withdraws the override; one that succeeds keeps it.
        EXPECT_EQ(result, outcome == "empty" ? 0 : 1);
        EXPECT_EQ(PlatformSharedSettings()->overrideSet, result);
        ++outcomes[failed ? outcome : "no failure"];
        return failed;
    });
    std::map<std::string, int> expected = LoadOutcomes();
    expected["no failure"] = 1;
    EXPECT_EQ(outcomes, expected);
    ExpectUsable(index);
}

TEST_F(AllocationTest, SetMLGFile) {
    PointAtSettings();
    uint32_t index = NewContext();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* c = ContextOf(index);
    WString before = W(NativePath(dir.File("before.mlg")));
    WString after = W(NativePath(dir.File("after.mlg")));
    WriteBytes(dir.File("before.mlg"), mlg::Build({{0, {{1, 0, u"old"}}}, {1, {}}, {2, {{1, 0, u"ancien"}}}}).bytes);
    WriteBytes(dir.File("after.mlg"), mlg::Build({{0, {}}, {1, {}}, {2, {{1, 0, u"nouveau"}}}}).bytes);
    int failures = 0;
    Sweep(20, [&](long n) {
        ZLTchar text[16];
        EXPECT_EQ(SetMLGFile(index, before.c_str()), 1);
        EXPECT_EQ(GetLanguageStringW(index, 1, text, 15), 1);
        int result = -1;
        bool failed = FailingAt(n, [&] { result = SetMLGFile(index, after.c_str()); });
        ExpectInvariants(c);
        ExpectOnlyOwnedBlocks();
        if (failed) {
            ++failures;
            // No name, a reload pending, and the table read before still answers.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(c->mlgPath, nullptr);
            EXPECT_EQ(c->reloadPending, 1);
            EXPECT_EQ(GetLanguageStringW(index, 1, text, 15), 1);
            EXPECT_EQ(Utf8(WString(text)), "ancien");
            EXPECT_EQ(c->reloadPending, 1);
        } else {
            EXPECT_EQ(result, 1);
        }
        // Usable again: the next name is taken and read.
        EXPECT_EQ(SetMLGFile(index, after.c_str()), 1);
        EXPECT_EQ(GetLanguageStringW(index, 1, text, 15), 1);
        EXPECT_EQ(Utf8(WString(text)), "nouveau");
        return failed;
    });
    EXPECT_EQ(failures, 1) << "one block: the copy of the name";
}

TEST_F(AllocationTest, LoadingABlockOf1000Entries) {
    PointAtSettings();
    uint32_t index = NewContext();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* c = ContextOf(index);
    // Block 2, the default, holds the 1,000 entries; block 0 the table read before.
    mlg::Block large{2, {}};
    for (uint16_t id = 0; id < 1000; ++id)
        large.entries.push_back({static_cast<uint16_t>(999 - id), id, u"text " + std::u16string(1, u'a' + id % 26)});
    WriteBytes(dir.File("large.mlg"), mlg::Build({{0, {{7, 0, u"before"}}}, {1, {}}, large}).bytes);
    WString file = W(NativePath(dir.File("large.mlg")));
    ASSERT_EQ(SetMLGFile(index, file.c_str()), 1);

    std::map<std::string, int> outcomes;
    Sweep(1100, [&](long n) {
        ZLTchar text[16];
        c->activeLanguage = 0;
        c->reloadPending = 1;
        EXPECT_EQ(GetLanguageStringW(index, 7, text, 15), 1);
        c->activeLanguage = 2;
        c->reloadPending = 1;
        bool failed = FailingAt(n, [&] { GetLanguageStringW(index, 1, text, 15); });
        ExpectInvariants(c);
        ExpectOnlyOwnedBlocks();
        std::string outcome;
        if (IdsIn(c) == 1000 && c->reloadPending == 0) {
            outcome = "loaded";
            for (uint32_t i = 0; i < 1000; ++i) EXPECT_NE(FindStringText(c->strings, i), nullptr) << i;
        } else if (IdsIn(c) == 1 && FindStringText(c->strings, 7)) {
            outcome = "unchanged";
        } else if (IdsIn(c) == 0 && !c->strings) {
            outcome = "empty";
        } else {
            outcome = "broken";
        }
        if (failed) {
            EXPECT_EQ(c->reloadPending, 1) << outcome;
        }
        ++outcomes[failed ? outcome : "no failure, " + outcome];
        // The next lookup loads it unhindered.
        EXPECT_EQ(GetLanguageStringW(index, 999, text, 15), 1);
        EXPECT_EQ(IdsIn(c), 1000u);
        return failed;
    });
    // The block's bytes and the index, both taken before the walk: the old
    // table stays.
    std::map<std::string, int> expected = {{"unchanged", 2}, {"no failure, loaded", 1}};
    EXPECT_EQ(outcomes, expected);
}

TEST_F(AllocationTest, GetLanguageStringA) {
    PointAtSettings();
    uint32_t index = NewContext();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* c = ContextOf(index);
    WriteBytes(dir.File("texts.mlg"),
               mlg::Build({{0, {}}, {1, {}}, {2, {{1, 0, u"un"}, {2, 0, u"deux"}, {3, 0, u"trois"}}}}).bytes);
    WString file = W(NativePath(dir.File("texts.mlg")));
    ASSERT_EQ(SetMLGFile(index, file.c_str()), 1);

    struct Row {
        const char* name;
        bool pendingLoad;
        int failures;  // with a pending load, its blocks: A allocates nothing of its own
    };
    for (Row row : {Row{"table loaded", false, 0}, Row{"load pending", true, 2}}) {
        SCOPED_TRACE(row.name);
        int failures = 0;
        Sweep(20, [&](long n) {
            char text[16];
            std::memset(text, 'q', sizeof text);
            // Either the block read already, or the empty block 0 read and
            // block 2 pending.
            ZLTchar unit[1];
            c->activeLanguage = row.pendingLoad ? 0 : 2;
            c->reloadPending = 1;
            GetLanguageStringW(index, 1, unit, 0);
            EXPECT_EQ(c->reloadPending, 0);
            c->activeLanguage = 2;
            if (row.pendingLoad) c->reloadPending = 1;
            int result = -1;
            bool failed = FailingAt(n, [&] { result = GetLanguageStringA(index, 2, text, sizeof text); });
            ExpectInvariants(c);
            ExpectOnlyOwnedBlocks();
            if (failed) {
                ++failures;
                EXPECT_EQ(result, 0);
                EXPECT_EQ(text[0], 'q') << "nothing written";
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_STREQ(text, "deux");
            }
            // Usable again.
            EXPECT_EQ(GetLanguageStringA(index, 3, text, sizeof text), 1);
            EXPECT_STREQ(text, "trois");
            return failed;
        });
        EXPECT_EQ(failures, row.failures);
    }
}

TEST_F(AllocationTest, ValueOperations) {
    struct Row {
        std::string value;
        std::string normalized;  // NormalizeBlanks
        std::string cut;         // CutComment
        std::string cutRaw;      // CutComment without its block: cut, not normalised
        uint32_t number;         // ParseNumber
    };
    const Row rows[] = {
        {"  0x1F // comment ", "0x1F // comment", "0x1F", "  0x1F ", 31},
        {"\t\"-12\"  ", "-12", "-12", "\t\"-12\"  ", static_cast<uint32_t>(-12)},
        {"Deutsch // German", "Deutsch // German", "Deutsch", "Deutsch ", 0},
        {"", "", "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.value + "\"");
        const bool empty = row.value.empty();

        int failures = 0;
        Sweep(10, [&](long n) {
            std::vector<char> text(row.value.begin(), row.value.end());
            text.push_back(0);
            bool failed = FailingAt(n, [&] { NormalizeBlanks(text.data()); });
            failures += failed;
            EXPECT_EQ(std::string(text.data()), failed ? row.value : row.normalized);
            EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
            return failed;
        });
        EXPECT_EQ(failures, empty ? 0 : 1) << "NormalizeBlanks";

        failures = 0;
        Sweep(10, [&](long n) {
            std::vector<char> text(row.value.begin(), row.value.end());
            text.push_back(0);
            bool failed = FailingAt(n, [&] { CutComment(text.data()); });
            failures += failed;
            EXPECT_EQ(std::string(text.data()), failed ? row.cutRaw : row.cut);
            EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
            return failed;
        });
        EXPECT_EQ(failures, empty ? 0 : 1) << "CutComment";

        // Its copy first (without it the result is 0), then two normalisations
        // that the number survives.
        failures = 0;
        Sweep(10, [&](long n) {
            uint32_t number = 0xDEAD;
            bool failed = FailingAt(n, [&] { number = ParseNumber(row.value.c_str()); });
            failures += failed;
            EXPECT_EQ(number, failed && n == 1 ? 0u : row.number);
            EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
            return failed;
        });
        EXPECT_EQ(failures, empty ? 0 : 3) << "ParseNumber";

        // Comparing and searching take no memory.
        PlatformTestFailAllocation(1);
        EXPECT_EQ(CompareText(row.value.c_str(), row.value.c_str()), 0);
        EXPECT_EQ(FindText(row.value.c_str(), "//") != nullptr, row.value.find("//") != std::string::npos);
        EXPECT_EQ(PlatformTestFailurePending(), 1);
        PlatformTestFailAllocation(0);
    }
}

}  // namespace
