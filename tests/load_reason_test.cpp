// Why nothing loads: each reason GetLoadReason gives, from the settings file
// or the MLG file that produces it, with the key or the offset it names;
// the nine's results stay what they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_fixture.h"
#include "mlgfile.h"

namespace {

struct Reason {
    int32_t catalogue = -1;
    int32_t table = -1;
    uint32_t offset = 0xDEAD;
    std::string key;
};

Reason ReasonOf(uint32_t index) {
    Reason r;
    char key[64];
    EXPECT_EQ(GetLoadReason(index, &r.catalogue, &r.table, &r.offset, key, sizeof key), 1);
    r.key = key;
    return r;
}

const std::string kGood = SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}});

class LoadReason : public ContextFixture {
protected:
    // The MLG file of two languages, one text each, with its bytes changed by damage.
    std::string Mlg(void (*damage)(std::vector<uint8_t>&) = nullptr, size_t keep = 0) {
        std::vector<uint8_t> bytes =
            mlg::Build({{0, {{1, 0, u"Open"}}}, {1, {{1, 0, u"Öffnen"}}}}).bytes;
        if (damage) damage(bytes);
        if (keep) bytes.resize(keep);
        const std::string file = dir.File("texts" + std::to_string(++files) + ".mlg");
        WriteBytes(file, bytes);
        return file;
    }
    // Names file as the MLG file and looks id 1 up; the lookup's result.
    int LookUp(const std::string& file) {
        const WString name = W(NativePath(file));
        EXPECT_EQ(SetMLGFile(index, name.c_str()), 1);
        ZLTchar text[16];
        return GetLanguageStringW(index, 1, text, 15);
    }
    int files = 0;
};

TEST_F(LoadReason, SettingsFiles) {
    struct Case {
        const char* what;
        const char* text;  // null: no file at all
        int32_t reason;
        const char* key;
    };
    const std::string missingDefault = "[main]\nNumberLangs=1\n[Lang000]\nNAME=a\nID=1\nACP=1252\n";
    const std::string missingAcp = "[main]\nNumberLangs=2\nDefaultLanguage=0\n[Lang000]\nNAME=a\nID=1\nACP=1252\n"
                                   "[Lang001]\nNAME=b\nID=2\n";
    const std::string missingSection = "[main]\nNumberLangs=3\nDefaultLanguage=0\n[Lang000]\nNAME=a\nID=1\nACP=1252\n";
    const std::string nameError = "[main]\nNumberLangs=1\nDefaultLanguage=0\n[Lang000]\nNAME=ERROR\nID=1\nACP=1\n";
    const std::string noId = "[main]\nNumberLangs=1\nDefaultLanguage=0\n[Lang000]\nNAME=a\nACP=1\n";
    const Case cases[] = {
        {"a good file", kGood.c_str(), ZLTLANG_LOAD_OK, ""},
        {"no file", nullptr, ZLTLANG_LOAD_SETTINGS_NOT_FOUND, ""},
        {"not a settings file", "Hello, world.\n", ZLTLANG_LOAD_NOT_SETTINGS, ""},
        {"an empty file", "", ZLTLANG_LOAD_NOT_SETTINGS, ""},
        {"NumberLangs missing", "[main]\nDefaultLanguage=0\n", ZLTLANG_LOAD_KEY_MISSING, "[main] NumberLangs"},
        {"DefaultLanguage missing", missingDefault.c_str(), ZLTLANG_LOAD_KEY_MISSING, "[main] DefaultLanguage"},
        {"ACP missing", missingAcp.c_str(), ZLTLANG_LOAD_KEY_MISSING, "[Lang001] ACP"},
        {"ID missing", noId.c_str(), ZLTLANG_LOAD_KEY_MISSING, "[Lang000] ID"},
        {"NAME reads as ERROR", nameError.c_str(), ZLTLANG_LOAD_KEY_MISSING, "[Lang000] NAME"},
        {"a section missing", missingSection.c_str(), ZLTLANG_LOAD_KEY_MISSING, "[Lang002] NAME"},
        {"NumberLangs 0", "[main]\nNumberLangs=0\nDefaultLanguage=0\n", ZLTLANG_LOAD_NO_LANGUAGES, ""},
        {"NumberLangs -1", "[main]\nNumberLangs=-1\nDefaultLanguage=0\n", ZLTLANG_LOAD_NO_LANGUAGES, ""},
        {"NumberLangs too many", "[main]\nNumberLangs=70000\nDefaultLanguage=0\n", ZLTLANG_LOAD_NO_LANGUAGES, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File(std::string("case") + std::to_string(++files) + ".ini");
        if (c.text) WriteText(file, c.text);
        EXPECT_EQ(SetInitZLTlagIniFile(index, NativePath(file).c_str()), c.reason == ZLTLANG_LOAD_OK ? 1 : 0);
        const Reason r = ReasonOf(index);
        EXPECT_EQ(r.catalogue, c.reason);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.table, ZLTLANG_LOAD_NOT_YET);
    }
}

TEST_F(LoadReason, AnUnreadableSettingsFile) {
    // A directory stands where the file should be.
    EXPECT_EQ(SetInitZLTlagIniFile(index, NativePath(dir.path().string()).c_str()), 0);
    EXPECT_EQ(ReasonOf(index).catalogue, ZLTLANG_LOAD_SETTINGS_UNREADABLE);
}

TEST_F(LoadReason, ADefaultLanguageOutsideTheCatalogue) {
    ASSERT_EQ(LoadSettings(SettingsText({{"English", "0x0409", "1252"}}, "5")), 1);
    EXPECT_EQ(ReasonOf(index).catalogue, ZLTLANG_LOAD_NO_SUCH_LANGUAGE);
    EXPECT_EQ(LookUp(Mlg()), 0);
    EXPECT_EQ(ReasonOf(index).table, ZLTLANG_LOAD_NO_SUCH_LANGUAGE);
    // -1: not chosen yet, which is no fault of the file.
    ASSERT_EQ(LoadSettings(SettingsText({{"English", "0x0409", "1252"}}, "-1")), 1);
    EXPECT_EQ(ReasonOf(index).catalogue, ZLTLANG_LOAD_OK);
}

TEST_F(LoadReason, OutOfMemoryInACatalogueLoad) {
    WriteText(dir.File("settings.ini"), kGood);
    std::vector<int32_t> seen;
    for (long n = 1; n < 200; ++n) {
        PlatformTestFailAllocation(n);
        const int loaded = SetInitZLTlagIniFile(index, settings.c_str());
        const bool failed = PlatformTestFailurePending() == 0;
        PlatformTestFailAllocation(0);
        if (!failed) break;
        if (!loaded) seen.push_back(ReasonOf(index).catalogue);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), ZLTLANG_LOAD_OUT_OF_MEMORY), seen.end());
}

void Empty(std::vector<uint8_t>& b) { b.clear(); }
void OffsetPastEnd(std::vector<uint8_t>& b) { mlg::PutU32(b, 8, 0x7FFFFFF0u); }
void OtherLanguage(std::vector<uint8_t>& b) { mlg::PutU16(b, 16, 1); }
void CountTooLarge(std::vector<uint8_t>& b) { mlg::PutU32(b, 18, 0xFFFFFFFFu); }
void NoSignature(std::vector<uint8_t>& b) { b[0] = 'X'; }

TEST_F(LoadReason, MlgFiles) {
    ASSERT_EQ(LoadSettings(kGood), 1);
    struct Case {
        const char* what;
        std::string file;
        int32_t reason;
        uint32_t offset;
    };
    // Language 0's offset stands at 8, its block at 16, its entry at 22.
    // A table once loaded stays while a file cannot be read, so the good file comes last.
    const Case cases[] = {
        {"no file", dir.File("missing.mlg"), ZLTLANG_LOAD_MLG_NOT_FOUND, 0},
        {"no signature", Mlg(NoSignature), ZLTLANG_LOAD_NOT_MLG, 0},
        {"an empty file", Mlg(Empty), ZLTLANG_LOAD_NOT_MLG, 0},
        {"the header cut", Mlg(nullptr, 5), ZLTLANG_LOAD_MLG_DAMAGED, 5},
        {"the offsets cut", Mlg(nullptr, 10), ZLTLANG_LOAD_MLG_DAMAGED, 8},
        {"an offset past the end", Mlg(OffsetPastEnd), ZLTLANG_LOAD_MLG_DAMAGED, 8},
        {"the block of another language", Mlg(OtherLanguage), ZLTLANG_LOAD_MLG_DAMAGED, 16},
        {"an entry count too large", Mlg(CountTooLarge), ZLTLANG_LOAD_MLG_DAMAGED, 18},
        {"a text cut", Mlg(nullptr, 30), ZLTLANG_LOAD_MLG_DAMAGED, 22},
        {"a good file", Mlg(), ZLTLANG_LOAD_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LookUp(c.file), c.reason == ZLTLANG_LOAD_OK ? 1 : 0);
        const Reason r = ReasonOf(index);
        EXPECT_EQ(r.table, c.reason);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.catalogue, ZLTLANG_LOAD_OK);
    }
}

TEST_F(LoadReason, NoMlgFileAndNoBlock) {
    ASSERT_EQ(LoadSettings(kGood), 1);
    ZLTchar text[16];
    EXPECT_EQ(GetLanguageStringW(index, 1, text, 15), 0);
    EXPECT_EQ(ReasonOf(index).table, ZLTLANG_LOAD_NO_MLG_FILE);
    // Three languages, an MLG file of two.
    ASSERT_EQ(LoadSettings(SettingsText({{"a", "1", "1252"}, {"b", "2", "1252"}, {"c", "3", "1252"}}, "2")), 1);
    EXPECT_EQ(LookUp(Mlg()), 0);
    EXPECT_EQ(ReasonOf(index).table, ZLTLANG_LOAD_NO_BLOCK);
}

TEST_F(LoadReason, MemoryAndReadsOfAWholeFile) {
    ASSERT_EQ(LoadSettings(kGood), 1);
    const WString name = W(NativePath(Mlg()));
    ZLTchar text[16];
    ASSERT_EQ(SetMLGFile(index, name.c_str()), 1);
    PlatformTestLimitAllocations(16);  // no block of the table's size
    EXPECT_EQ(GetLanguageStringW(index, 1, text, 15), 0);
    PlatformTestLimitAllocations(~size_t(0));
    EXPECT_EQ(ReasonOf(index).table, ZLTLANG_LOAD_OUT_OF_MEMORY);
    // Each file operation of a load in turn fails (each time on a file of its
    // own: a table loaded once is shared, and not read again). Whenever the
    // load fails, the file is whole and memory is there: a read failed.
    int failedLoads = 0;
    for (long n = 1; n < 16; ++n) {
        SCOPED_TRACE(n);
        const WString other = W(NativePath(Mlg()));
        ASSERT_EQ(SetMLGFile(index, other.c_str()), 1);
        PlatformTestFailIo(n, kTestIoError);
        const int found = GetLanguageStringW(index, 1, text, 15);
        const bool happened = PlatformTestIoFailurePending() == 0;
        PlatformTestFailIo(0, 0);
        if (!happened) break;
        if (found) continue;
        ++failedLoads;
        EXPECT_EQ(ReasonOf(index).table, ZLTLANG_LOAD_MLG_UNREADABLE);
    }
    EXPECT_GT(failedLoads, 0);
}

TEST_F(LoadReason, Refusals) {
    int32_t catalogue = -7;
    char key[4];
    EXPECT_EQ(GetLoadReason(ZLTLANG_NO_INDEX, &catalogue, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(catalogue, -7);
    EXPECT_EQ(GetLoadReason(index, &catalogue, nullptr, nullptr, key, 0), 0);
    EXPECT_EQ(GetLoadReason(index, nullptr, nullptr, nullptr, nullptr, 0), 1);
    // A key cut to the room given.
    ASSERT_EQ(LoadSettings("[main]\nNumberLangs=1\n"), 0);
    ASSERT_EQ(GetLoadReason(index, nullptr, nullptr, nullptr, key, sizeof key), 1);
    EXPECT_STREQ(key, "[ma");
}

}  // namespace
