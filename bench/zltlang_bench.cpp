// Lookups and loads of the shipped library against glibc's gettext and
// against the least work a lookup or a load can do. Every catalogue holds N
// entries of 32-unit texts (texts.h); lookups ask for present ids in random
// order.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libintl.h>
#include <locale.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ZLTlang.h"
#include "mlg.h"  // sizeof(StringEntry), for the memory report
#include "mlgfile.h"
#include "texts.h"

namespace fs = std::filesystem;

namespace {

const int kSizes[] = {100, 10000, 65535};
const size_t kOrderLength = 1 << 16;  // lookups cycle through this many random ids
const int kCodePage = 1252;

fs::path g_workspace;
std::string g_messagesLocale;  // the locale dgettext answers in; empty when none works

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void WriteFile(const fs::path& file, const void* data, size_t size) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        fprintf(stderr, "cannot write %s\n", file.c_str());
        exit(1);
    }
}

std::vector<uint8_t> MlgImage(uint32_t n) {
    mlg::Block block;
    block.language = 0;
    for (uint32_t k = 0; k < n; ++k) {
        mlg::Entry entry;
        entry.id = bench::IdAt(k);
        entry.text = bench::TextOf(entry.id);
        block.entries.push_back(entry);
    }
    return mlg::Build({block}).bytes;
}

// What the lookup floor searches.
struct FloorEntry {
    uint32_t id;
    char16_t* text;
};

// One catalogue size: its files, its contexts and what the floor looks up.
struct Catalogue {
    uint32_t n = 0;
    fs::path mlg[2];            // two copies of one MLG file, for reloads
    std::u16string mlgName[2];  // the same names, as SetMLGFile takes them
    uint32_t lookup = ZLTLANG_NO_INDEX;  // context with the catalogue and a loaded table
    uint32_t loader = ZLTLANG_NO_INDEX;  // context that reloads on every iteration
    std::string domain;                  // gettext domain of the same texts
    std::vector<uint16_t> order;         // ids to look up
    std::vector<std::string> sources;    // their gettext keys, in the same order
    std::vector<FloorEntry> floor;       // sorted by id
};

std::map<int, Catalogue> g_catalogues;

// ---- gettext --------------------------------------------------------------

bool TrySetLocale(const char* name) {
    if (!setlocale(LC_ALL, name)) return false;
    g_messagesLocale = name;
    return true;
}

// A real locale, since the C locale never translates: an installed one, or one
// generated with localedef into the workspace.
void ChooseLocale() {
    unsetenv("LANGUAGE");  // it would take precedence over the locale
    if (TrySetLocale("en_US.UTF-8") || TrySetLocale("ja_JP.UTF-8")) return;
    fs::path definitions = g_workspace / "locales";
    fs::create_directories(definitions);
    std::string command = "localedef -i en_US -f UTF-8 '" + (definitions / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", definitions.c_str(), 1);
    TrySetLocale("en_US.UTF-8");
}

// The .mo file of the catalogue, made by msgfmt, where dgettext looks for it.
bool MakeMessageCatalogue(Catalogue& c) {
    if (g_messagesLocale.empty()) return false;
    std::string language = g_messagesLocale.substr(0, g_messagesLocale.find('.'));
    fs::path messages = g_workspace / "locale" / language / "LC_MESSAGES";
    fs::create_directories(messages);
    fs::path po = g_workspace / (c.domain + ".po");
    {
        std::ofstream out(po, std::ios::binary);
        out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (uint32_t k = 0; k < c.n; ++k) {
            uint16_t id = bench::IdAt(k);
            out << "\nmsgid \"" << bench::SourceOf(id) << "\"\nmsgstr \"" << bench::Utf8Of(id) << "\"\n";
        }
    }
    std::string command = std::string(ZLT_MSGFMT) + " -o '" + (messages / (c.domain + ".mo")).string() + "' '" +
                          po.string() + "'";
    if (std::system(command.c_str()) != 0) return false;
    bindtextdomain(c.domain.c_str(), (g_workspace / "locale").c_str());
    return true;
}

// ---- Set-up ----------------------------------------------------------------

void BuildFloor(Catalogue& c) {
    for (uint32_t k = 0; k < c.n; ++k) {
        uint16_t id = bench::IdAt(k);
        std::u16string text = bench::TextOf(id);
        char16_t* copy = static_cast<char16_t*>(calloc(text.size() + 1, sizeof(char16_t)));
        memcpy(copy, text.data(), text.size() * sizeof(char16_t));
        c.floor.push_back({id, copy});
    }
    std::sort(c.floor.begin(), c.floor.end(), [](const FloorEntry& a, const FloorEntry& b) { return a.id < b.id; });
}

// The bench's catalogue: one language, index 0.
const uint32_t kLanguageId = 0x040C;

std::string SettingsText() {
    return "[main]\nNumberLangs=1\nDefaultLanguage=0\n[Lang000]\nNAME=Fran\xC3\xA7" "ais\nID=" +
           std::to_string(kLanguageId) + "\nACP=" + std::to_string(kCodePage) + "\n";
}

// Gives the context the catalogue of settings, and with it language index 0.
// The settings-file override is shared by every process of this user and
// other programs may set theirs at any moment, so the catalogue is checked by
// its language ID and loaded again when it came from somewhere else.
bool LoadCatalogue(uint32_t index, const fs::path& settings) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint32_t id = 0;
        if (SetInitZLTlagIniFile(index, settings.c_str()) && GetActiveLanguage(index, &id) && id == kLanguageId)
            return true;
    }
    return false;
}

// Leaves no override behind: an empty name loads nothing and so withdraws it.
void WithdrawOverride() {
    uint32_t scratch = InitializeZLTlagTls();
    SetInitZLTlagIniFile(scratch, "");
    UnInitializeZLTlagTls(scratch);
}

void Setup() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zltlang-bench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        exit(1);
    }
    g_workspace = pattern;
    ChooseLocale();

    fs::path settings = g_workspace / "ZLTlang.ini";
    std::string ini = SettingsText();
    WriteFile(settings, ini.data(), ini.size());

    for (int n : kSizes) {
        Catalogue& c = g_catalogues[n];
        c.n = static_cast<uint32_t>(n);
        std::vector<uint8_t> image = MlgImage(c.n);
        for (int copy = 0; copy < 2; ++copy) {
            c.mlg[copy] = g_workspace / ("texts" + std::to_string(n) + (copy ? "b" : "a") + ".mlg");
            c.mlgName[copy] = Wide(c.mlg[copy].string());
            WriteFile(c.mlg[copy], image.data(), image.size());
        }
        c.order = bench::LookupOrder(c.n, kOrderLength);
        for (uint16_t id : c.order) c.sources.push_back(bench::SourceOf(id));
        c.domain = "zltbench" + std::to_string(n);
        if (!MakeMessageCatalogue(c)) c.domain.clear();
        BuildFloor(c);
    }

    int catalogues = 1;
    for (auto& [n, c] : g_catalogues) {
        c.lookup = InitializeZLTlagTls();
        c.loader = InitializeZLTlagTls();
        catalogues &= LoadCatalogue(c.lookup, settings) & LoadCatalogue(c.loader, settings);
    }
    WithdrawOverride();
    if (!catalogues) {
        fprintf(stderr, "the settings file %s could not be loaded\n", settings.c_str());
        exit(1);
    }

    for (auto& [n, c] : g_catalogues) {
        SetMLGFile(c.lookup, c.mlgName[0].c_str());
        SetMLGFile(c.loader, c.mlgName[0].c_str());
        ZLTchar buffer[256];
        GetLanguageStringW(c.lookup, bench::IdAt(0), buffer, 255);  // loads the table
    }
}

void Teardown() {
    for (auto& [n, c] : g_catalogues) {
        UnInitializeZLTlagTls(c.lookup);
        UnInitializeZLTlagTls(c.loader);
        for (FloorEntry& e : c.floor) free(e.text);
    }
    std::error_code ignored;
    fs::remove_all(g_workspace, ignored);
}

Catalogue& CatalogueFor(const benchmark::State& state) { return g_catalogues.at(static_cast<int>(state.range(0))); }

bool SameText(const ZLTchar* got, uint16_t id) { return std::u16string(got) == bench::TextOf(id); }

// ---- Lookups -----------------------------------------------------------------

void BM_LookupW(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    ZLTchar buffer[256];
    if (!GetLanguageStringW(c.lookup, c.order[0], buffer, 255) || !SameText(buffer, c.order[0]))
        return state.SkipWithError("GetLanguageStringW does not return the catalogue's text");
    size_t i = 0;
    for (auto _ : state) {
        int found = GetLanguageStringW(c.lookup, c.order[i++ & (kOrderLength - 1)], buffer, 255);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(buffer);
    }
}

void BM_LookupA(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    char buffer[256];
    // 1252 holds every character of the texts, one byte each; 0xE9 is the é.
    if (!GetLanguageStringA(c.lookup, c.order[0], buffer, sizeof buffer) || strlen(buffer) != bench::kTextUnits ||
        static_cast<unsigned char>(buffer[4]) != 0xE9)
        return state.SkipWithError("GetLanguageStringA does not return the catalogue's text in code page 1252");
    size_t i = 0;
    for (auto _ : state) {
        int found = GetLanguageStringA(c.lookup, c.order[i++ & (kOrderLength - 1)], buffer, sizeof buffer);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(buffer);
    }
}

// The host keeps the pointer dgettext returns: no copy is made.
void BM_Dgettext(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (c.domain.empty()) return state.SkipWithError("no locale or no msgfmt: dgettext cannot translate here");
    const char* domain = c.domain.c_str();
    if (bench::Utf8Of(c.order[0]) != dgettext(domain, c.sources[0].c_str()))
        return state.SkipWithError("dgettext does not return the catalogue's text");
    size_t i = 0;
    for (auto _ : state) {
        const char* text = dgettext(domain, c.sources[i++ & (kOrderLength - 1)].c_str());
        benchmark::DoNotOptimize(text);
    }
}

// The least a lookup does: a binary search over {id, text} and a copy.
void BM_LookupFloor(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    const FloorEntry* begin = c.floor.data();
    const FloorEntry* end = begin + c.floor.size();
    char16_t buffer[256];
    size_t i = 0;
    for (auto _ : state) {
        uint32_t id = c.order[i++ & (kOrderLength - 1)];
        const FloorEntry* at =
            std::lower_bound(begin, end, id, [](const FloorEntry& e, uint32_t sought) { return e.id < sought; });
        int found = at != end && at->id == id;
        if (found) {
            const char16_t* text = at->text;
            int k = 0;
            while (k < 255 && text[k]) {
                buffer[k] = text[k];
                ++k;
            }
            buffer[k] = 0;
        }
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(buffer);
    }
}

// ---- Loads -------------------------------------------------------------------

// One full load per iteration: the context alternates between two names of
// the same catalogue, so every lookup finds a changed name and reloads.
void BM_LoadStringTable(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    ZLTchar buffer[256];
    int copy = 0;
    long long loads = 0;
    long long failedAt = -1;
    int failedCopy = 0;
    for (auto _ : state) {
        copy ^= 1;
        SetMLGFile(c.loader, c.mlgName[copy].c_str());
        if (!GetLanguageStringW(c.loader, c.order[0], buffer, 255) && failedAt < 0) {
            failedAt = loads;
            failedCopy = copy;
        }
        ++loads;
    }
    if (failedAt >= 0 || !SameText(buffer, c.order[0])) {
        std::string why = "load " + std::to_string(failedAt) + " of " + std::to_string(loads) + " (" +
                          c.mlg[failedCopy].string() + ") did not deliver the catalogue's text";
        state.SkipWithError(why.c_str());
    }
    state.counters["entries"] = c.n;
}

// The least the design allows for a load: one read of the whole file into a
// zeroed image, a zeroed array, a zeroed block and a copy per text, one sort,
// and the release of the table it replaces.
struct FloorLoadEntry {
    char16_t* text;
    uint32_t extra;
    uint32_t id;
};

void ReleaseFloorTable(FloorLoadEntry* table, uint32_t count) {
    if (!table) return;
    for (uint32_t i = 0; i < count; ++i) free(table[i].text);
    free(table);
}

uint32_t Be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }

void BM_LoadFloor(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    FloorLoadEntry* table = nullptr;
    uint32_t count = 0;
    int copy = 0;
    for (auto _ : state) {
        copy ^= 1;
        int fd = open(c.mlg[copy].c_str(), O_RDONLY);
        struct stat info;
        fstat(fd, &info);
        size_t size = static_cast<size_t>(info.st_size);
        unsigned char* image = static_cast<unsigned char*>(calloc(1, size));
        ssize_t got = read(fd, image, size);
        close(fd);
        if (got != static_cast<ssize_t>(size)) {
            free(image);
            state.SkipWithError("short read");
            break;
        }
        ReleaseFloorTable(table, count);
        const unsigned char* block = image + Be32(image + 8);  // language 0
        count = Be32(block + 2);
        table = static_cast<FloorLoadEntry*>(calloc(count, sizeof(FloorLoadEntry)));
        const unsigned char* at = block + 6;
        for (uint32_t i = 0; i < count; ++i) {
            table[i].extra = Be16(at);
            table[i].id = Be16(at + 2);
            uint32_t units = Be16(at + 4);
            table[i].text = static_cast<char16_t*>(calloc(units + 1, sizeof(char16_t)));
            memcpy(table[i].text, at + 6, units * sizeof(char16_t));  // little-endian units, as on this host
            at += 6 + units * sizeof(char16_t);
        }
        std::sort(table, table + count, [](const FloorLoadEntry& a, const FloorLoadEntry& b) { return a.id < b.id; });
        free(image);
        benchmark::DoNotOptimize(table);
    }
    if (!state.error_occurred() && (count != c.n || std::u16string(table[0].text) != bench::TextOf(table[0].id)))
        state.SkipWithError("the floor load did not build the table");
    ReleaseFloorTable(table, count);
    state.counters["entries"] = c.n;
}

// One catalogue load per iteration from a settings file of range(0)
// languages, padded with range(1) MiB of other keys after them. Every load
// reads NumberLangs, DefaultLanguage and three keys per language.
void BM_LoadLanguageCatalogue(benchmark::State& state) {
    const long languages = state.range(0);
    const size_t padding = static_cast<size_t>(state.range(1)) << 20;
    std::string text = "[main]\nNumberLangs=" + std::to_string(languages) + "\nDefaultLanguage=0\n";
    for (long k = 0; k < languages; ++k) {
        char section[96];
        snprintf(section, sizeof section, "[Lang%03ld]\nNAME=Language %ld\nID=%ld\nACP=1252\n", k, k, k + 1);
        text += section;
    }
    text += "[padding]\n";
    const std::string line = "key=" + std::string(59, 'x') + "\n";
    while (text.size() < padding) text += line;
    fs::path settings = g_workspace / ("catalogue-" + std::to_string(languages) + "-" + std::to_string(state.range(1)) + ".ini");
    WriteFile(settings, text.data(), text.size());
    uint32_t index = InitializeZLTlagTls();
    long long failed = 0;
    for (auto _ : state) failed += SetInitZLTlagIniFile(index, settings.c_str()) != 1;
    uint32_t id = 0;
    GetActiveLanguage(index, &id);
    UnInitializeZLTlagTls(index);
    WithdrawOverride();
    fs::remove(settings);
    if (failed || id != 1) state.SkipWithError("a load did not deliver the catalogue");
    state.counters["languages"] = static_cast<double>(languages);
    state.counters["MiB"] = static_cast<double>(text.size()) / (1 << 20);
}

BENCHMARK(BM_LookupW)->Arg(100)->Arg(10000)->Arg(65535);
BENCHMARK(BM_LookupA)->Arg(100)->Arg(10000)->Arg(65535);
BENCHMARK(BM_Dgettext)->Arg(100)->Arg(10000)->Arg(65535);
BENCHMARK(BM_LookupFloor)->Arg(100)->Arg(10000)->Arg(65535);
BENCHMARK(BM_LoadStringTable)->Arg(100)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFloor)->Arg(100)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLanguageCatalogue)->Args({100, 0})->Args({10000, 0})->Args({100, 60})->Unit(benchmark::kMillisecond);

// ---- Memory ---------------------------------------------------------------

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(statm);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t HeapBytes() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Run in a fresh process, so that no freed memory of the set-up is reused:
// prints the heap and resident growth of one table load.
int MemoryProbe(const char* settings, const char* mlgFile) {
    uint32_t index = InitializeZLTlagTls();
    int loaded = LoadCatalogue(index, settings);
    WithdrawOverride();
    if (!loaded) return 1;
    std::u16string name = Wide(mlgFile);
    SetMLGFile(index, name.c_str());
    size_t heap = HeapBytes();
    size_t resident = ResidentBytes();
    ZLTchar buffer[256];
    if (!GetLanguageStringW(index, bench::IdAt(0), buffer, 255)) return 1;
    printf("%zu %zu\n", HeapBytes() - heap, ResidentBytes() - resident);
    UnInitializeZLTlagTls(index);
    return 0;
}

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

void ReportMemory(const char* self) {
    const Catalogue& c = g_catalogues.at(65535);
    std::string command = std::string("'") + self + "' --memory-probe '" + (g_workspace / "ZLTlang.ini").string() +
                          "' '" + c.mlg[0].string() + "'";
    FILE* probe = popen(command.c_str(), "r");
    size_t heap = 0, resident = 0;
    bool ok = probe && fscanf(probe, "%zu %zu", &heap, &resident) == 2;
    if (probe) ok = pclose(probe) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "warning: the memory probe failed\n");
        return;
    }
    size_t texts = size_t(c.n) * (bench::kTextUnits + 1) * sizeof(ZLTchar);
    size_t array = size_t(c.n) * sizeof(StringEntry);
    char line[512];
    snprintf(line, sizeof line,
             "table of %u entries: texts %zu + array %zu = %zu bytes; heap in use %zu (%.2fx), resident %zu (%.2fx)",
             c.n, texts, array, texts + array, heap, double(heap) / double(texts + array), resident,
             double(resident) / double(texts + array));
    printf("%s\n", line);
    benchmark::AddCustomContext("table_entries", std::to_string(c.n));
    benchmark::AddCustomContext("table_payload_bytes", std::to_string(texts + array));
    benchmark::AddCustomContext("table_heap_bytes", std::to_string(heap));
    benchmark::AddCustomContext("table_resident_bytes", std::to_string(resident));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--memory-probe") == 0) return MemoryProbe(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Setup();
    benchmark::AddCustomContext("cpu_model", CpuModel());
    benchmark::AddCustomContext("messages_locale", g_messagesLocale.empty() ? "none" : g_messagesLocale);
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = 0;
        ReportMemory(self);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Teardown();
    return 0;
}
