// Contexts that load the same block of the same unchanged MLG file share one
// table: the same texts at the same place (a view shows it), freed with the
// last context, read afresh once the file changes, and every outcome of a
// load as it is for a context alone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "mlg_fixture.h"

namespace {

// Two languages of three texts each.
mlg::Image Texts(const std::u16string& mark) {
    return mlg::Build({{0, {{1, 0, u"one" + mark}, {2, 0, u"two" + mark}, {3, 0, u"three" + mark}}},
                       {1, {{1, 0, u"un" + mark}, {2, 0, u"deux" + mark}}}});
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

class SharedTables : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        if (HasFatalFailure()) return;
        // Files written by the test are shared at once.
        PlatformTestSettleFilesAtOnce(1);
        ASSERT_EQ(LoadSettings({{"English", "0x0409", "1252"}, {"Francais", "0x040C", "1252"}}), 1);
        file = Put("texts.mlg", Texts(u"").bytes);
    }
    void TearDown() override {
        for (uint32_t other : others) UnInitializeZLTlagTls(other);
        PlatformTestSettleFilesAtOnce(0);
        MlgFixture::TearDown();
    }

    // A further context of this thread on the same settings, naming name.
    uint32_t Another(const WString& name) {
        const uint32_t other = InitializeZLTlagTls();
        EXPECT_NE(other, ZLTLANG_NO_INDEX);
        EXPECT_EQ(SetInitZLTlagIniFile(other, NativePath(dir.File("ZLTlang.ini")).c_str()), 1);
        EXPECT_EQ(SetMLGFile(other, name.c_str()), 1);
        others.push_back(other);
        return other;
    }
    // Where the text of id lies for context at, null when it has none.
    static const ZLTchar* View(uint32_t at, uint32_t id) {
        const ZLTchar* text = nullptr;
        int32_t units = 0;
        return GetLanguageStringViewW(at, id, &text, &units) == 1 ? text : nullptr;
    }
    static std::string Text(uint32_t at, uint32_t id) {
        const ZLTchar* text = View(at, id);
        return text ? Utf8(WString(text)) : "<absent>";
    }

    WString file;
    std::vector<uint32_t> others;
};

TEST_F(SharedTables, ContextsOfOneBlockShareItsTable) {
    ASSERT_EQ(Name(file), 1);
    const uint32_t second = Another(file);
    ASSERT_NE(View(index, 1), nullptr);
    const long blocks = PlatformTestBlocksAllocated();
    EXPECT_EQ(View(second, 1), View(index, 1));
    EXPECT_EQ(Text(second, 3), "three");
    // The second load read nothing and allocated nothing.
    EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);

    // Another language, another table; the first context keeps its own.
    ASSERT_EQ(SetActiveLanguage(second, 0x040C), 1);
    EXPECT_EQ(Text(second, 1), "un");
    EXPECT_NE(View(second, 1), View(index, 1));
    EXPECT_EQ(Text(index, 1), "one");
    // Both go with their contexts (the fixture counts the blocks).
}

TEST_F(SharedTables, TheLastContextFreesTheTable) {
    const long before = PlatformTestBlocksAllocated();
    const uint32_t first = Another(file);
    const uint32_t second = Another(file);
    ASSERT_EQ(Text(first, 2), "two");
    ASSERT_EQ(Text(second, 2), "two");
    const ZLTchar* shared = View(first, 2);
    others.clear();
    UnInitializeZLTlagTls(first);
    // The view of the context still holding the table stays good.
    EXPECT_EQ(View(second, 2), shared);
    EXPECT_EQ(Utf8(WString(shared)), "two");
    UnInitializeZLTlagTls(second);
    EXPECT_EQ(PlatformTestBlocksAllocated(), before);
}

// A file that changes is read afresh by the next load, whoever holds the
// table of its former contents; that context keeps it, and its views, until
// it loads again.
TEST_F(SharedTables, AChangedFileIsReadAfresh) {
    ASSERT_EQ(Name(file), 1);
    ASSERT_EQ(Text(index, 1), "one");
    const ZLTchar* before = View(index, 1);
    // Rewritten in place (same file, another size and times), then replaced
    // by another file of the same size under the same name.
    struct Case {
        const char* name;
        std::u16string mark;
        bool replace;
    };
    const Case cases[] = {{"rewritten", u"!", false}, {"replaced", u"?", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> bytes = Texts(k.mark).bytes;
        if (k.replace) {
            WriteBytes(dir.File("new.mlg"), bytes);
            fs::rename(PathOf("new.mlg"), PathOf("texts.mlg"));
        } else {
            WriteBytes(dir.File("texts.mlg"), bytes);
        }
        const uint32_t fresh = Another(file);
        EXPECT_EQ(Text(fresh, 1), "one" + Utf8(W(k.mark)));
        EXPECT_EQ(View(index, 1), before);
        EXPECT_EQ(Text(index, 1), "one");
    }
    // The first context's next load takes the shared table of what the file now holds.
    ASSERT_EQ(SetActiveLanguage(index, 0x040C), 1);
    ASSERT_EQ(SetActiveLanguage(index, 0x0409), 1);
    EXPECT_EQ(Text(index, 1), "one?");
    EXPECT_EQ(View(index, 1), View(others.back(), 1));
}

// A file written a moment ago may be written again within the step of its
// times, unseen: its table is not shared until its times have settled.
TEST_F(SharedTables, AFreshFileIsNotShared) {
    PlatformTestSettleFilesAtOnce(0);
    const WString fresh = Put("fresh.mlg", Texts(u"").bytes);
    ASSERT_EQ(Name(fresh), 1);
    const uint32_t second = Another(fresh);
    ASSERT_EQ(Text(index, 1), "one");
    ASSERT_EQ(Text(second, 1), "one");
    EXPECT_NE(View(second, 1), View(index, 1));
    // Written again at once, with the same size: both contexts see it.
    WriteBytes(dir.File("fresh.mlg"), Texts(u"#").bytes);
    const uint32_t third = Another(fresh);
    EXPECT_EQ(Text(third, 1), "one#");
}

// Each outcome of a load of a context whose file another context has loaded:
// a file that cannot be read leaves its previous table, a damaged block
// empties its table alone.
TEST_F(SharedTables, FailuresAreTheLoadingContextsOwn) {
    const WString other = Put("other.mlg", Texts(u"+").bytes);
    const WString damaged = Put("damaged.mlg", WithByte(Texts(u"").bytes, 0, 'X'));
    const WString missing = Wide(PathOf("missing.mlg"));
    ASSERT_EQ(Name(file), 1);
    ASSERT_EQ(Text(index, 1), "one");
    const uint32_t second = Another(other);
    ASSERT_EQ(Text(second, 1), "one+");
    ASSERT_EQ(SetMLGFile(second, missing.c_str()), 1);
    EXPECT_EQ(Text(second, 1), "one+");
    ASSERT_EQ(SetMLGFile(second, damaged.c_str()), 1);
    EXPECT_EQ(Text(second, 1), "<absent>");
    EXPECT_EQ(Text(index, 1), "one");
    ASSERT_EQ(SetMLGFile(second, file.c_str()), 1);
    EXPECT_EQ(View(second, 1), View(index, 1));
}

// Every allocation and every file operation of a load that another
// context's table serves, made to fail in turn: a failure leaves the
// context's table as it was, and one that the load goes past gives the
// texts all the same; nothing leaks.
TEST_F(SharedTables, FaultsOnTheSharedPath) {
    ASSERT_EQ(Name(file), 1);
    ASSERT_EQ(Text(index, 1), "one");
    const WString other = Put("other.mlg", Texts(u"+").bytes);
    const uint32_t second = Another(other);
    ASSERT_EQ(Text(second, 1), "one+");
    const long blocks = PlatformTestBlocksAllocated();
    for (int fault : {0, kTestIoError, kTestIoShort, kTestIoInterrupt}) {
        for (long n = 1; n < 100; ++n) {
            SCOPED_TRACE(std::to_string(fault) + " at " + std::to_string(n));
            ASSERT_EQ(SetMLGFile(second, file.c_str()), 1);
            if (fault)
                PlatformTestFailIo(n, fault);
            else
                PlatformTestFailAllocation(n);
            const std::string text = Text(second, 1);
            const bool pending = fault ? PlatformTestIoFailurePending() : PlatformTestFailurePending();
            PlatformTestFailIo(0, 0);
            PlatformTestFailAllocation(0);
            EXPECT_TRUE(text == "one" || text == "one+") << text;
            // Back to the other file, whose table the second context held.
            ASSERT_EQ(SetMLGFile(second, other.c_str()), 1);
            ASSERT_EQ(Text(second, 1), "one+");
            EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
            if (pending) break;
        }
    }
}

// Threads that each create contexts and load the blocks of one file, while
// others switch languages: every context sees its language's texts, and the
// tables go with their last context.
TEST_F(SharedTables, ThreadsShareTablesSafely) {
    const long before = PlatformTestBlocksAllocated();
    const int kThreads = 8;
    const int kRounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const uint32_t at = InitializeZLTlagTls();
                if (at == ZLTLANG_NO_INDEX || SetMLGFile(at, file.c_str()) != 1) {
                    ++wrong;
                    continue;
                }
                const bool french = (t + round) % 2 == 1;
                // Set each time: a switch makes its language the default of new contexts.
                wrong += SetActiveLanguage(at, french ? 0x040C : 0x0409) != 1;
                wrong += Text(at, 2) != (french ? "deux" : "two");
                if (!french) wrong += Text(at, 3) != "three";
                UnInitializeZLTlagTls(at);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(PlatformTestBlocksAllocated(), before);
}

}  // namespace
