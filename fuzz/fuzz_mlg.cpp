// Arbitrary MLG file bytes, an arbitrary active language index and code page:
// the loader must agree with the tool's reader (mlg::ReadBlock) on whether the
// block loads and on what it holds (the first entry of each id), and every lookup must stay inside its
// buffer. Input: byte 0 the active index (signed), byte 1 the code page (low
// three bits) and an allocation to fail during the load (high five bits, 0 for
// none), then the file.
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ZLTlang.h"
#include "context.h"
#include "faults.h"
#include "fuzz_support.h"
#include "mlg.h"
#include "mlgfile.h"
#include "platform/platform.h"

namespace {

const int32_t kCodePages[8] = {1252, 65001, 932, 1251, 0, 20127, 936, 12345};

using Text = std::u16string;

// A text as lookups see it: up to its first zero unit.
Text Visible(const ZLTchar* units) {
    Text text;
    for (; *units; ++units) text.push_back(static_cast<char16_t>(*units));
    return text;
}
Text Visible(const Text& units) { return units.substr(0, units.find(u'\0')); }

using Row = std::tuple<uint32_t, uint32_t, Text>;

// The table's texts in id order, each with the length written in front of it.
std::vector<Row> TableRows(const LanguageContext* c) {
    std::vector<Row> rows;
    ForEachStringText(c->strings, [&](uint32_t id, const ZLTchar* text) {
        FUZZ_CHECK(FindStringText(c->strings, id) == text);
        Text visible = Visible(text);
        FUZZ_CHECK(StringTextLength(text) == visible.size());
        rows.emplace_back(id, StringTextExtra(text), visible);
    });
    return rows;
}

void CheckInvariants(const LanguageContext* c) {
    FUZZ_CHECK((c->mlgPath == nullptr) == (c->mlgPathLength == 0));
    // Every id marked present has its text.
    size_t ids = 0;
    ForEachStringText(c->strings, [&](uint32_t, const ZLTchar*) { ++ids; });
    FUZZ_CHECK(TableRows(c).size() == ids);
}

// Every W lookup of id, at several capacities, in buffers of exactly the size
// that the capacity allows; returns whether the id was found.
bool LookUpW(uint32_t index, uint32_t id, const std::vector<Text>& texts, bool wide) {
    bool found = false;
    for (int maxChars : {-1, 0, 1, 3, 64, wide ? 70000 : 65}) {
        size_t units = static_cast<size_t>(std::max(maxChars, 0)) + 1;
        std::unique_ptr<ZLTchar[]> buffer(new ZLTchar[units]);
        std::fill(buffer.get(), buffer.get() + units, ZLTchar(0x5A5A));
        int result = GetLanguageStringW(index, id, buffer.get(), maxChars);
        FUZZ_CHECK(result == (texts.empty() ? 0 : 1));
        if (!result) {
            FUZZ_CHECK(buffer[0] == 0x5A5A);
            continue;
        }
        found = true;
        Text got = Visible(buffer.get());
        // Nothing behind the terminator is written.
        if (got.size() + 1 < units) FUZZ_CHECK(buffer[got.size() + 1] == 0x5A5A);
        bool matches = false;
        for (const Text& text : texts)
            matches = matches || got == text.substr(0, static_cast<size_t>(std::max(maxChars, 0)));
        FUZZ_CHECK(matches);
    }
    return found;
}

void LookUpA(uint32_t index, uint32_t id, bool expected) {
    for (int bufferSize : {0, 1, 4, 64, 300}) {
        std::unique_ptr<char[]> buffer(bufferSize ? new char[bufferSize] : nullptr);
        if (bufferSize) memset(buffer.get(), 0x5A, static_cast<size_t>(bufferSize));
        int result = GetLanguageStringA(index, id, buffer.get(), bufferSize);
        FUZZ_CHECK(result == (expected ? 1 : 0));
        if (result && bufferSize) FUZZ_CHECK(memchr(buffer.get(), 0, static_cast<size_t>(bufferSize)) != nullptr);
        if (!result && bufferSize) FUZZ_CHECK(buffer[0] == 0x5A);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t active = static_cast<int8_t>(data[0]);
    const int32_t codePage = kCodePages[data[1] & 7];
    const long failAt = data[1] >> 3;
    const std::vector<uint8_t> bytes(data + 2, data + size);

    static const std::string file = ScratchDir() + "/texts.mlg";
    WriteFile(file, bytes.data(), bytes.size());
    static const std::u16string wideFile(file.begin(), file.end());

    // A context made as InitializeZLTlagTls makes one, without reading the
    // settings file: it gets a catalogue that holds the active index when that
    // is not negative.
    uint32_t index = PlatformSlotAllocate();
    FUZZ_CHECK(index != kNoSlot);
    LanguageContext* c = static_cast<LanguageContext*>(PlatformLocalAllocate(sizeof(LanguageContext)));
    FUZZ_CHECK(c != nullptr);
    FUZZ_CHECK(PlatformSlotSet(index, c) == 1);
    c->reloadPending = 1;
    c->isUnicodePlatform = 1;
    int32_t count = active >= 0 ? active + 1 : 1;
    c->languages = static_cast<LanguageEntry*>(PlatformGlobalAllocate(sizeof(LanguageEntry) * count));
    FUZZ_CHECK(c->languages != nullptr);
    c->languageCount = count;
    for (int32_t k = 0; k < count; ++k) c->languages[k].codePage = codePage;

    std::vector<ZLTchar> name(wideFile.begin(), wideFile.end());
    name.push_back(0);
    FUZZ_CHECK(SetMLGFile(index, name.data()) == 1);
    c->activeLanguage = active;
    FUZZ_CHECK(c->reloadPending == 1);

    PlatformTestFailAllocation(failAt);
    int loaded = LoadStringTable(c);
    bool failed = failAt > 0 && !PlatformTestFailurePending();
    PlatformTestFailAllocation(0);
    CheckInvariants(c);

    mlg::BlockReading reading = mlg::ReadBlock(bytes, static_cast<uint32_t>(active));
    if (failed) {
        FUZZ_CHECK(loaded == 0);
        FUZZ_CHECK(c->strings == nullptr);
        FUZZ_CHECK(c->reloadPending == 1);
    } else {
        FUZZ_CHECK(loaded == (reading.ok ? 1 : 0));
        FUZZ_CHECK(c->reloadPending == (reading.ok ? 0 : 1));
        // One entry per id: the first of the block.
        std::vector<Row> expected;
        std::vector<bool> seen(0x10000, false);
        if (reading.ok)
            for (const mlg::Entry& e : reading.block.entries)
                if (!seen[e.id]) {
                    seen[e.id] = true;
                    expected.emplace_back(e.id, e.extra, Visible(e.text));
                }
        std::vector<Row> got = TableRows(c);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        FUZZ_CHECK(got == expected);
    }
    // After a failed allocation the next load runs unhindered.
    if (failed) FUZZ_CHECK(LoadStringTable(c) == (reading.ok ? 1 : 0));
    CheckInvariants(c);

    // Lookups: the first stored ids and their neighbours, the extremes and ids
    // beyond 16 bits; one of them also with a capacity beyond any text.
    std::vector<uint32_t> ids = {0, 1, 0xFFFF, 0x10000, 0xFFFFFFFFu};
    const std::vector<Row> rows = TableRows(c);
    for (size_t i = 0; i < rows.size() && i < 8; ++i) {
        ids.push_back(std::get<0>(rows[i]));
        ids.push_back(std::get<0>(rows[i]) + 1);
    }
    std::vector<std::pair<uint32_t, Text>> table;
    for (const Row& row : rows) table.emplace_back(std::get<0>(row), std::get<2>(row));
    for (size_t k = 0; k < ids.size(); ++k) {
        uint32_t id = ids[k];
        // A file that does not load is read again by every lookup: one id will do.
        if (c->reloadPending && k > 0) break;
        std::vector<Text> texts;
        for (const auto& entry : table)
            if (entry.first == id) texts.push_back(entry.second);
        bool found = LookUpW(index, id, texts, k == 5);
        LookUpA(index, id, found && active >= 0);
    }

    // Another language of the same file replaces the table (or empties it).
    c->activeLanguage = active + 1;
    c->reloadPending = 1;
    ZLTchar one[2];
    GetLanguageStringW(index, ids.back(), one, 1);
    CheckInvariants(c);

    UnInitializeZLTlagTls(index);
    FUZZ_CHECK(FindContext(index) == nullptr);
    FUZZ_CHECK(PlatformTestBlocksAllocated() == 0);
    return 0;
}
