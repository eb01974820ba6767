// Arbitrary input through the zltlang tool's readers. Byte 0 picks the reader
// (0 the text table, 1 a PO file, 2 an MLG file as the tool's dump reads it);
// the rest is the input. A table that reads cleanly must write out and read
// back as the same table, and compile into a file whose every block the
// library loads with the table's texts, and whose texts parse as printf
// formats consistently; a PO file that reads cleanly must
// write out and read back with the same messages.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ZLTlang.h"
#include "catalogue.h"
#include "context.h"
#include "faults.h"
#include "fuzz_support.h"
#include "mlg.h"
#include "mlgfile.h"
#include "platform/platform.h"
#include "po.h"
#include "printf_format.h"
#include "table.h"

namespace {

using Entry = std::tuple<uint32_t, uint32_t, std::u16string>;

std::u16string Visible(const std::u16string& text) { return text.substr(0, text.find(u'\0')); }

// The block of language as the library loads it, sorted; false when it does not load.
bool LibraryBlock(const std::vector<uint8_t>& image, int32_t language, std::vector<Entry>& entries) {
    static const std::string file = ScratchDir() + "/compiled.mlg";
    static const std::u16string wideFile(file.begin(), file.end());
    WriteFile(file, image.data(), image.size());
    LanguageContext c{};
    std::vector<ZLTchar> name(wideFile.begin(), wideFile.end());
    name.push_back(0);
    c.mlgPath = name.data();
    c.mlgPathLength = static_cast<int32_t>(wideFile.size());
    c.isUnicodePlatform = 1;
    c.activeLanguage = language;
    c.reloadPending = 1;
    int loaded = LoadStringTable(&c);
    ForEachStringText(c.strings, [&](uint32_t id, const ZLTchar* found) {
        std::u16string text;
        for (const ZLTchar* p = found; *p; ++p) text.push_back(static_cast<char16_t>(*p));
        entries.emplace_back(id, StringTextExtra(found), text);
    });
    ReleaseStringTable(c.strings);
    std::sort(entries.begin(), entries.end());
    return loaded == 1;
}

void CheckDiagnostics(std::string_view input, size_t count, size_t limit, const std::vector<unsigned>& lines) {
    FUZZ_CHECK(count <= limit);
    const size_t lineCount = static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (unsigned line : lines) FUZZ_CHECK(line <= lineCount + 1);
}

void FuzzTable(std::string_view input) {
    table::Table read;
    std::vector<table::Diagnostic> errors;
    bool ok = table::Read(input, read, errors);
    std::vector<unsigned> lines;
    for (const table::Diagnostic& d : errors) {
        FUZZ_CHECK(d.line >= 1 && d.column >= 1 && !d.message.empty());
        lines.push_back(d.line);
    }
    CheckDiagnostics(input, errors.size(), table::kMaxDiagnostics, lines);
    FUZZ_CHECK(ok == errors.empty());
    for (const table::Row& row : read.rows) {
        FUZZ_CHECK(row.texts.size() <= read.labels.size());
        for (const table::Span& cell : row.cells) FUZZ_CHECK(cell.begin <= cell.end && cell.end <= input.size());
        for (const std::u16string& text : row.texts) {
            FUZZ_CHECK(text.size() <= table::kMaxTextUnits);
            std::u16string back;
            size_t badAt = 0;
            std::string why;
            FUZZ_CHECK(table::Unescape(table::Escape(text), back, badAt, why));
            FUZZ_CHECK(back == text);
        }
    }
    if (!ok) return;

    // Written and read again: the same table.
    table::Table again;
    std::vector<table::Diagnostic> againErrors;
    FUZZ_CHECK(table::Read(table::Write(read), again, againErrors));
    FUZZ_CHECK(again.hasExtra == read.hasExtra);
    FUZZ_CHECK(again.labels == read.labels);
    FUZZ_CHECK(again.rows.size() == read.rows.size());
    for (size_t i = 0; i < read.rows.size(); ++i) {
        FUZZ_CHECK(again.rows[i].id == read.rows[i].id);
        FUZZ_CHECK(again.rows[i].extra == read.rows[i].extra);
        FUZZ_CHECK(again.rows[i].texts == read.rows[i].texts);
        FUZZ_CHECK(again.rows[i].name == read.rows[i].name);
        FUZZ_CHECK(again.rows[i].comment == read.rows[i].comment);
        FUZZ_CHECK(again.rows[i].format == read.rows[i].format);
    }

    // Every text as a printf format: a valid one matches itself, and every
    // argument it converts has a type.
    for (const table::Row& row : read.rows) {
        for (const std::u16string& text : row.texts) {
            const printf_format::Format f = printf_format::Parse(text);
            if (!f.valid) continue;
            for (const printf_format::Argument& a : f.arguments) FUZZ_CHECK(!a.type.empty());
            FUZZ_CHECK(printf_format::Mismatch(text, text).empty());
        }
    }

    // Compiled: the tool's reader and the library's loader find every block.
    std::vector<uint8_t> image;
    std::string error;
    if (!catalogue::Compile(read, image, error)) return;
    catalogue::FileReading file = catalogue::Read(image);
    FUZZ_CHECK(!file.HasErrors());
    std::vector<mlg::Block> blocks = catalogue::BlocksOf(read);
    for (size_t k = 0; k < blocks.size() && k < 4; ++k) {
        std::vector<Entry> expected;
        for (const mlg::Entry& e : blocks[k].entries) expected.emplace_back(e.id, e.extra, Visible(e.text));
        std::sort(expected.begin(), expected.end());
        std::vector<Entry> loaded;
        FUZZ_CHECK(LibraryBlock(image, static_cast<int32_t>(k), loaded));
        FUZZ_CHECK(loaded == expected);
    }
}

bool SameMessages(const po::Catalog& a, const po::Catalog& b) {
    if (a.messages.size() != b.messages.size()) return false;
    for (size_t i = 0; i < a.messages.size(); ++i) {
        const po::Message& x = a.messages[i];
        const po::Message& y = b.messages[i];
        if (x.hasContext != y.hasContext || x.context != y.context || x.id != y.id || x.hasPlural != y.hasPlural ||
            x.idPlural != y.idPlural || x.strings != y.strings)
            return false;
    }
    return true;
}

void FuzzPo(std::string_view input) {
    po::Catalog read;
    std::vector<po::Diagnostic> errors;
    bool ok = po::Read(input, read, errors);
    std::vector<unsigned> lines;
    for (const po::Diagnostic& d : errors) {
        FUZZ_CHECK(d.line >= 1 && d.column >= 1 && !d.message.empty());
        lines.push_back(d.line);
    }
    CheckDiagnostics(input, errors.size(), po::kMaxDiagnostics, lines);
    FUZZ_CHECK(ok == errors.empty());
    if (!ok) return;
    po::Catalog again;
    std::vector<po::Diagnostic> againErrors;
    FUZZ_CHECK(po::Read(po::Write(read), again, againErrors));
    FUZZ_CHECK(SameMessages(read, again));
}

void FuzzMlg(std::string_view input) {
    std::vector<uint8_t> bytes(input.begin(), input.end());
    catalogue::FileReading file = catalogue::Read(bytes);
    for (size_t k = 0; k < file.blocks.size() && k < 8; ++k) {
        mlg::BlockReading reading = mlg::ReadBlock(bytes, static_cast<uint32_t>(k));
        FUZZ_CHECK(reading.ok == file.blocks[k].has_value());
    }
    if (!file.blocks.empty() && file.blocks[0]) catalogue::Cover(file);
    if (!file.HasErrors()) {
        std::vector<std::string> lost;
        catalogue::ToTable(file, bytes, lost);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: FuzzTable(input); break;
        case 1: FuzzPo(input); break;
        default: FuzzMlg(input); break;
    }
    FUZZ_CHECK(PlatformTestBlocksAllocated() == 0);
    return 0;
}
