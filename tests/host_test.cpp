// Loads the shipped library as an application does and calls through it.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "ZLTlang_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Opens the shipped library at run time and resolves its exports, so that what is tested is the
// built binary's export table and calling convention. A small RAII wrapper hides the two
// platforms' loaders. The fixture finds the library's path, and each test then loads its own copy
// of the handle. The tests check lookup by name, on Windows also by ordinal, and finally a whole
// session: initialize, set a text file, read texts, uninitialize.
typedef uint32_t(ZLTAPI* InitializeFn)(void);
typedef void(ZLTAPI* UnInitializeFn)(uint32_t);
typedef int(ZLTAPI* SetMLGFileFn)(uint32_t, const ZLTchar*);
typedef int(ZLTAPI* GetStringWFn)(uint32_t, uint32_t, ZLTchar*, int);
typedef int(ZLTAPI* GetActiveFn)(uint32_t, uint32_t*);

struct Library {
#ifdef _WIN32
    HMODULE handle = nullptr;
    explicit Library(const std::string& path) { handle = LoadLibraryA(path.c_str()); }
    ~Library() {
        if (handle) FreeLibrary(handle);
    }
    void* Find(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(handle, name)); }
    // MAKEINTRESOURCEA puts the number where a name pointer would go, which GetProcAddress takes
    // as a request by ordinal.
    void* Find(int ordinal) const { return reinterpret_cast<void*>(GetProcAddress(handle, MAKEINTRESOURCEA(ordinal))); }
#else
    void* handle = nullptr;
    // RTLD_NOW resolves every function reference here, so a missing dependency gives a null handle
    // instead of failing at a later call. RTLD_LOCAL keeps the symbols reachable through this
    // handle only.
    explicit Library(const std::string& path) { handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
    ~Library() {
        if (handle) dlclose(handle);
    }
    void* Find(const char* name) const { return dlsym(handle, name); }
#endif
};

// The nine of the first version, by ordinal.
const char* const kExports[] = {"GetActiveLanguage",   "GetLanguageStringA", "GetLanguageStringW",
                                "InitializeZLTlagTls", "SetActiveLanguage",  "SetInitZLTlagIniFile",
                                "SetMLGFile",          "ShowZLTlagIniFile",  "UnInitializeZLTlagTls"};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedSettings();
        path = ShippedLibraryPath();
        // A fatal failure in SetUp keeps the test body from running, so the tests use path
        // unchecked.
        ASSERT_FALSE(path.empty()) << "ZLT_TEST_LIBRARY is not set";
    }
    std::string path;
};

TEST_F(HostTest, EveryExportIsFoundByName) {
    Library library(path);
    ASSERT_NE(library.handle, nullptr) << path;
    for (const char* name : kExports) EXPECT_NE(library.Find(name), nullptr) << name;
// Expanded once per entry of the export list; #name turns the entry into the string to look up.
#define ZLT_EXPORT_FOUND(ordinal, name, bytes) EXPECT_NE(library.Find(#name), nullptr) << #name;
    ZLTLANG_EXPORTS(ZLT_EXPORT_FOUND)
#undef ZLT_EXPORT_FOUND
    // Nothing internal is reachable.
    EXPECT_EQ(library.Find("LoadStringTable"), nullptr);
    EXPECT_EQ(library.Find("ClearLanguageContext"), nullptr);
}

#ifdef _WIN32
// The nine never move: ordinals 1 to 9 in the alphabetical order of their
// names; every later export stands at its ordinal of the export list.
TEST_F(HostTest, ExportsStandAtTheirOrdinals) {
    Library library(path);
    ASSERT_NE(library.handle, nullptr) << path;
    for (int ordinal = 1; ordinal <= 9; ++ordinal) {
        SCOPED_TRACE(kExports[ordinal - 1]);
        // Ordinals count from 1 and the array from 0: ordinal 4 must give the address of
        // kExports[3], InitializeZLTlagTls.
        EXPECT_EQ(library.Find(ordinal), library.Find(kExports[ordinal - 1]));
    }
    int last = 0;
// Two failed lookups would compare equal as null, hence the second check. After the expansion,
// last holds the ordinal of the list's final entry, and the one after it must be free.
#define ZLT_EXPORT_AT(ordinal, name, bytes)                         \
    EXPECT_EQ(library.Find(ordinal), library.Find(#name)) << #name; \
    EXPECT_NE(library.Find(#name), nullptr) << #name;               \
    last = ordinal;
    ZLTLANG_EXPORTS(ZLT_EXPORT_AT)
#undef ZLT_EXPORT_AT
    EXPECT_EQ(library.Find(last + 1), nullptr);
}
#endif

TEST_F(HostTest, TextsArriveThroughTheLoadedLibrary) {
    TempDir dir;
    std::string file = dir.File("host.mlg");
    // Id 7 is stored before id 3, so the lookups below must not depend on ascending order in the
    // file.
    WriteBytes(file, mlg::Build({{0, {{7, 0, u"Hello"}, {3, 0, u"Bye"}}}}).bytes);
    Library library(path);
    ASSERT_NE(library.handle, nullptr) << path;
    // The casts are unchecked: each typedef must match its export's signature, and the pointers
    // are valid only while library lives.
    auto initialize = reinterpret_cast<InitializeFn>(library.Find("InitializeZLTlagTls"));
    auto uninitialize = reinterpret_cast<UnInitializeFn>(library.Find("UnInitializeZLTlagTls"));
    auto setFile = reinterpret_cast<SetMLGFileFn>(library.Find("SetMLGFile"));
    auto getW = reinterpret_cast<GetStringWFn>(library.Find("GetLanguageStringW"));
    auto getActive = reinterpret_cast<GetActiveFn>(library.Find("GetActiveLanguage"));
    ASSERT_TRUE(initialize && uninitialize && setFile && getW && getActive);

    uint32_t index = initialize();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    // Without a settings file the catalogue is empty, yet block 0 is read.
    uint32_t id = 0xABCD;
    // The call succeeds with no active language and leaves id alone, which the preset value
    // reveals.
    EXPECT_EQ(getActive(index, &id), 1);
    EXPECT_EQ(id, 0xABCDu);
    ASSERT_EQ(setFile(index, W(file).c_str()), 1);
    ZLTchar text[16];
    // The capacity leaves out the terminator: 15 units of text plus one fill the 16.
    ASSERT_EQ(getW(index, 7, text, 15), 1);
    EXPECT_EQ(WString(text), W("Hello"));
    ASSERT_EQ(getW(index, 3, text, 15), 1);
    EXPECT_EQ(WString(text), W("Bye"));
    EXPECT_EQ(getW(index, 4, text, 15), 0);
    uninitialize(index);
    // The library is still loaded here, so the call itself is valid; the released index must yield
    // no text.
    EXPECT_EQ(getW(index, 7, text, 15), 0);
}

}  // namespace
