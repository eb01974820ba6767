// Where the settings file is: beside the library's own file unless an override
// is in force; the override's size limit; the shipped library end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings.h"
#include "shipped_library.h"
#include "test_support.h"

namespace {

// Checks where the library looks for its settings file and what happens when that place cannot be
// used. The first tests call the library's code inside the test program and set up the shared
// settings block directly; the later ones load copies of the shipped library from temporary
// directories and use only its exports. In both, a path is put in place, a context is created or
// reloaded, and its languages or active ID tell which file was read. The build directory comes
// from the environment and is empty when the variable is not set, which the test that relies on it
// first rejects.
std::string BinaryDir() {
    const char* dir = std::getenv("ZLT_TEST_BINARY_DIR");
    return dir ? dir : "";
}

std::string Resolved() {
    char out[kPathCapacity];
    // With no zero byte in the buffer beforehand, a missing terminator shows up as a result full
    // of "q", and strnlen keeps the read inside the buffer.
    std::memset(out, 'q', sizeof out);
    ResolveSettingsPath(out);
    return std::string(out, strnlen(out, sizeof out));
}

// The two-language settings, English the default.
std::string TwoLanguages() {
    return SettingsText({{"English", "0x0409", "1252"}, {"Deutsch // German", "0x0407", "1252"}}, "0");
}

// The shared settings outlive a single test, so they are reset on both sides: an override left in
// force would redirect the next test's lookups.
class LocationTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedSettings(); }
    void TearDown() override {
        // Withdraws an allocation failure that was armed but not used up, so that it cannot strike
        // later code.
        PlatformTestFailAllocation(0);
        ResetSharedSettings();
    }
};

// "ZLTlang.ini" beside the test program, removed again however the test ends.
struct SettingsBesideProgram {
    SettingsBesideProgram() : file(BinaryDir() + "/tests/ZLTlang.ini") { WriteText(file, TwoLanguages()); }
    ~SettingsBesideProgram() { std::remove(file.c_str()); }
    std::string file;
};

TEST_F(LocationTest, WithoutOverrideTheFileBesideTheModuleIsUsed) {
    ASSERT_FALSE(BinaryDir().empty()) << "ZLT_TEST_BINARY_DIR is not set";
    SettingsBesideProgram beside;
    std::string expected = NativePath(beside.file);
    // Only the name is kept: the file is never written, so a context that followed this path would
    // have no languages.
    std::string other = NativePath(TempDir().File("other.ini"));

    // Only 1 puts the override in force.
    for (int32_t flag : {0, 2, -1, 0x100}) {
        SCOPED_TRACE(flag);
        SharedSettings* shared = PlatformSharedSettings();
        // 2, -1 and 0x100 are all nonzero, so a plain truth test of the flag would wrongly follow
        // the stored path.
        shared->overrideSet = flag;
        std::memcpy(shared->overridePath, other.c_str(), other.size() + 1);
        EXPECT_EQ(Resolved(), expected);
        uint32_t index = InitializeZLTlagTls();
        ASSERT_NE(index, ZLTLANG_NO_INDEX);
        EXPECT_EQ(LanguagesOf(index).size(), 2u);
        EXPECT_EQ(ContextOf(index)->catalogueLoaded, 1);  // no export shows it
        EXPECT_EQ(SetActiveLanguage(index, 0x0407), 1);
        EXPECT_NE(ReadText(beside.file).find("DefaultLanguage=1"), std::string::npos);
        // The file stays for the next round, so English is made the default again; otherwise the
        // search for "DefaultLanguage=1" would succeed without a new write.
        EXPECT_EQ(SetActiveLanguage(index, 0x0409), 1);
        UnInitializeZLTlagTls(index);
    }

    // With the flag at 1 the stored path is used as it stands, file or not.
    PlatformSharedSettings()->overrideSet = 1;
    EXPECT_EQ(Resolved(), other);
    uint32_t index = InitializeZLTlagTls();
    // A settings file that does not exist leaves the context without languages.
    EXPECT_EQ(LanguagesOf(index).size(), 0u);
    UnInitializeZLTlagTls(index);
}

TEST_F(LocationTest, ModulePathWithAnotherName) {
    char out[kPathCapacity];
    // Here the module is the test program itself, so the given name replaces the program's name in
    // its directory.
    ASSERT_EQ(BuildModulePath(out, "other.txt"), 1);
    EXPECT_EQ(std::string(out), NativePath(BinaryDir() + "/tests/other.txt"));
}

TEST_F(LocationTest, NoTemporaryBlockForTheModulePath) {
    char out[kPathCapacity] = "kept";
    // Makes the next allocation fail, which is the temporary block; the output must then stay as
    // it was.
    PlatformTestFailAllocation(1);
    EXPECT_EQ(BuildModulePath(out, "ZLTlang.ini"), 0);
    EXPECT_STREQ(out, "kept");
    // The first failure has been used up, so it is armed again for the call inside Resolved.
    PlatformTestFailAllocation(1);
    EXPECT_EQ(Resolved(), "") << "still a terminated text";
}

// file in dir, padded with "./" to at least `length` characters.
std::string PathOfLength(const TempDir& dir, const std::string& file, size_t length) {
    std::string start = NativePath(dir.path().string()) + kSeparator;
    // Each "./" adds two characters and still names the same file, so only lengths of one parity
    // can be hit. If start and file make 30 characters, a wish for 33 gives 34.
    std::string path = start;
    while (path.size() + file.size() < length) path += std::string(".") + kSeparator;
    return path + file;
}

TEST_F(LocationTest, OverridePathsUpTo1484Characters) {
    TempDir dir;
    // Files whose padded names come out even and odd.
    for (const char* name : {"s.ini", "st.ini"}) WriteText(dir.File(name), TwoLanguages());
    auto Path = [&](size_t length) {
        std::string path = PathOfLength(dir, "s.ini", length);
        // The two names differ by one character, so when one misses an odd or even length the
        // other meets it.
        if (path.size() != length) path = PathOfLength(dir, "st.ini", length);
        EXPECT_EQ(path.size(), length);
        return path;
    };
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);

    std::string longest = Path(1484);
    ASSERT_EQ(SetInitZLTlagIniFile(index, longest.c_str()), 1);
    SharedSettings* shared = PlatformSharedSettings();
    EXPECT_EQ(shared->overrideSet, 1);
    EXPECT_EQ(std::string(shared->overridePath), longest);
    EXPECT_EQ(LanguagesOf(index).size(), 2u);

    // The whole array is copied, so a refused path that changed even a byte behind the terminator
    // would be noticed.
    std::vector<char> before(shared->overridePath, shared->overridePath + sizeof shared->overridePath);
    for (size_t length : {1485u, 1486u, 4000u}) {
        SCOPED_TRACE(length);
        std::string tooLong = Path(length);
        // A path that is too long is refused before anything changes: override and languages stay.
        // A path that fits but names no file fails too, yet empties the catalogue.
        EXPECT_EQ(SetInitZLTlagIniFile(index, tooLong.c_str()), 0);
        EXPECT_EQ(shared->overrideSet, 1);
        EXPECT_EQ(std::vector<char>(shared->overridePath, shared->overridePath + sizeof shared->overridePath), before);
        EXPECT_EQ(LanguagesOf(index).size(), 2u);
        EXPECT_EQ(ContextOf(index)->catalogueLoaded, 1);  // no export shows it
    }
    UnInitializeZLTlagTls(index);
}

// A relative override names one file for every process: it is stored as
// the full path it had in the setter's working directory, and a context
// created after the working directory changed (as another process's would
// be) loads that file. Only Windows keeps a bare name as given, since its
// profile functions take one in the Windows directory for every process.
TEST_F(LocationTest, RelativeOverrideIsStoredAsTheFileItNamedForTheSetter) {
    TempDir first;
    TempDir second;
    const std::string sub = std::string("sub") + kSeparator + "s.ini";
    struct Case {
        std::string name;
        bool keptAsGiven;
    };
    std::vector<Case> cases = {{sub, false}, {std::string(".") + kSeparator + "s.ini", false}};
#ifdef _WIN32
    cases.push_back({"zlt-bare-name-test.ini", true});
#else
    cases.push_back({"s.ini", false});
#endif
    for (const TempDir* dir : {&first, &second}) fs::create_directory(dir->path() / "sub");
    WriteText(first.File("s.ini"), TwoLanguages());
    WriteText((first.path() / "sub" / "s.ini").string(), TwoLanguages());
    const std::string three = SettingsText({{"A", "1", "1252"}, {"B", "2", "1252"}, {"C", "3", "1252"}});
    WriteText(second.File("s.ini"), three);
    WriteText((second.path() / "sub" / "s.ini").string(), three);
    const fs::path start = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(first.path());
        uint32_t index = InitializeZLTlagTls();
        ASSERT_NE(index, ZLTLANG_NO_INDEX);
        const int loaded = SetInitZLTlagIniFile(index, c.name.c_str());
        const std::string stored = PlatformSharedSettings()->overridePath;
        UnInitializeZLTlagTls(index);
        if (c.keptAsGiven) {
            EXPECT_EQ(stored, c.name);
            continue;
        }
        ASSERT_EQ(loaded, 1);
        EXPECT_TRUE(fs::path(stored).is_absolute()) << stored;
        EXPECT_EQ(stored.compare(0, NativePath(first.path().string()).size(), NativePath(first.path().string())), 0)
            << stored;
        EXPECT_TRUE(fs::equivalent(fs::path(stored), first.path() / c.name)) << stored;
        fs::current_path(second.path());
        index = InitializeZLTlagTls();
        EXPECT_EQ(LanguagesOf(index).size(), 2u) << "the override led to another file";
        UnInitializeZLTlagTls(index);
        ResetSharedSettings();
    }
    fs::current_path(start);
}

// The shipped library in a directory of its own, with its settings beside it.
class ShippedLocationTest : public LocationTest {
protected:
    void SetUp() override {
        LocationTest::SetUp();
        library = ShippedLibraryPath();
        ASSERT_FALSE(library.empty()) << "ZLT_TEST_LIBRARY is not set";
        mlgFile = NativePath(dir.File("texts.mlg"));
        // Block 0 has the English texts and block 1 the German ones, in the order of TwoLanguages,
        // because the active language's index selects the block.
        WriteBytes(dir.File("texts.mlg"),
                   mlg::Build({{0, {{1, 0, u"Size"}, {2, 0, u"Close"}}}, {1, {{1, 0, u"Größe"}, {2, 0, u"Schließen"}}}})
                       .bytes);
    }

    TempDir dir;
    std::string library;
    std::string mlgFile;
};

TEST_F(ShippedLocationTest, SettingsBesideTheLibraryEndToEnd) {
    std::string home = NativePath(dir.path().string()) + kSeparator;
    // The library searches beside its own file, so a copy in the temporary directory makes that
    // directory the place to look, with no override needed.
    ASSERT_TRUE(CopyTo(library, home + Leaf(library)));
    WriteText(dir.File("ZLTlang.ini"), TwoLanguages());

    ShippedLibrary zlt(home + Leaf(library));
    ASSERT_TRUE(zlt.Complete()) << home + Leaf(library);
    uint32_t index = zlt.InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    uint32_t id = 0;
    EXPECT_EQ(zlt.GetActiveLanguage(index, &id), 1);
    EXPECT_EQ(id, 0x0409u);

    ASSERT_EQ(zlt.SetMLGFile(index, W(mlgFile).c_str()), 1);
    ZLTchar wide[16];
    char ansi[16];
    // The wide limit leaves out the terminator, so 15 fits a buffer of 16 units; the narrow size
    // below includes it and can be the full sizeof.
    ASSERT_EQ(zlt.GetLanguageStringW(index, 1, wide, 15), 1);
    EXPECT_EQ(Utf8(WString(wide)), "Size");
    ASSERT_EQ(zlt.GetLanguageStringA(index, 2, ansi, sizeof ansi), 1);
    EXPECT_STREQ(ansi, "Close");

    ASSERT_EQ(zlt.SetActiveLanguage(index, 0x0407), 1);
    EXPECT_NE(ReadText(dir.File("ZLTlang.ini")).find("DefaultLanguage=1"), std::string::npos);
    // The switch left a reload pending, and this lookup carries it out, reading block 1 without
    // the file being named again.
    ASSERT_EQ(zlt.GetLanguageStringW(index, 1, wide, 15), 1);
    EXPECT_EQ(Utf8(WString(wide)), "Größe");
    ASSERT_EQ(zlt.GetLanguageStringA(index, 1, ansi, sizeof ansi), 1);
    // The literal is split because a hex escape takes every hex digit that follows, so the "e"
    // would become part of "\xDF".
    EXPECT_STREQ(ansi,
                 "Gr\xF6\xDF"
                 "e")
        << "code page 1252";

    // Created while the first context is still open, so it must take its language from the
    // rewritten file.
    uint32_t later = zlt.InitializeZLTlagTls();
    ASSERT_NE(later, ZLTLANG_NO_INDEX);
    id = 0;
    EXPECT_EQ(zlt.GetActiveLanguage(later, &id), 1);
    EXPECT_EQ(id, 0x0407u) << "a new context starts in the new default";
    zlt.UnInitializeZLTlagTls(later);
    zlt.UnInitializeZLTlagTls(index);
}

// A library whose directory and "/ZLTlang.ini" need more than the 2048 bytes of
// the path buffer resolves to an empty path: nothing is read, nothing written,
// and no shortened name (here "ZLTlang.in") is used instead.
TEST_F(ShippedLocationTest, ModulePathTooLongForThePathBuffer) {
    struct Row {
        // Counted without the trailing separator.
        size_t directoryLength;
        bool read;
    };
#ifdef _WIN32
    const bool readable = false;  // the profile functions take no path past MAX_PATH
#else
    const bool readable = true;
#endif
    // 2035 characters, a separator and the 11 of "ZLTlang.ini" make 2047, and the terminator fills
    // the 2048 bytes exactly. From 2036 on, one byte is missing.
    for (Row row : {Row{2035, readable}, Row{2036, false}}) {
        SCOPED_TRACE(row.directoryLength);
        TempDir top;
        std::vector<std::string> levels = {NativePath(top.path().string())};
        // File systems commonly limit a single name to 255 characters, so the depth comes from
        // levels of 200, each adding 201 with its separator. From a 30-character start, nine
        // levels reach 1839, and the last name takes the remaining 195 to arrive at 2035.
        while (levels.back().size() + 201 < row.directoryLength)
            levels.push_back(levels.back() + kSeparator + std::string(200, 'd'));
        levels.push_back(levels.back() + kSeparator + std::string(row.directoryLength - levels.back().size() - 1, 'e'));
        // Level 0 is the TempDir's own directory and exists already; the others are made parents
        // first.
        for (size_t k = 1; k < levels.size(); ++k) ASSERT_TRUE(MakeDirectory(levels[k])) << k;
        std::string deep = levels.back() + kSeparator;
        ASSERT_EQ(deep.size() + std::strlen("ZLTlang.ini"), row.directoryLength + 12);
        ASSERT_TRUE(CopyTo(library, deep + Leaf(library)));
        WriteTo(deep + "ZLTlang.ini", TwoLanguages());
        // A valid decoy under the name that a path cut by one character would give; its text must
        // be unchanged at the end.
        WriteTo(deep + "ZLTlang.in", TwoLanguages());

        {
            // The inner scope ends this object before the files are removed below, since Windows
            // does not delete a library that is still loaded.
            ShippedLibrary zlt(deep + Leaf(library));
            ASSERT_TRUE(zlt.Complete());
            uint32_t index = zlt.InitializeZLTlagTls();
            ASSERT_NE(index, ZLTLANG_NO_INDEX);
            uint32_t id = 0xDEAD;
            EXPECT_EQ(zlt.GetActiveLanguage(index, &id), 1);
            // The call succeeds either way; with no settings read there is no active ID to store,
            // so the marker stays.
            EXPECT_EQ(id, row.read ? 0x0409u : 0xDEADu);
            EXPECT_EQ(zlt.SetActiveLanguage(index, 0x0407), row.read ? 1 : 0);
            zlt.UnInitializeZLTlagTls(index);
        }
        EXPECT_EQ(ReadFrom(deep + "ZLTlang.ini").find("DefaultLanguage=1") != std::string::npos, row.read);
        EXPECT_EQ(ReadFrom(deep + "ZLTlang.in"), TwoLanguages());

        for (const char* name : {"ZLTlang.ini", "ZLTlang.in"}) RemoveFile(deep + name);
        RemoveFile(deep + Leaf(library));
        // Deepest first, since a directory must be empty to be removed. Level 0 is left to
        // TempDir.
        for (size_t k = levels.size() - 1; k > 0; --k) RemoveDir(levels[k]);
    }
}

}  // namespace

namespace {

// Two copies of the library in two directories keep their overrides apart, as
// two copies of the DLL keep their shared sections apart.
TEST_F(ShippedLocationTest, CopiesOfTheLibraryDoNotShareTheOverride) {
    std::string first = NativePath(dir.path().string()) + kSeparator + "one";
    std::string second = NativePath(dir.path().string()) + kSeparator + "two";
    fs::create_directory(dir.path() / "one");
    fs::create_directory(dir.path() / "two");
    ASSERT_TRUE(CopyTo(library, first + kSeparator + Leaf(library)));
    ASSERT_TRUE(CopyTo(library, second + kSeparator + Leaf(library)));
    // Lies outside both library directories, so neither copy can find it without an override.
    WriteText(dir.File("override.ini"), TwoLanguages());

    // Both copies are loaded at the same time, so state shared between them would show.
    ShippedLibrary one(first + kSeparator + Leaf(library));
    ShippedLibrary two(second + kSeparator + Leaf(library));
    ASSERT_TRUE(one.Complete());
    ASSERT_TRUE(two.Complete());
    uint32_t a = one.InitializeZLTlagTls();
    ASSERT_EQ(one.SetInitZLTlagIniFile(a, NativePath(dir.File("override.ini")).c_str()), 1);
    // The second copy still looks beside itself, where there is no settings file.
    uint32_t b = two.InitializeZLTlagTls();
    uint32_t id = 0xABCD;
    // Success with the marker still in place means that this copy has no languages, so the first
    // copy's override did not reach it.
    EXPECT_EQ(two.GetActiveLanguage(b, &id), 1);
    EXPECT_EQ(id, 0xABCDu);
    two.UnInitializeZLTlagTls(b);
    one.UnInitializeZLTlagTls(a);
}

}  // namespace
