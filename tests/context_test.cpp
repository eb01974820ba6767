// Thread contexts: creation, destruction, the per-thread check, clearing.
#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"

namespace {

// Follows a thread's context through its life: an index is created, ContextOf turns it into the
// record, the C calls use it from its own or another thread, and it is cleared or destroyed.
// Shared settings are reset before and after each test, since an override set in one would
// otherwise reach the next. Several tests finish by comparing the count of allocated blocks with
// zero, so they must destroy every context they created first.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedSettings(); }
    void TearDown() override { ResetSharedSettings(); }
};

TEST_F(ContextTest, TwoContextsOnOneThreadAreIndependent) {
    uint32_t first = InitializeZLTlagTls();
    uint32_t second = InitializeZLTlagTls();
    ASSERT_NE(first, ZLTLANG_NO_INDEX);
    ASSERT_NE(second, ZLTLANG_NO_INDEX);
    EXPECT_NE(first, second);
    LanguageContext* a = ContextOf(first);
    LanguageContext* b = ContextOf(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    // A file named for one context is not the other's.
    TempDir dir;
    const std::string file = dir.File("a.mlg");
    WriteBytes(file, mlg::Build({{0, {{1, 0, u"one"}}}}).bytes);
    // No settings file is in use here, so the text comes from block 0 without any language being
    // loaded.
    ASSERT_EQ(SetMLGFile(first, W(file).c_str()), 1);
    EXPECT_EQ(TextOf(first, 1), W("one"));
    EXPECT_EQ(TextOf(second, 1), std::nullopt);

    UnInitializeZLTlagTls(first);
    EXPECT_EQ(ContextOf(first), nullptr);
    // Destroying one context must leave the other's record at the same address.
    EXPECT_EQ(ContextOf(second), b);
    UnInitializeZLTlagTls(second);
    EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
}

TEST_F(ContextTest, MissingSettingsFileStillGivesAnEmptyContext) {
    // No override and no settings file beside the test program.
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* c = ContextOf(index);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(LanguagesOf(index).size(), 0u);
    EXPECT_EQ(TextOf(index, 1), std::nullopt);
    // The rest of the empty record, which no export shows.
    EXPECT_EQ(c->catalogueLoaded, 0);
    // Still 1 after the two lookups above: finding no settings file does not use up the pending
    // reload.
    EXPECT_EQ(c->reloadPending, 1);
    EXPECT_EQ(c->mlgPath, nullptr);
    EXPECT_EQ(c->strings, nullptr);
    UnInitializeZLTlagTls(index);
}

TEST_F(ContextTest, AnotherThreadSeesNoContextAndCannotDestroyIt) {
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    LanguageContext* mine = ContextOf(index);
    uint32_t id = 0;
    ZLTchar wide[8] = {0x55};
    char ansi[8] = {0x55};
    // The calls return 0 or 1, so -1 would reveal a result that was never written.
    int results[6] = {-1, -1, -1, -1, -1, -1};
    // Starts as a non-null address, so the nullptr expected below can only come from ContextOf on
    // the other thread.
    void* seen = &id;
    std::thread other([&] {
        seen = ContextOf(index);
        UnInitializeZLTlagTls(index);
        results[0] = SetMLGFile(index, W("x.mlg").c_str());
        // The wide count leaves out the terminator, so an array of 8 units is passed as 7; the
        // ANSI count on the next line includes it and is passed as 8.
        results[1] = GetLanguageStringW(index, 1, wide, 7);
        results[2] = GetLanguageStringA(index, 1, ansi, 8);
        results[3] = SetActiveLanguage(index, 0);
        results[4] = GetActiveLanguage(index, &id);
        results[5] = SetInitZLTlagIniFile(index, "x.ini");
    });
    // The lambda writes locals by reference, so they may be read only after the join.
    other.join();
    EXPECT_EQ(seen, nullptr);
    for (int r : results) EXPECT_EQ(r, 0);
    EXPECT_EQ(wide[0], 0x55);
    EXPECT_EQ(ansi[0], 0x55);
    // The rejected SetInitZLTlagIniFile must not have changed the settings that all contexts
    // share.
    EXPECT_EQ(PlatformSharedSettings()->overrideSet, 0);
    // The creator still has its context and can destroy it.
    EXPECT_EQ(ContextOf(index), mine);
    EXPECT_EQ(SetMLGFile(index, W("x.mlg").c_str()), 1);
    UnInitializeZLTlagTls(index);
    EXPECT_EQ(ContextOf(index), nullptr);
    EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
}

TEST_F(ContextTest, IndicesWithoutAContextAreRejected) {
    uint32_t freed = InitializeZLTlagTls();
    ASSERT_NE(freed, ZLTLANG_NO_INDEX);
    UnInitializeZLTlagTls(freed);
    // The reserved value, an index already destroyed, and two large numbers this test was never
    // given.
    const uint32_t indices[] = {ZLTLANG_NO_INDEX, freed, 1000, 0x7FFFFFFF};
    for (uint32_t index : indices) {
        SCOPED_TRACE(index);
        uint32_t id = 0x1234;
        ZLTchar wide[4] = {0x55};
        char ansi[4] = {0x55};
        // For the freed index this is a second destroy, which must do nothing.
        UnInitializeZLTlagTls(index);
        EXPECT_EQ(ContextOf(index), nullptr);
        EXPECT_EQ(SetMLGFile(index, W("x").c_str()), 0);
        EXPECT_EQ(GetLanguageStringW(index, 1, wide, 3), 0);
        EXPECT_EQ(GetLanguageStringA(index, 1, ansi, 4), 0);
        EXPECT_EQ(SetActiveLanguage(index, 0), 0);
        EXPECT_EQ(GetActiveLanguage(index, &id), 0);
        EXPECT_EQ(SetInitZLTlagIniFile(index, "x.ini"), 0);
        EXPECT_EQ(id, 0x1234u);
        EXPECT_EQ(wide[0], 0x55);
        EXPECT_EQ(ansi[0], 0x55);
    }
    EXPECT_EQ(PlatformSharedSettings()->overrideSet, 0);
}

TEST_F(ContextTest, ClearKeepsLanguageStateAndReleasesTheRest) {
    TempDir dir;
    std::string ini = dir.File("ZLTlang.ini");
    WriteText(ini, SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}}, "1"));
    std::string mlgFile = dir.File("t.mlg");
    WriteBytes(mlgFile, mlg::Build({{0, {{1, 0, u"one"}}}, {1, {{1, 0, u"eins"}}}}).bytes);

    uint32_t index = InitializeZLTlagTls();
    ASSERT_EQ(SetInitZLTlagIniFile(index, ini.c_str()), 1);
    ASSERT_EQ(SetMLGFile(index, W(mlgFile).c_str()), 1);
    ZLTchar text[8];
    // The lookup makes sure languages and strings are loaded, so that clearing has something to
    // release.
    ASSERT_EQ(GetLanguageStringW(index, 1, text, 7), 1);
    // ClearLanguageContext is internal: what it keeps and releases shows only in the record.
    LanguageContext* c = ContextOf(index);
    ASSERT_EQ(IdsIn(c), 1u);
    // Set by hand to a nonzero value, so that a clear which zeroed the whole record would fail the
    // check below.
    c->reloadPending = 1;
    const LanguageContext before = *c;

    EXPECT_EQ(ClearLanguageContext(c), 1);
    EXPECT_EQ(c->activeLanguage, before.activeLanguage);
    EXPECT_EQ(c->reloadPending, 1);
    EXPECT_EQ(c->isUnicodePlatform, before.isUnicodePlatform);
    EXPECT_EQ(c->languageCount, 0);
    EXPECT_EQ(c->languages, nullptr);
    EXPECT_EQ(c->mlgPathLength, 0);
    EXPECT_EQ(c->mlgPath, nullptr);
    EXPECT_EQ(IdsIn(c), 0u);
    EXPECT_EQ(c->strings, nullptr);
    EXPECT_EQ(c->catalogueLoaded, 0);
    // Only the record itself is left.
    EXPECT_EQ(PlatformTestBlocksAllocated(), 1);
    EXPECT_EQ(ClearLanguageContext(nullptr), 0);
    // Destroying after a clear must free just the record, since the clear left its pointers null.
    UnInitializeZLTlagTls(index);
    EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
}

TEST_F(ContextTest, AllocationFailureAtCreationLeavesNothing) {
    PlatformTestFailAllocation(1);
    EXPECT_EQ(InitializeZLTlagTls(), ZLTLANG_NO_INDEX);
    // No failure left pending proves that creation really reached the allocation meant to fail.
    EXPECT_FALSE(PlatformTestFailurePending());
    EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
    // The slot went back too: the next creation gets a working context.
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    UnInitializeZLTlagTls(index);
    EXPECT_EQ(PlatformTestBlocksAllocated(), 0);
}

TEST_F(ContextTest, FreedSlotValuesDoNotReachTheNextOwner) {
    // A context left behind by another thread's index must not appear when
    // the index is handed out again.
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    uint32_t reused = ZLTLANG_NO_INDEX;
    LanguageContext* seen = nullptr;
    std::thread other([&] {
        uint32_t own = PlatformSlotAllocate();
        // Any non-null value serves as the leftover; it is never dereferenced.
        PlatformSlotSet(own, &seen);
        PlatformSlotFree(own);
        reused = PlatformSlotAllocate();
        // Read on the thread that stored the leftover, because slot values belong to a thread and
        // another one would see null anyway.
        seen = static_cast<LanguageContext*>(PlatformSlotGet(reused));
        PlatformSlotFree(reused);
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    UnInitializeZLTlagTls(index);
}

}  // namespace
