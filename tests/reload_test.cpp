// A host that loads the shipped library, uses it and unloads it again, over
// and over: every round gives back what it took (descriptors, handles,
// mappings and heap), however many code pages and settings accesses it used.
#include <gtest/gtest.h>

#include <string>

#include "shipped_library.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <malloc.h>

#include <fstream>
#endif

namespace {

struct Resources {
    long handles = 0;   // descriptors, or the next free handle value (Windows)
    long mappings = 0;  // regions mapped from the library's files and shared memory (Linux)
    long long heap = 0;  // bytes of the C heap in use (Linux), of committed private memory (Windows)
};

Resources Measure() {
    Resources r;
#ifdef _WIN32
    // Handles are handed out lowest free first, so a leak shows in the value of
    // the next one (Wine's GetProcessHandleCount always answers 0).
    HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    r.handles = static_cast<long>(reinterpret_cast<uintptr_t>(probe));
    CloseHandle(probe);
    // The heaps' blocks, the large ones the system maps for them included.
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) r.heap += static_cast<long long>(region.RegionSize);
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
#else
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) ++r.handles;
        closedir(fds);
    }
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) r.mappings += line.find("ZLTlang") != std::string::npos;
    struct mallinfo2 info = mallinfo2();
    r.heap = static_cast<long>(info.uordblks + info.hblkhd);
#endif
    return r;
}

class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        std::string shipped = ShippedLibraryPath();
        ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
        std::string leaf = shipped.substr(shipped.find_last_of("/\\") + 1);
        library = NativePath(dir.File(leaf));
        fs::copy_file(fs::u8path(Unix(shipped)), dir.path() / leaf);
        // Beside the copy, so no override is needed; languages in three code pages.
        WriteText(dir.File("ZLTlang.ini"),
                  SettingsText({{"English", "1", "1252"}, {"Russian", "2", "1251"}, {"Japanese", "3", "932"}}));
        mlgFile = W(NativePath(dir.File("texts.mlg")));
        // English, loaded last in a round, is large enough for the Windows
        // heaps to keep its block when the round's context releases it.
        mlg::Block english{0, {{1, 0, u"Gr\u00F6\u00DFe"}}};
        for (uint16_t id = 2; id < 6; ++id) english.entries.push_back({id, 0, std::u16string(50000, u'x')});
        WriteBytes(dir.File("texts.mlg"),
                   mlg::Build({english, {1, {{1, 0, u"\u0420\u0430\u0437\u043C\u0435\u0440"}}},
                               {2, {{1, 0, u"\u5927\u304D\u3055"}}}})
                       .bytes);
    }
    void TearDown() override { ResetSharedSettings(); }

    // The Unix form of a path that NativePath made (Z:\... under Wine).
    static std::string Unix(std::string path) {
#ifdef _WIN32
        if (path.size() > 2 && path[1] == ':') path = path.substr(2);
        for (char& c : path)
            if (c == '\\') c = '/';
#endif
        return path;
    }

    // One host's whole use of the library: every export that touches the
    // settings file, the MLG file and each code page. false when a text is missing.
    bool Round() {
        ShippedLibrary zlt(library);
        if (!zlt.Complete()) return false;
        uint32_t index = zlt.InitializeZLTlagTls();
        if (index == ZLTLANG_NO_INDEX) return false;
        bool ok = zlt.SetMLGFile(index, mlgFile.c_str()) == 1;
        for (uint32_t id : {2u, 3u, 1u}) {
            char text[32] = {};
            ok = ok && zlt.SetActiveLanguage(index, id) == 1 &&
                 zlt.GetLanguageStringA(index, 1, text, sizeof text) == 1 && text[0];
        }
        zlt.UnInitializeZLTlagTls(index);
        return ok;
    }

    TempDir dir;
    std::string library;
    WString mlgFile;
};

TEST_F(ReloadTest, EveryRoundGivesBackWhatItTook) {
    // The first rounds may set up what lasts as long as the process (the C
    // library's own state, converters).
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(Round()) << library;
    Resources before = Measure();
    const int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) ASSERT_TRUE(Round()) << round;
    Resources after = Measure();
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_EQ(after.mappings, before.mappings);
    // Far less than one code page table (128 KiB) or English block (400 KB)
    // per round; the Windows figure includes the heaps' own growth.
#ifdef _WIN32
    EXPECT_LT(after.heap - before.heap, 4 * 1024 * 1024);
#else
    EXPECT_LT(after.heap - before.heap, 64 * 1024);
#endif
    // No process has the copy loaded any more: its shared block is gone too.
    char block[128];
    if (PlatformTestSharedBlockName(Unix(library).c_str(), block, sizeof block)) {
        EXPECT_FALSE(fs::exists(block)) << block;
    }
}

}  // namespace
