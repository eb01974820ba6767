// Files and names that other tools, or nobody sane, wrote: every result is
// the defined one, and nothing is written past a caller's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "mlg_fixture.h"
#include "shipped_library.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// ---- MLG files: every single-byte change of the sample ---------------------

// The 62-byte sample: block 0 stores id 20 'No' (extra 7) and id 10 'Yes',
// block 1 id 10 'Oui'.
std::vector<uint8_t> Sample() { return SampleImage().bytes; }

const int kGuard = 8;

// Every lookup of id at several capacities, in buffers followed by guard
// units; the text must be the one of an entry with that id.
void ExpectLookupsInBounds(uint32_t index, uint32_t id, const std::vector<Row>& rows) {
    std::vector<std::u16string> texts;
    for (const Row& row : rows)
        if (std::get<0>(row) == id) texts.push_back(std::get<2>(row).substr(0, std::get<2>(row).find(u'\0')));
    for (int maxChars : {-5, 0, 1, 2, 3, 40}) {
        SCOPED_TRACE("maxChars " + std::to_string(maxChars));
        size_t room = static_cast<size_t>(std::max(maxChars, 0)) + 1;
        std::vector<ZLTchar> buffer(room + kGuard, ZLTchar(0x5A5A));
        int result = GetLanguageStringW(index, id, buffer.data(), maxChars);
        EXPECT_EQ(result, texts.empty() ? 0 : 1);
        for (size_t k = room; k < buffer.size(); ++k) ASSERT_EQ(buffer[k], ZLTchar(0x5A5A)) << "unit " << k;
        if (!result) {
            EXPECT_EQ(buffer[0], ZLTchar(0x5A5A));
            continue;
        }
        WString got(buffer.data());
        bool matches = false;
        for (const std::u16string& text : texts) matches = matches || got == W(text.substr(0, room - 1));
        EXPECT_TRUE(matches) << Utf8(got);
    }
    for (int bufferSize : {0, 1, 3, 40}) {
        SCOPED_TRACE("bufferSize " + std::to_string(bufferSize));
        std::vector<char> buffer(static_cast<size_t>(bufferSize) + kGuard, 'q');
        int result = GetLanguageStringA(index, id, buffer.data(), bufferSize);
        EXPECT_EQ(result, texts.empty() ? 0 : 1);
        for (size_t k = static_cast<size_t>(bufferSize); k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], 'q') << "byte " << k;
    }
}

class HostileMlg : public MlgFixture {
protected:
    void SetUp() override {
        MlgFixture::SetUp();
        // A catalogue of two languages, so that the ANSI lookups run too: the
        // loader tests set the record's fields the loader reads directly.
        ClearLanguageContext(c);
        c->languages = static_cast<LanguageEntry*>(PlatformGlobalAllocate(2 * sizeof(LanguageEntry)));
        ASSERT_NE(c->languages, nullptr);
        c->languageCount = 2;
        c->languages[0].codePage = 1252;
        c->languages[1].codePage = 65001;
    }
};

TEST_F(HostileMlg, EverySingleByteChangeOfTheSample) {
    const std::vector<uint8_t> sample = Sample();
    ASSERT_EQ(sample.size(), 62u);
    int loads = 0;
    int refusals = 0;
    for (size_t at = 0; at < sample.size(); ++at) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF)}) {
            std::vector<uint8_t> bytes = sample;
            bytes[at] = value;
            WString file = Put("changed.mlg", bytes);
            for (int32_t language : {0, 1}) {
                SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(value) + ", language " +
                             std::to_string(language));
                // The tool's reader applies the loader's rules; they must agree.
                mlg::BlockReading reading = mlg::ReadBlock(bytes, static_cast<uint32_t>(language));
                int loaded = Load(file, language);
                ASSERT_EQ(loaded, reading.ok ? 1 : 0) << reading.problem.message;
                std::vector<Row> expected;
                if (reading.ok)
                    for (const mlg::Entry& e : reading.block.entries) expected.emplace_back(e.id, e.extra, e.text);
                std::sort(expected.begin(), expected.end(),
                          [](const Row& a, const Row& b) { return std::get<0>(a) < std::get<0>(b); });
                std::vector<Row> got = RowsOf(c);
                ASSERT_EQ(got.size(), expected.size());
                for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(std::get<0>(got[k]), std::get<0>(expected[k]));
                if (!loaded) {
                    EXPECT_EQ(c->strings, nullptr);
                }
                (loaded ? loads : refusals) += 1;
                for (uint32_t id : {10u, 20u, 0u, 0x0A00u, 0xFF0Au, 0x10000u})
                    ExpectLookupsInBounds(index, id, expected);
            }
        }
    }
    // Both outcomes occur: damage outside what is read, and damage that is refused.
    EXPECT_GT(loads, 0);
    EXPECT_GT(refusals, 0);
}

// ---- Settings files ---------------------------------------------------------

class HostileSettings : public ContextFixture {
protected:
    int LoadBytes(const std::vector<uint8_t>& bytes) {
        WriteBytes(dir.File("settings.ini"), bytes);
        int result = SetInitZLTlagIniFile(index, settings.c_str());
        int32_t count = -1;
        EXPECT_EQ(GetLanguageCount(index, &count), 1);
        EXPECT_EQ(count > 0, result == 1);
        // The context record and, with languages, their array and names, and
        // the plural rule of the default language when it is one of them.
        const int ruled = c->activeLanguage >= 0 && c->activeLanguage < count;
        EXPECT_EQ(PlatformTestBlocksAllocated(), 1 + (count > 0 ? 1 + count + ruled : 0));
        EXPECT_EQ(result, c->catalogueLoaded);  // no export shows it
        seen = LanguagesOf(index);
        return result;
    }
    int Load(const std::string& text) { return LoadBytes(std::vector<uint8_t>(text.begin(), text.end())); }

    // The line of "DefaultLanguage" in the settings file, without its line end.
    std::string DefaultLine() const {
        std::string text = ReadText(dir.File("settings.ini"));
        size_t at = text.find("DefaultLanguage");
        return at == std::string::npos ? "" : text.substr(at, text.find_first_of("\r\n", at) - at);
    }

    std::string Name(size_t k) const { return k < seen.size() ? seen[k].name : "(none)"; }

    LanguageContext*& c = context;
    std::vector<SeenLanguage> seen;  // the languages as the exports list them after the last load
};

TEST_F(HostileSettings, ValuesLongerThan255Bytes) {
    const std::string x300(300, 'x');
    struct Case {
        const char* what;
        std::string numberLangs, defaultLanguage, name, id;
        int loads;
        std::string storedName;
        uint32_t storedId;
        int32_t active;
    };
    const Case cases[] = {
        {"a name of 300 bytes is cut to 255", "1", "0", x300, "7", 1, std::string(255, 'x'), 7, 0},
        {"a name of 5000 bytes", "1", "0", std::string(5000, 'n'), "7", 1, std::string(255, 'n'), 7, 0},
        {"a comment past the cut", "1", "0", std::string(250, 'y') + " // " + x300, "7", 1, std::string(250, 'y'), 7,
         0},
        {"the marker cut in two", "1", "0", std::string(254, 'z') + "//" + x300, "7", 1, std::string(254, 'z') + "/", 7,
         0},
        {"hexadecimal digits past the cut", "1", "0", "N", "0x" + std::string(300, '1'), 1, "N", 0x11111111u, 0},
        {"a default with a long comment", "2", "1 //" + x300, "N", "7", 1, "N", 7, 1},
        {"the digits of NumberLangs past the cut", std::string(297, '0') + "3", "0", "N", "7", 0, "", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string text = "[main]\nNumberLangs=" + k.numberLangs + "\nDefaultLanguage=" + k.defaultLanguage + "\n";
        for (int lang = 0; lang < 2; ++lang)
            text += "[Lang00" + std::to_string(lang) + "]\nNAME=" + k.name + "\nID=" + k.id + "\nACP=1252\n";
        ASSERT_EQ(Load(text), k.loads);
        if (!k.loads) continue;
        EXPECT_EQ(Name(0), k.storedName);
        EXPECT_EQ(seen[0].id, k.storedId);
        EXPECT_EQ(c->activeLanguage, k.active);  // the two languages share the ID: only the index tells
        // The long value is replaced whole.
        ASSERT_EQ(SetActiveLanguage(index, k.storedId), 1);
        EXPECT_EQ(DefaultLine(), "DefaultLanguage=0");
    }
}

// A load makes three reads per language, each of the whole file: 10,000
// languages take seconds natively, but over a minute under Wine (whose
// profile calls search the file's sections one by one) and minutes in a
// sanitizer's Debug build, where 2,000 (four-digit sections) must do.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kManyLanguages = 2000;
#else
const int kManyLanguages = 10000;
#endif

TEST_F(HostileSettings, ThousandsOfLanguages) {
    for (int count : {1000, kManyLanguages}) {
        SCOPED_TRACE(count);
        std::vector<Language> languages;
        for (int k = 0; k < count; ++k)
            languages.push_back(
                {"Language " + std::to_string(k), std::to_string(100000 + k), k % 2 ? "1252" : "65001"});
        WriteText(dir.File("settings.ini"), SettingsText(languages, std::to_string(count - 1)));
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(SetInitZLTlagIniFile(index, settings.c_str()), 1);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << count << " languages loaded in " << seconds << " s\n";
        seen = LanguagesOf(index);
        ASSERT_EQ(seen.size(), static_cast<size_t>(count));
        // Sections past "Lang999" have four and five digits.
        for (int k : {0, 999, std::min(1000, count - 1), count - 1}) {
            EXPECT_EQ(Name(static_cast<size_t>(k)), "Language " + std::to_string(k));
            EXPECT_EQ(seen[static_cast<size_t>(k)].id, static_cast<uint32_t>(100000 + k));
        }
        uint32_t id = 0;
        EXPECT_EQ(GetActiveLanguage(index, &id), 1);
        EXPECT_EQ(id, static_cast<uint32_t>(100000 + count - 1));
        ASSERT_EQ(SetActiveLanguage(index, static_cast<uint32_t>(100000 + count - 2)), 1);
        EXPECT_EQ(DefaultLine(), "DefaultLanguage=" + std::to_string(count - 2));
    }
}

TEST_F(HostileSettings, GarbageAndByteOrderMarks) {
    const std::string valid = SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}}, "1");
    std::mt19937 random(5);
    std::vector<uint8_t> garbage(4096);
    for (uint8_t& byte : garbage) {
        byte = static_cast<uint8_t>(random());
        if (byte == '[') byte = ']';  // no section header anywhere
    }
    auto Bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    auto Join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<uint8_t> utf16 = {0xFF, 0xFE};
    for (char ch : valid) {
        utf16.push_back(static_cast<uint8_t>(ch));
        utf16.push_back(0);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int loads;
    };
    const Case cases[] = {
        {"binary garbage", garbage, 0},
        {"an empty file", {}, 0},
        {"NUL bytes only", std::vector<uint8_t>(1000, 0), 0},
        {"garbage behind the sections", Join(Bytes(valid + "[junk]\n"), garbage), 1},
        {"a UTF-8 byte-order mark", Join({0xEF, 0xBB, 0xBF}, Bytes(valid)), 1},
        {"UTF-16 with its byte-order mark", utf16, 1},
        {"UTF-16 with an odd last byte", Join(utf16, {0x41}), 1},
        {"the UTF-16 mark and garbage", Join({0xFF, 0xFE}, garbage), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(LoadBytes(k.bytes), k.loads);
        if (k.loads) {
            EXPECT_EQ(seen.size(), 2u);
            EXPECT_EQ(Name(1), "Deutsch");
            EXPECT_EQ(ActiveIdOf(index), 0x0407u);
        }
    }
}

// ---- Paths ---------------------------------------------------------------------

// A directory below top whose name takes exactly length characters.
std::string DeepDirectory(const std::string& top, size_t length) {
    std::string path = top;
    while (path.size() + 201 < length) {
        path += kSeparator + std::string(200, 'd');
        EXPECT_TRUE(MakeDirectory(path)) << path.size();
    }
    path += kSeparator + std::string(length - path.size() - 1, 'e');
    EXPECT_TRUE(MakeDirectory(path)) << path.size();
    return path;
}

TEST(HostilePaths, ALibraryIn4000CharacterDirectory) {
    ResetSharedSettings();
    TempDir top;
    std::string shipped = ShippedLibraryPath();
    ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
    std::string leaf = Leaf(shipped);
    std::string deep = DeepDirectory(NativePath(top.path().string()), 4000);
    ASSERT_EQ(deep.size(), 4000u);
    ASSERT_TRUE(CopyTo(shipped, deep + kSeparator + leaf));
    const std::string settings = SettingsText({{"English", "0x0409", "1252"}}, "0");
    WriteText(top.File("normal.ini"), settings);
    WriteBytes(top.File("texts.mlg"), mlg::Build({{0, {{1, 0, u"one"}}}}).bytes);

    ShippedLibrary zlt(deep + kSeparator + leaf);
    ASSERT_TRUE(zlt.Complete());
    uint32_t index = zlt.InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    // The settings path beside it does not fit: nothing is read or written.
    uint32_t id = 0xDEAD;
    EXPECT_EQ(zlt.GetActiveLanguage(index, &id), 1);
    EXPECT_EQ(id, 0xDEADu);
    EXPECT_EQ(zlt.SetActiveLanguage(index, 0x0409), 0);
    EXPECT_FALSE(Exists(deep + kSeparator + "ZLTlang.ini"));
    // Texts still come from block 0, and an override works.
    WString mlgFile = W(NativePath(top.File("texts.mlg")));
    ASSERT_EQ(zlt.SetMLGFile(index, mlgFile.c_str()), 1);
    ZLTchar text[8];
    EXPECT_EQ(zlt.GetLanguageStringW(index, 1, text, 7), 1);
    EXPECT_EQ(Utf8(WString(text)), "one");
    EXPECT_EQ(zlt.SetInitZLTlagIniFile(index, NativePath(top.File("normal.ini")).c_str()), 1);
    EXPECT_EQ(zlt.GetActiveLanguage(index, &id), 1);
    EXPECT_EQ(id, 0x0409u);
    zlt.UnInitializeZLTlagTls(index);
    ResetSharedSettings();
}

TEST(HostilePaths, OverridePathsAtAndPastTheSharedArea) {
    ResetSharedSettings();
    TempDir dir;
    // A settings file whose name no generated path below can hit ("s.ini" or
    // "ss.ini", by the parity of the directory's length).
    WriteText(dir.File("present.ini"), SettingsText({{"English", "0x0409", "1252"}}, "0"));
    uint32_t index = InitializeZLTlagTls();
    ASSERT_NE(index, ZLTLANG_NO_INDEX);
    SharedSettings* shared = PlatformSharedSettings();
    const std::string start = NativePath(dir.path().string()) + kSeparator;
    struct Case {
        size_t length;
        bool fits;
    };
    for (Case k : {Case{1484, true}, Case{1485, false}, Case{5000, false}}) {
        SCOPED_TRACE(k.length);
        std::string path = start;
        while (path.size() + 2 + 5 <= k.length) path += std::string(".") + kSeparator;
        path += std::string(k.length - path.size() - 4, 's') + ".ini";
        ASSERT_EQ(path.size(), k.length);
        std::vector<char> before(shared->overridePath, shared->overridePath + sizeof shared->overridePath);
        int32_t flag = shared->overrideSet;
        int result = SetInitZLTlagIniFile(index, path.c_str());
        if (k.fits) {
            // Stored whole and terminated. The file does not exist, so the load
            // fails and withdraws it (Wine reads names past MAX_PATH from the
            // file it read last, so its answer is not the library's).
            EXPECT_EQ(std::string(shared->overridePath), path);
#ifndef _WIN32
            EXPECT_EQ(result, 0);
            EXPECT_EQ(shared->overrideSet, 0);
#endif
        } else {
            // Refused before anything changes.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(shared->overrideSet, flag);
            EXPECT_EQ(std::vector<char>(shared->overridePath, shared->overridePath + sizeof shared->overridePath),
                      before);
        }
        EXPECT_EQ(shared->overridePath[sizeof shared->overridePath - 1], 0);
        // The array and its count go together, which no export shows.
        EXPECT_EQ(ContextOf(index)->languages == nullptr, ContextOf(index)->languageCount == 0);
    }
    UnInitializeZLTlagTls(index);
    ResetSharedSettings();
}

// Without UTF-16 file names the MLG name goes through the system's ANSI code
// page, whose form may take more bytes than the name has units.
TEST_F(HostileMlg, NamesWhoseAnsiFormExceeds2048Bytes) {
    const std::vector<uint8_t> sample = Sample();
#ifdef _WIN32
    const std::u16string unit = u"e";  // one byte in any ANSI code page
#else
    const std::u16string unit = u"\u00E9";  // two bytes in UTF-8
#endif
    const size_t unitBytes = Utf8(W(unit)).size();
    struct Case {
        size_t ansiBytes;  // of the whole name, without terminator
        int loads;
    };
    for (Case k : {Case{2047, 1}, Case{2048, 0}, Case{3000, 0}}) {
        SCOPED_TRACE(k.ansiBytes);
        // Directories of 50 characters, then a file name filling the rest
        // (at most 255 bytes).
        std::u16string name = dir.path().u16string();
        auto Bytes = [&] { return Utf8(W(name)).size(); };
        while (Bytes() + 1 + 50 * unitBytes + 1 + 120 < k.ansiBytes) {
            std::u16string part;
            for (int i = 0; i < 50; ++i) part += unit;
            name += u"/" + part;
            fs::create_directory(fs::path(name));
        }
        name += u"/";
        while (Bytes() + unitBytes + 4 <= k.ansiBytes) name += unit;
        while (Bytes() + 4 < k.ansiBytes) name += u"x";
        name += u".mlg";
        ASSERT_EQ(Bytes(), k.ansiBytes);
        fs::path file(name);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(sample.data()), 62);
        WString wide = W(fs::path(name).make_preferred().u16string());
        ASSERT_EQ(SetMLGFile(index, wide.c_str()), 1);
        c->isUnicodePlatform = 0;
        c->activeLanguage = 1;
        c->reloadPending = 1;
        const std::vector<Row> before = RowsOf(c);
        int loaded = LoadStringTable(c);
#ifdef _WIN32
        // Past MAX_PATH the ANSI file functions have limits of their own.
        if (k.loads) continue;
#endif
        EXPECT_EQ(loaded, k.loads);
        EXPECT_EQ(c->reloadPending, k.loads ? 0 : 1);
        // A name that does not fit is not opened: the table read before stays.
        const std::vector<Row> rows = k.loads ? std::vector<Row>{{10, 0, u"Oui"}} : before;
        EXPECT_EQ(RowsOf(c), rows);
        c->isUnicodePlatform = 0;
        ExpectLookupsInBounds(index, 10, rows);
    }
}

}  // namespace
