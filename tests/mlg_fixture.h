// Shared by the loader and lookup tests: a context on the calling thread that
// names MLG files written into a temporary directory, and views of its table.
#ifndef ZLTLANG_TESTS_MLG_FIXTURE_H
#define ZLTLANG_TESTS_MLG_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "context_fixture.h"
#include "test_support.h"

// Two languages. Block 0 stores id 20 'No' (extra 7) before id 10 'Yes';
// block 1 holds id 10 'Oui'.
inline mlg::Image SampleImage() { return mlg::Build({{0, {{20, 7, u"No"}, {10, 0, u"Yes"}}}, {1, {{10, 0, u"Oui"}}}}); }

// One indexed text as {id, extra, text}.
using Row = std::tuple<uint32_t, uint32_t, std::u16string>;

// The loader tests call LoadStringTable directly: what it made, and what it
// kept after a failure, is the record's table, read here in id order.
inline std::vector<Row> RowsOf(const LanguageContext* c) {
    std::vector<Row> rows;
    ForEachStringText(c->strings, [&](uint32_t id, const ZLTchar* text) {
        std::u16string units;
        for (const ZLTchar* p = text; *p; ++p) units.push_back(static_cast<char16_t>(*p));
        rows.emplace_back(id, StringTextExtra(text), units);
    });
    return rows;
}

class MlgFixture : public ContextFixture {
protected:
    // name (UTF-8) inside the temporary directory, as the library takes it.
    fs::path PathOf(const std::string& name) const { return dir.path() / fs::u8path(name); }
    static WString Wide(const fs::path& path) { return W(path.u16string()); }

    // Writes bytes to name and returns the file's full UTF-16 name.
    WString Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        fs::path path = PathOf(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        EXPECT_TRUE(out) << "cannot write " << path;
        return Wide(path);
    }

    int Name(const WString& file) const { return SetMLGFile(index, file.c_str()); }

    // Loads the context's catalogue from a settings file of these languages.
    int LoadSettings(const std::vector<Language>& languages) const {
        const std::string ini = dir.File("ZLTlang.ini");
        WriteText(ini, SettingsText(languages));
        return SetInitZLTlagIniFile(index, ini.c_str());
    }

    // Names file and loads language directly, as a pending lookup would.
    int Load(const WString& file, int32_t language) {
        EXPECT_EQ(Name(file), 1);
        c->activeLanguage = language;
        c->reloadPending = 1;
        return LoadStringTable(c);
    }

    LanguageContext*& c = context;  // the loader tests' short name
};

#endif
