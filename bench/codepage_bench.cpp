// The converter from UTF-16 to code pages, on texts whose characters the code
// page holds: 32-unit labels and a 4,096-unit paragraph in a single-byte, a
// double-byte and the UTF-8 code page. Measures the conversion alone (the
// code page's table is built before timing starts).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct Sample {
    const char* name;
    int codePage;
    std::u16string text;  // repeated to the benchmark's length
};

const Sample kSamples[] = {
    {"1252", 1252, u"Entr\u00E9e n\u00B0 01234 : r\u00E9glage \u00E0 faire"},
    {"932", 932, u"\u8A2D\u5B9A\u3092\u4FDD\u5B58\u3057\u307E\u3059 OK \uFF76\uFF80\uFF76\uFF85 01234"},
    {"65001", 65001, u"Entr\u00E9e \u8A2D\u5B9A \u20AC 01234 \u0416 r\u00E9glage"},
};

std::vector<ZLTchar> Repeated(const std::u16string& text, size_t units) {
    std::vector<ZLTchar> out;
    while (out.size() < units) out.push_back(static_cast<ZLTchar>(text[out.size() % text.size()]));
    out.push_back(0);
    return out;
}

void Convert(benchmark::State& state, const Sample& sample, size_t units) {
    std::vector<ZLTchar> text = Repeated(sample.text, units);
    std::vector<char> into(units * 4 + 1);
    const int capacity = static_cast<int>(into.size());
    if (PlatformConvertToCodePage(sample.codePage, text.data(), into.data(), capacity) == 0) {
        state.SkipWithError("the conversion failed");
        return;
    }
    for (auto _ : state) {
        int written = PlatformConvertToCodePage(sample.codePage, text.data(), into.data(), capacity);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
}

void Measure(benchmark::State& state, const Sample& sample, size_t units) {
    std::vector<ZLTchar> text = Repeated(sample.text, units);
    for (auto _ : state) {
        int needed = PlatformConvertToCodePage(sample.codePage, text.data(), nullptr, 0);
        benchmark::DoNotOptimize(needed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
}

int Register() {
    for (const Sample& sample : kSamples) {
        for (size_t units : {size_t{32}, size_t{4096}}) {
            std::string suffix = std::string(sample.name) + "/" + std::to_string(units);
            benchmark::RegisterBenchmark(("Convert/" + suffix).c_str(), Convert, sample, units);
            benchmark::RegisterBenchmark(("Measure/" + suffix).c_str(), Measure, sample, units);
        }
    }
    return 0;
}
const int g_registered = Register();

}  // namespace

BENCHMARK_MAIN();
