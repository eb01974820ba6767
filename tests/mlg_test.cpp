// Loading the active language's block of an MLG file into the StringTable.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "mlg_fixture.h"

namespace {

// The two-language sample, written out by hand.
const std::vector<uint8_t> kSample = {
    0x4B, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,                          // "KW", 4 unread bytes, maxLanguage 1
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x2C,                          // blocks at 16 and 44
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02,                                      // block 0, 2 entries
    0x00, 0x07, 0x00, 0x14, 0x00, 0x02, 0x4E, 0x00, 0x6F, 0x00,              // extra 7, id 20, "No"
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x03, 0x59, 0x00, 0x65, 0x00, 0x73, 0x00,  // extra 0, id 10, "Yes"
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01,                                      // block 1, 1 entry
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x03, 0x4F, 0x00, 0x75, 0x00, 0x69, 0x00,  // extra 0, id 10, "Oui"
};
const std::vector<Row> kBlock0 = {{10, 0, u"Yes"}, {20, 7, u"No"}};
const std::vector<Row> kBlock1 = {{10, 0, u"Oui"}};

std::vector<uint8_t> With16(std::vector<uint8_t> bytes, size_t at, uint16_t value) {
    mlg::PutU16(bytes, at, value);
    return bytes;
}
std::vector<uint8_t> With32(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    mlg::PutU32(bytes, at, value);
    return bytes;
}
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// The sample with block 1 stored first and the table pointing accordingly.
std::vector<uint8_t> ReversedBlocks() {
    std::vector<uint8_t> b = mlg::Build({{1, {{10, 0, u"Oui"}}}, {0, {{20, 7, u"No"}, {10, 0, u"Yes"}}}}).bytes;
    uint32_t first = mlg::GetU32(b, 8);
    mlg::PutU32(b, 8, mlg::GetU32(b, 12));
    mlg::PutU32(b, 12, first);
    return b;
}

// A file of size bytes of which only the last one is written, so that it
// takes no room where the file system keeps holes.
void WriteSparse(const fs::path& path, uint64_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put(0);
    out.close();
    ASSERT_TRUE(out) << "cannot write " << path;
    ASSERT_EQ(fs::file_size(path), size);
}

using Loader = MlgFixture;

TEST(MlgImage, BuilderWritesTheSampleByteForByte) { EXPECT_EQ(SampleImage().bytes, kSample); }

TEST_F(Loader, BlocksLoadWithTheirOwnTexts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t language;
        bool loads;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"block 0", kSample, 0, true, kBlock0},
        {"block 1, equal to maxLanguage", kSample, 1, true, kBlock1},
        {"index above maxLanguage", kSample, 2, false, {}},
        {"negative index", kSample, -1, false, {}},
        {"index 0x10000", kSample, 0x10000, false, {}},
        {"maxLanguage 0 admits 0", With16(kSample, 6, 0), 0, true, kBlock0},
        {"maxLanguage 0 refuses 1", With16(kSample, 6, 0), 1, false, {}},
        {"bytes 2 to 5 unread", With32(kSample, 2, 0xFFFFFFFF), 0, true, kBlock0},
        {"block 0 says language 1", With16(kSample, 16, 1), 0, false, {}},
        {"block 1 of that file", With16(kSample, 16, 1), 1, true, kBlock1},
        {"blocks stored in reverse, 0", ReversedBlocks(), 0, true, kBlock0},
        {"blocks stored in reverse, 1", ReversedBlocks(), 1, true, kBlock1},
        {"ids 30 10 20",
         mlg::Build({{0, {{30, 3, u"c"}, {10, 1, u"a"}, {20, 2, u"b"}}}}).bytes,
         0,
         true,
         {{10, 1, u"a"}, {20, 2, u"b"}, {30, 3, u"c"}}},
        {"ids 65535 and 0",
         mlg::Build({{0, {{65535, 0, u"last"}, {0, 0, u"first"}}}}).bytes,
         0,
         true,
         {{0, 0, u"first"}, {65535, 0, u"last"}}},
        // A lookup finds one entry of an id: the first in the file is kept.
        {"id 10 twice", WithByte(kSample, 25, 0x0A), 0, true, {{10, 7, u"No"}}},
        {"empty text", mlg::Build({{0, {{5, 0, u""}}}}).bytes, 0, true, {{5, 0, u""}}},
        {"units kept as stored",
         mlg::Build({{0, {{1, 0xFFFF, u"\xD800\xFFFF\x00E9\x4E2D"}}}}).bytes,
         0,
         true,
         {{1, 0xFFFF, u"\xD800\xFFFF\x00E9\x4E2D"}}},
        {"no entries", mlg::Build({{0, {}}}).bytes, 0, true, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(Load(Put("case.mlg", k.bytes), k.language), k.loads ? 1 : 0);
        EXPECT_EQ(c->reloadPending, k.loads ? 0 : 1);
        EXPECT_EQ(IdsIn(c), k.rows.size());
        if (!k.loads) {
            EXPECT_EQ(c->strings, nullptr);
        }
        std::vector<Row> rows = RowsOf(c);
        EXPECT_EQ(rows, k.rows);
        // The length in front of each text is that of its units before the first zero.
        for (const Row& row : rows)
            EXPECT_EQ(StringTextLength(FindStringText(c->strings, std::get<0>(row))), std::get<2>(row).size());
    }
}

TEST_F(Loader, StoredZeroUnitsAreCopiedAndTerminated) {
    ASSERT_EQ(Load(Put("zero.mlg", mlg::Build({{0, {{1, 0, std::u16string(u"ab\0cd", 5)}}}}).bytes), 0), 1);
    ASSERT_EQ(IdsIn(c), 1u);
    const ZLTchar* text = FindStringText(c->strings, 1);
    ASSERT_NE(text, nullptr);
    const ZLTchar expected[] = {'a', 'b', 0, 'c', 'd', 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(text[i], expected[i]) << i;
    EXPECT_EQ(StringTextLength(text), 2u);
}

// Each way a load can fail, after a good load: the result, reloadPending,
// whether the previous table survives, and that nothing leaks.
TEST_F(Loader, FailuresKeepOrEmptyTheTable) {
    const WString good = Put("good.mlg", kSample);
    const WString missing = Wide(PathOf("missing.mlg"));
    const WString directory = Wide(dir.path());
    const WString badSignature = Put("sig.mlg", WithByte(kSample, 0, 'X'));
    const WString lowerCaseSignature = Put("sig2.mlg", WithByte(kSample, 1, 'w'));
    const WString wrongBlock = Put("block.mlg", With16(kSample, 16, 7));
    // A copy of the good file, read afresh: the good one's table is shared.
    const WString copy = Put("copy.mlg", kSample);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        long failAllocation;  // the n-th allocation of the load fails; 0: none
        bool keeps;
    };
    const Case cases[] = {
        {"no name recorded", [&] { c->mlgPathLength = 0; }, 0, true},
        {"negative name length", [&] { c->mlgPathLength = -1; }, 0, true},
        {"file missing", [&] { Name(missing); }, 0, true},
        {"a directory", [&] { Name(directory); }, 0, true},
        {"image allocation fails", [&] { Name(copy); }, 1, true},
        {"index allocation fails", [&] { Name(copy); }, 2, true},
        {"signature not KW", [&] { Name(badSignature); }, 0, false},
        {"signature Kw", [&] { Name(lowerCaseSignature); }, 0, false},
        {"index above maxLanguage", [&] { c->activeLanguage = 2; }, 0, false},
        {"index -1", [&] { c->activeLanguage = -1; }, 0, false},
        {"blockLanguage differs", [&] { Name(wrongBlock); }, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(Load(good, 0), 1);
        const StringTable* before = c->strings;
        const long blocks = PlatformTestBlocksAllocated();
        k.arrange();
        c->reloadPending = 1;
        PlatformTestFailAllocation(k.failAllocation);
        EXPECT_EQ(LoadStringTable(c), 0);
        EXPECT_FALSE(PlatformTestFailurePending());
        PlatformTestFailAllocation(0);
        EXPECT_EQ(c->reloadPending, 1);
        if (k.keeps) {
            EXPECT_EQ(c->strings, before);
            EXPECT_EQ(RowsOf(c), kBlock0);
            EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
        } else {
            EXPECT_EQ(c->strings, nullptr);
            EXPECT_EQ(IdsIn(c), 0u);
            // The index and the block's bytes went.
            EXPECT_EQ(PlatformTestBlocksAllocated(), blocks - 2);
        }
    }
}

// Seek and position failures cannot be provoked through real files on both
// platforms; the size test can, with sparse files.
TEST_F(Loader, SizeLimitIsTestedBeforeTheImageIsAllocated) {
    struct Case {
        uint64_t size;
        bool passes;  // reaches the image allocation
    };
    const Case cases[] = {
        {0x20000000u, false},
        {0x20000001u, false},
        {0x1FFFFFFFu, true},
    };
    ASSERT_EQ(Load(Put("good.mlg", kSample), 0), 1);
    const StringTable* before = c->strings;
    const long blocks = PlatformTestBlocksAllocated();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        fs::path big = PathOf("big" + std::to_string(k.size) + ".mlg");
        ASSERT_NO_FATAL_FAILURE(WriteSparse(big, k.size));
        Name(Wide(big));
        // A passing size fails at the image instead of taking 512 MiB.
        PlatformTestFailAllocation(1);
        EXPECT_EQ(LoadStringTable(c), 0);
        EXPECT_EQ(PlatformTestFailurePending(), k.passes ? 0 : 1);
        PlatformTestFailAllocation(0);
        EXPECT_EQ(c->reloadPending, 1);
        EXPECT_EQ(c->strings, before);
        EXPECT_EQ(RowsOf(c), kBlock0);
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
        fs::remove(big);
    }
}

// A size past 32 bits must not be taken for its low 32 bits.
TEST_F(Loader, SizesPastThirtyTwoBitsAreRefusedUnread) {
    ASSERT_EQ(Load(Put("good.mlg", kSample), 0), 1);
    const fs::path big = PathOf("big.mlg");
    ASSERT_NO_FATAL_FAILURE(WriteSparse(big, 0x100000010ull));
    Name(Wide(big));
    PlatformTestFailAllocation(1);
    EXPECT_EQ(LoadStringTable(c), 0);
    EXPECT_TRUE(PlatformTestFailurePending()) << "the image was allocated";
    PlatformTestFailAllocation(0);
    EXPECT_EQ(RowsOf(c), kBlock0);
    fs::remove(big);
}

// Language 0 reads the first 44 bytes of the sample, language 1 all 62: any
// shorter file is refused, however it is cut.
TEST_F(Loader, EveryPrefixIsRefusedWhileItCutsWhatIsRead) {
    struct Case {
        int32_t language;
        size_t needed;
        std::vector<Row> rows;
    };
    const Case cases[] = {{0, 44, kBlock0}, {1, 62, kBlock1}};
    for (const Case& k : cases) {
        for (size_t n = 0; n <= kSample.size(); ++n) {
            SCOPED_TRACE("language " + std::to_string(k.language) + ", " + std::to_string(n) + " bytes");
            std::vector<uint8_t> prefix(kSample.begin(), kSample.begin() + static_cast<std::ptrdiff_t>(n));
            const bool loads = n >= k.needed;
            EXPECT_EQ(Load(Put("prefix.mlg", prefix), k.language), loads ? 1 : 0);
            EXPECT_EQ(RowsOf(c), loads ? k.rows : std::vector<Row>());
            if (!loads) {
                EXPECT_EQ(c->strings, nullptr);
            }
        }
    }
}

// Blocks larger than the loader's first read, among other blocks: the block
// is read in several steps and its room grows as its entries require.
TEST_F(Loader, LargeBlocksAreReadWhole) {
    // count entries with distinct ids; entry k's text has units(k) units.
    auto block = [](uint16_t language, uint32_t count, const std::function<uint32_t(uint32_t)>& units) {
        mlg::Block b{language, {}};
        for (uint32_t k = 0; k < count; ++k) {
            std::u16string text(units(k), static_cast<char16_t>(u'a' + k % 26));
            if (!text.empty()) text[0] = static_cast<char16_t>(0x400 + k % 200);
            b.entries.push_back({static_cast<uint16_t>(k * 7), static_cast<uint16_t>(k), text});
        }
        return b;
    };
    const mlg::Block even = block(1, 6000, [](uint32_t k) { return k % 90; });
    // Short texts first, then long ones: the first estimates fall short.
    const mlg::Block growing = block(1, 3000, [](uint32_t k) { return k < 1500 ? 1 : 300; });
    const mlg::Block other = block(0, 50, [](uint32_t) { return 5; });
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const mlg::Block* expected;  // null: refused
    };
    std::vector<uint8_t> cut = mlg::Build({other, growing}).bytes;
    cut.pop_back();  // the last text misses its last byte
    // Language 2's offset points into block 1, which the loader takes for
    // where block 1 ends at the latest: the rest is read when the entries
    // reach past it.
    auto offsetOf1 = [](const std::vector<uint8_t>& b) {
        return uint32_t(b[12]) << 24 | uint32_t(b[13]) << 16 | uint32_t(b[14]) << 8 | b[15];
    };
    std::vector<uint8_t> inside = mlg::Build({other, even, other}).bytes;
    inside = With32(inside, 16, offsetOf1(inside) + 100);
    // Block 1 one byte further on, at an odd offset.
    std::vector<uint8_t> odd = mlg::Build({other, even}).bytes;
    const uint32_t block1 = offsetOf1(odd);
    odd.insert(odd.begin() + block1, 0xEE);
    odd = With32(odd, 12, block1 + 1);
    const Case cases[] = {
        {"block 1 of 3", mlg::Build({other, even, block(2, 8000, [](uint32_t) { return 40; })}).bytes, &even},
        {"block 1, last in the file", mlg::Build({other, even}).bytes, &even},
        {"texts growing", mlg::Build({other, growing, other}).bytes, &growing},
        {"texts growing, last entry cut by the end", cut, nullptr},
        {"another language's offset inside the block", inside, &even},
        {"block at an odd offset", odd, &even},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(Load(Put("large.mlg", k.bytes), 1), k.expected ? 1 : 0);
        std::vector<Row> expected;
        if (k.expected)
            for (const mlg::Entry& e : k.expected->entries) expected.emplace_back(e.id, e.extra, e.text);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RowsOf(c), expected);
        // The texts lie where UTF-16 reads them.
        for (const Row& row : RowsOf(c))
            ASSERT_EQ(reinterpret_cast<uintptr_t>(FindStringText(c->strings, std::get<0>(row))) % alignof(ZLTchar), 0u)
                << std::get<0>(row);
    }
}

#ifdef _WIN32
// The Windows heaps keep the last large block released and hand it to the
// next large load it fits (no more than twice the size): a context switching
// back and forth reads into the pages it already has.
TEST_F(Loader, LargeBlocksAreReusedAcrossLoads) {
    auto block = [](uint16_t language, uint32_t count, uint32_t units) {
        mlg::Block b{language, {}};
        for (uint32_t k = 0; k < count; ++k)
            b.entries.push_back({static_cast<uint16_t>(k), 0,
                                 std::u16string(units, static_cast<char16_t>(u'a' + (k + language) % 26))});
        return b;
    };
    // About 400 KiB, 440 KiB, 1.2 MiB, 10 KiB and 1 MiB; each index is 264 KiB.
    const std::vector<mlg::Block> blocks = {block(0, 2000, 100), block(1, 2000, 110), block(2, 2000, 300),
                                            block(3, 100, 50), block(4, 22000, 20)};
    const WString file = Put("spare.mlg", mlg::Build(blocks).bytes);
    auto rows = [&](int language) {
        std::vector<Row> expected;
        for (const mlg::Entry& e : blocks[language].entries) expected.emplace_back(e.id, e.extra, e.text);
        return expected;
    };
    auto blockOf = [&]() -> const void* { return c->strings->block; };
    // What a load does with the spare it finds (kept: left as the spare, if
    // any, or taken by the index), and what is the spare afterwards: the block
    // of the table it replaced or the one it found.
    enum Spare { kTaken, kKept };
    enum After { kReplaced, kFound };
    struct Step {
        int language;
        const char* name;
        Spare spare;
        After after;
    };
    // Whatever earlier loads of the process left goes first.
    PlatformTestFreeSpareBlock();
    ASSERT_EQ(Load(file, 0), 1);
    EXPECT_EQ(PlatformTestSpareBlock(), nullptr);
    const void* previous = blockOf();
    const Step steps[] = {
        {1, "a switch", kKept, kReplaced},
        {0, "back", kTaken, kReplaced},
        {1, "and again", kTaken, kReplaced},
        {2, "more than twice as large", kKept, kReplaced},  // the larger of the two released kept
        {3, "a small block", kKept, kReplaced},
        {0, "less than half the spare", kKept, kFound},
        {4, "a large block", kTaken, kReplaced},
        {4, "again, with a spare too small", kKept, kReplaced},
        {4, "and the block taken again", kTaken, kReplaced},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const void* spare = PlatformTestSpareBlock();
        ASSERT_EQ(Load(file, step.language), 1);
        EXPECT_EQ(RowsOf(c), rows(step.language));
        EXPECT_EQ(blockOf() == spare, step.spare == kTaken);
        EXPECT_EQ(PlatformTestSpareBlock(), step.after == kReplaced ? previous : spare);
        previous = blockOf();
    }
}
#endif

TEST_F(Loader, HostileLayoutsAreRefusedWithinTheImage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t language;
    };
    const Case cases[] = {
        {"blockOffset at the end", With32(kSample, 8, 62), 0},
        {"block header cut by the end", With32(kSample, 8, 57), 0},
        {"blockOffset 0xFFFFFFFF", With32(kSample, 8, 0xFFFFFFFF), 0},
        {"blockOffset 0xFFFFFFFC", With32(kSample, 8, 0xFFFFFFFC), 0},
        {"entryCount 0xFFFFFFFF", With32(kSample, 18, 0xFFFFFFFF), 0},
        {"entryCount 0x80000000", With32(kSample, 18, 0x80000000), 0},
        {"entryCount 0x2AAAAAAB", With32(kSample, 18, 0x2AAAAAAB), 0},
        {"entryCount one more than six-byte entries fit", With32(kSample, 46, 3), 1},
        {"entryCount runs past the last entry", With32(kSample, 46, 2), 1},
        {"unitCount past the end by one unit", With16(kSample, 54, 4), 1},
        {"unitCount 0xFFFF", With16(kSample, 54, 0xFFFF), 1},
        {"unitCount of block 0 past the end", With16(kSample, 36, 0x8000), 0},
        {"table entry of maxLanguage past the end", mlg::Build({{0, {{1, 0, u"a"}}}}, 4).bytes, 4},
        {"table entry of index 65535 past the end", mlg::Build({{0, {{1, 0, u"a"}}}}, 0xFFFF).bytes, 0xFFFF},
    };
    const WString good = Put("good.mlg", kSample);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(Load(good, 0), 1);
        Name(Put(std::string(k.name) + ".mlg", k.bytes));
        c->activeLanguage = k.language;
        const long blocks = PlatformTestBlocksAllocated();
        // The block's bytes and the index are the only allocations.
        PlatformTestFailAllocation(3);
        EXPECT_EQ(LoadStringTable(c), 0);
        EXPECT_TRUE(PlatformTestFailurePending()) << "an index was allocated";
        PlatformTestFailAllocation(0);
        EXPECT_EQ(c->reloadPending, 1);
        EXPECT_EQ(c->strings, nullptr);
        EXPECT_EQ(IdsIn(c), 0u);
        EXPECT_EQ(PlatformTestBlocksAllocated(), blocks - 2);
    }
}

// 1 when the system's ANSI code page holds every character of text.
bool SystemCodePageHolds(const WString& text) {
    char ansi[4096];
    int written = PlatformConvertToCodePage(kSystemCodePage, text.c_str(), ansi, sizeof ansi);
    return written > 0 && std::string(ansi).find('?') == std::string::npos;
}

// Without UTF-16 file names the loader opens the name converted to the
// system's ANSI code page, which must hold it.
TEST_F(Loader, AnsiNamesOpenWhatTheSystemCodePageHolds) {
    const char* const names[] = {"plain.mlg", "caf\xC3\xA9.mlg", "\xE4\xB8\xAD.mlg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const WString file = Put(name, kSample);
        c->isUnicodePlatform = 1;
        EXPECT_EQ(Load(file, 1), 1);
        c->isUnicodePlatform = 0;
        const int opens = SystemCodePageHolds(file) ? 1 : 0;
        EXPECT_EQ(Load(file, 0), opens);
        EXPECT_EQ(RowsOf(c), opens ? kBlock0 : kBlock1);
    }
    // é is in the system code page natively (UTF-8) and under Wine (1252).
    EXPECT_TRUE(SystemCodePageHolds(W("caf\xC3\xA9")));
}

TEST_F(Loader, AnsiNamesMustFitWholeWithTheirTerminator) {
    const WString separator = Wide(fs::path("/").make_preferred());
    const WString base = Wide(dir.path()) + separator;
    ASSERT_TRUE(SystemCodePageHolds(base));  // an ASCII directory: one byte per unit
    // file, reached through "./" components so that the name has units units.
    auto nameOf = [&](const std::string& file, size_t units) {
        WString padded = base;
        while (padded.size() + file.size() + 1 < units) padded += W(".") + separator;
        if (padded.size() + file.size() < units) padded += separator;
        return padded + W(file);
    };
    // A name cut to 2047 bytes would open a.mlg instead of a.mlg2.
    Put("a.mlg", kSample);
    Put("a.mlg2", SampleImage().bytes);
    struct Case {
        const char* file;
        size_t units;
        int opens;
    };
    const Case cases[] = {{"a.mlg", 2047, 1}, {"a.mlg2", 2048, 0}, {"a.mlg2", 2600, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.units);
        const WString name = nameOf(k.file, k.units);
        ASSERT_EQ(name.size(), k.units);
        c->isUnicodePlatform = 1;
        ASSERT_EQ(Load(name, 1), 1) << "the long name does not reach the file";
        c->isUnicodePlatform = 0;
        EXPECT_EQ(Load(name, 0), k.opens);
        EXPECT_EQ(RowsOf(c), k.opens ? kBlock0 : kBlock1);
    }
}

}  // namespace
