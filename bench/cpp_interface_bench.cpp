// The C++ interface (ZLTlang.hpp) against the C calls it wraps, on the
// generated Russian texts (code page 1251) of a 10,000-text catalogue, ids in
// random order. Each group: the C call into a caller's buffer on the stack
// (for text(), also the view it takes);
// the interface's std::optional form, which makes a new string; and its form
// that fills a string the caller keeps, whose memory is reused. Plural
// lookups ask for count 1, whose Russian form 0 is the base id's own text.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ZLTlang.hpp"
#include "corpus.h"
#include "mlgfile.h"

namespace fs = std::filesystem;

namespace {

const uint32_t kTexts = 10000;
// Run wraps its counter with a mask of kOrder - 1, which works only for a power of two.
const size_t kOrder = 4096;  // a power of two

// What the benchmarks share: Prepare fills it before they run, and Finish deletes the context and
// removes dir.
struct Setup {
    fs::path dir;
    std::vector<uint16_t> order;
    zlt::Context* context = nullptr;
};
Setup g;

void Write(const fs::path& file, const void* data, size_t size) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Builds the catalogue and settings in a fresh temporary directory, then loads them through the
// C++ interface. Returns false when the directory cannot be made or the loaded data does not check
// out.
bool Prepare() {
    std::string pattern = (fs::temp_directory_path() / "zltlang-cpp-bench.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    if (!mkdtemp(&pattern[0])) return false;
    g.dir = pattern;
    const std::vector<uint16_t> ids = corpus::Ids(kTexts);
    // Lookups are drawn from the ids written below, so each one asks for a text the catalogue
    // holds.
    g.order = corpus::LookupOrder(ids, kOrder);
    std::vector<mlg::Block> blocks(2);
    // Languages 0 and 1 are French and Russian, and the block numbers must match the numbered
    // sections of the settings.
    for (int language = 0; language < 2; ++language) {
        blocks[language].language = static_cast<uint16_t>(language);
        for (uint16_t id : ids) blocks[language].entries.push_back({id, 0, corpus::Text(language, id)});
    }
    const std::vector<uint8_t> image = mlg::Build(blocks).bytes;
    Write(g.dir / "texts.mlg", image.data(), image.size());
    // DefaultLanguage=1 selects the Russian block, which the language check at the end confirms.
    std::string settings = "[main]\nNumberLangs=2\nDefaultLanguage=1\n";
    for (int k = 0; k < 2; ++k) {
        // The number is padded to three digits, giving Lang000 and Lang001.
        char section[96];
        std::snprintf(section, sizeof section, "[Lang%03d]\nNAME=%s\nID=%u\nACP=%d\n", k, corpus::kLanguages[k].name,
                      corpus::kLanguages[k].languageId, corpus::kLanguages[k].codePage);
        settings += section;
    }
    Write(g.dir / "ZLTlang.ini", settings.data(), settings.size());
    g.context = new zlt::Context;
    // The settings go in before the catalogue, and && stops at the first failure. Comparing the
    // language and one text with the generated data keeps the benchmarks from timing lookups in a
    // wrongly loaded catalogue.
    return g.context->setSettingsFile(g.dir / "ZLTlang.ini") && g.context->setMlgFile(g.dir / "texts.mlg") &&
           g.context->language() == corpus::kLanguages[corpus::kRussian].languageId &&
           g.context->text(ids[0]) == corpus::Text(corpus::kRussian, ids[0]);
}

void Finish() {
    // The context goes first, while the files it was loaded from still exist.
    delete g.context;
    // With the benchmark's context gone, a short-lived one is needed to make the C call that
    // clears the settings path.
    const uint32_t scratch = InitializeZLTlagTls();
    SetInitZLTlagIniFile(scratch, "");  // withdraws the override the setup made
    UnInitializeZLTlagTls(scratch);
    // This overload reports errors through the argument instead of throwing, and a failed removal
    // is ignored.
    std::error_code ignored;
    fs::remove_all(g.dir, ignored);
}

template <class Lookup>
void Run(benchmark::State& state, Lookup lookup) {
    // The counter goes through the 4096 prepared ids and starts over: 4095 is followed by index 0.
    size_t i = 0;
    for (auto _ : state) {
        bool found = lookup(g.order[i++ & (kOrder - 1)]);
        // The result must count as used, and memory as read, or the optimiser could drop the
        // lookup or its writes to the buffer.
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
}

// The C benchmarks call this inside the timed loop, so fetching the index is part of their times.
uint32_t Index() { return g.context->index(); }

void BM_C_GetLanguageStringViewW(benchmark::State& state) {
    // The call hands back a pointer and a length here, so no caller's buffer is involved.
    const ZLTchar* units = nullptr;
    int32_t length = 0;
    Run(state, [&](uint16_t id) { return GetLanguageStringViewW(Index(), id, &units, &length) == 1; });
}
void BM_C_GetLanguageStringW(benchmark::State& state) {
    // Generated texts have at most 80 units, so the buffer holds any of them with its terminator.
    ZLTchar buffer[256];
    Run(state, [&](uint16_t id) { return GetLanguageStringW(Index(), id, buffer, 255) == 1; });
}
void BM_Cpp_text(benchmark::State& state) {
    // The optional and its string are created and destroyed in each iteration, so any allocation
    // they need is timed.
    Run(state, [&](uint16_t id) { return g.context->text(id).has_value(); });
}
void BM_Cpp_textInto(benchmark::State& state) {
    // Declared outside the lambda so that its capacity survives from one lookup to the next;
    // inside, it would measure the same as the form that makes a new string.
    std::u16string text;
    Run(state, [&](uint16_t id) { return g.context->text(id, text); });
}

void BM_C_GetLanguageStringU8(benchmark::State& state) {
    // Russian letters take two bytes each in UTF-8, so 80 units need at most 160 bytes plus the
    // terminator.
    char buffer[512];
    Run(state, [&](uint16_t id) { return GetLanguageStringU8(Index(), id, buffer, sizeof buffer) == 1; });
}
void BM_Cpp_utf8(benchmark::State& state) {
    Run(state, [&](uint16_t id) { return g.context->utf8(id).has_value(); });
}
void BM_Cpp_utf8Into(benchmark::State& state) {
    std::string text;
    Run(state, [&](uint16_t id) { return g.context->utf8(id, text); });
}

void BM_C_GetLanguageStringA(benchmark::State& state) {
    // Code page 1251 uses one byte a character, so these texts take about half the bytes of their
    // UTF-8 form.
    char buffer[512];
    Run(state, [&](uint16_t id) { return GetLanguageStringA(Index(), id, buffer, sizeof buffer) == 1; });
}
void BM_Cpp_ansi(benchmark::State& state) {
    Run(state, [&](uint16_t id) { return g.context->ansi(id).has_value(); });
}
void BM_Cpp_ansiInto(benchmark::State& state) {
    std::string text;
    Run(state, [&](uint16_t id) { return g.context->ansi(id, text); });
}

void BM_C_GetLanguagePluralStringW(benchmark::State& state) {
    ZLTchar buffer[256];
    // The 1 after the id is the count, not a form number; the rule of the language turns it into a
    // form.
    Run(state, [&](uint16_t id) { return GetLanguagePluralStringW(Index(), id, 1, buffer, 256) == 1; });
}
void BM_Cpp_plural(benchmark::State& state) {
    // The count stays the same in all plural benchmarks, so the three encodings can be compared
    // with each other.
    Run(state, [&](uint16_t id) { return g.context->plural(id, 1).has_value(); });
}
void BM_Cpp_pluralInto(benchmark::State& state) {
    std::u16string text;
    Run(state, [&](uint16_t id) { return g.context->plural(id, 1, text); });
}

void BM_C_GetLanguagePluralStringU8(benchmark::State& state) {
    char buffer[512];
    // Success is a return of exactly 1, so any other result counts as not found.
    Run(state, [&](uint16_t id) { return GetLanguagePluralStringU8(Index(), id, 1, buffer, sizeof buffer) == 1; });
}
void BM_Cpp_pluralUtf8(benchmark::State& state) {
    Run(state, [&](uint16_t id) { return g.context->pluralUtf8(id, 1).has_value(); });
}
void BM_Cpp_pluralUtf8Into(benchmark::State& state) {
    std::string text;
    Run(state, [&](uint16_t id) { return g.context->pluralUtf8(id, 1, text); });
}

void BM_C_GetLanguagePluralStringA(benchmark::State& state) {
    char buffer[512];
    Run(state, [&](uint16_t id) { return GetLanguagePluralStringA(Index(), id, 1, buffer, sizeof buffer) == 1; });
}
void BM_Cpp_pluralAnsi(benchmark::State& state) {
    Run(state, [&](uint16_t id) { return g.context->pluralAnsi(id, 1).has_value(); });
}
void BM_Cpp_pluralAnsiInto(benchmark::State& state) {
    std::string text;
    Run(state, [&](uint16_t id) { return g.context->pluralAnsi(id, 1, text); });
}

// Each C call is registered just before the C++ forms it is compared with, which keeps a group
// together in the report.
BENCHMARK(BM_C_GetLanguageStringViewW);
BENCHMARK(BM_C_GetLanguageStringW);
BENCHMARK(BM_Cpp_text);
BENCHMARK(BM_Cpp_textInto);
BENCHMARK(BM_C_GetLanguageStringU8);
BENCHMARK(BM_Cpp_utf8);
BENCHMARK(BM_Cpp_utf8Into);
BENCHMARK(BM_C_GetLanguageStringA);
BENCHMARK(BM_Cpp_ansi);
BENCHMARK(BM_Cpp_ansiInto);
BENCHMARK(BM_C_GetLanguagePluralStringW);
BENCHMARK(BM_Cpp_plural);
BENCHMARK(BM_Cpp_pluralInto);
BENCHMARK(BM_C_GetLanguagePluralStringU8);
BENCHMARK(BM_Cpp_pluralUtf8);
BENCHMARK(BM_Cpp_pluralUtf8Into);
BENCHMARK(BM_C_GetLanguagePluralStringA);
BENCHMARK(BM_Cpp_pluralAnsi);
BENCHMARK(BM_Cpp_pluralAnsiInto);

}  // namespace

// A main of its own, since the catalogue must be loaded before the first benchmark and released
// after the last.
int main(int argc, char** argv) {
    // Runs first so that the benchmark library takes its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    if (!Prepare()) {
        std::fprintf(stderr, "the benchmark's catalogue in %s could not be loaded\n", g.dir.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // The benchmarks read the context through g, so this must wait until all of them have run.
    Finish();
    return 0;
}
