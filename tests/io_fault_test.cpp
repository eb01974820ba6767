// File operations that fail, one at a time at every point, as the allocation
// sweeps fail allocations: the MLG loader and (on Linux) the settings writer
// give their documented outcome, lose nothing and leave nothing half written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mlg_fixture.h"
#include "test_support.h"

namespace {

struct Fault {
    int kind;
    const char* name;
};
const Fault kFaults[] = {
    {kTestIoError, "error"}, {kTestIoNoSpace, "no space"}, {kTestIoShort, "short"}, {kTestIoInterrupt, "interrupted"}};

// Each fault at the first, second, ... operation of call, until one runs with
// the fault still pending; check(n, fault) judges each run. Returns how many
// runs met their fault.
template <class Call, class Check>
long Sweep(const Fault& fault, Call call, Check check) {
    long met = 0;
    for (long n = 1; n < 10000; ++n) {
        PlatformTestFailIo(n, fault.kind);
        int result = call();
        bool pending = PlatformTestIoFailurePending();
        PlatformTestFailIo(0, 0);
        if (pending) return met;
        ++met;
        check(n, result);
        if (::testing::Test::HasFatalFailure()) return met;
    }
    ADD_FAILURE() << "the operation never ran out of operations to fail";
    return met;
}

// A table larger than the loader's first read of the file's head, so that
// the block takes reads of its own. Language 1's offset points into its
// middle, where the loader expects it to end: the rest is read on in reads
// of at most a read step.
const uint32_t kExpectedEnd = 64 * 1024;
mlg::Image LargeImage() {
    mlg::Block block{0, {}};
    for (uint16_t id = 0; id < 3000; ++id)
        block.entries.push_back({id, 0, std::u16string(20, static_cast<char16_t>(u'a' + id % 26))});
    mlg::Image image = mlg::Build({block, {1, {}}});
    mlg::PutU32(image.bytes, 12, kExpectedEnd);
    return image;
}

class MlgFaults : public MlgFixture {};

// A fault while the next file is read leaves the table that was loaded, and
// the next load without a fault reads the new file whole.
TEST_F(MlgFaults, EveryFileOperationOfALoad) {
    const WString first = Put("first.mlg", SampleImage().bytes);
    const WString second = Put("second.mlg", LargeImage().bytes);
    ASSERT_EQ(Load(second, 0), 1);
    const std::vector<Row> secondRows = RowsOf(c);
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        ASSERT_EQ(Load(first, 0), 1);
        const std::vector<Row> firstRows = RowsOf(c);
        const long blocks = PlatformTestBlocksAllocated();
        long met = Sweep(
            fault,
            [&] {
                EXPECT_EQ(Name(second), 1);
                // The loader is driven directly: its inputs and leftovers are the record's.
                c->reloadPending = 1;
                return LoadStringTable(c);
            },
            [&](long n, int loaded) {
                SCOPED_TRACE("operation " + std::to_string(n));
                if (loaded) {
                    // A short or interrupted seek or open goes ahead, and a
                    // file without a stamp is read all the same, unshared.
                    EXPECT_EQ(RowsOf(c), secondRows);
                } else {
                    EXPECT_EQ(RowsOf(c), firstRows);
                    EXPECT_EQ(c->reloadPending, 1);
                    EXPECT_EQ(PlatformTestBlocksAllocated(), blocks);
                }
                ASSERT_EQ(Load(first, 0), 1);
            });
        // The open with the size, the file's stamp, the file's head, the
        // block up to where it was expected to end, and the rest, 74 KB, in
        // reads of at most a read step.
        const long step = static_cast<long>(PlatformFileReadStep());
        const long rest = static_cast<long>(LargeImage().bytes.size() - kExpectedEnd);
        EXPECT_EQ(met, 4 + (rest + step - 1) / step);
        EXPECT_EQ(Load(second, 0), 1);
        EXPECT_EQ(RowsOf(c), secondRows);
    }
}

}  // namespace

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The names in directory other than . and ..
std::vector<std::string> Listing(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

struct WriterCase {
    const char* name;
    bool inPlace;  // the directory is read-only, so the file is rewritten in place
    std::string value;
};

class WriterFaults : public ::testing::TestWithParam<WriterCase> {};

// Each fault at every operation of a write: the write reports 1 with the new
// contents in the file or 0 with the old ones, never anything between; no
// temporary file stays. A short or interrupted read or write is retried, so
// the write still succeeds.
TEST_P(WriterFaults, EveryFileOperationOfAWrite) {
    const WriterCase& w = GetParam();
    TempDir dir;
    const std::string file = dir.File("ZLTlang.ini");
    const std::string original = SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}});
    WriteText(file, original);
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", w.value.c_str(), file.c_str()), 1);
    const std::string edited = ReadText(file);
    ASSERT_NE(edited, original);
    if (w.inPlace) {
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        WriteText(file, original);
        long met = Sweep(
            fault, [&] { return PlatformProfileWrite("main", "DefaultLanguage", w.value.c_str(), file.c_str()); },
            [&](long n, int written) {
                SCOPED_TRACE("operation " + std::to_string(n));
                std::string now = ReadText(file);
                if (written && now != edited) {
                    // The journal of a file that reads as the new one, left
                    // when its last cut failed, goes with the next write.
                    EXPECT_EQ(now.compare(0, edited.size(), edited), 0);
                    EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", w.value.c_str(), file.c_str()), 1);
                    now = ReadText(file);
                }
                EXPECT_EQ(now, written ? edited : original);
                if (fault.kind == kTestIoShort || fault.kind == kTestIoInterrupt) {
                    EXPECT_EQ(written, 1);
                }
                EXPECT_EQ(Listing(dir.path().string()), std::vector<std::string>{"ZLTlang.ini"});
                WriteText(file, original);
            });
        // The read, then a write, a sync and the rename (and the directory's
        // sync), or in place a write and a sync (and a reservation or a
        // truncation when the size changes).
        EXPECT_GE(met, w.inPlace ? 3 : 5);
    }
    chmod(dir.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterFaults,
                         ::testing::Values(WriterCase{"Replacing", false, "1"}, WriterCase{"InPlace", true, "1"},
                                           WriterCase{"InPlaceShorter", true, ""},
                                           WriterCase{"InPlaceLonger", true, "1234567890"}),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

}  // namespace
#endif
