// Lookups and loads of the shipped library against the peers a host would
// pick instead (glibc's gettext, ICU resource bundles, Qt's translator) on the
// same generated texts (corpus.h), and against floors: the least work a
// lookup or a load can do. Lookups ask for present ids in random order; the
// cold variants evict the caches between lookups. Loads switch the language
// and fetch one text. The memory benchmarks load a 65535-text catalogue once
// and report heap and resident growth and the peaks during the load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libintl.h>
#include <locale.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Without a peer's package its catalogue is not made and its benchmarks are left out.
#ifndef ZLT_GENRB
#define ZLT_GENRB "false"
#endif
#ifndef ZLT_LRELEASE
#define ZLT_LRELEASE "false"
#endif
#ifdef ZLT_BENCH_ICU
#include <unicode/ures.h>
#include <unicode/ustring.h>
#endif
#ifdef ZLT_BENCH_QT
#include <QString>
#include <QTranslator>
#endif

#include "ZLTlang.h"
#include "corpus.h"
#include "mlgfile.h"

namespace fs = std::filesystem;

// ---- Heap accounting --------------------------------------------------------
// The program's own malloc family forwards to glibc's and, while tracking is
// on, counts the usable bytes in use and their peak. The library and the peers
// allocate through these too.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace heap {
std::atomic<bool> tracking{false};
std::atomic<long long> inUse{0};
std::atomic<long long> peak{0};

inline void Grew(void* block) {
    if (!block || !tracking.load(std::memory_order_relaxed)) return;
    long long now = inUse.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                    static_cast<long long>(malloc_usable_size(block));
    long long high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
}
inline void Shrinks(void* block) {
    if (block && tracking.load(std::memory_order_relaxed))
        inUse.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}
void Start() {
    inUse = 0;
    peak = 0;
    tracking = true;
}
void Stop() { tracking = false; }
}  // namespace heap

extern "C" {
void* malloc(size_t bytes) {
    void* block = __libc_malloc(bytes);
    heap::Grew(block);
    return block;
}
void free(void* block) {
    heap::Shrinks(block);
    __libc_free(block);
}
void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    heap::Grew(block);
    return block;
}
void* realloc(void* block, size_t bytes) {
    heap::Shrinks(block);
    void* moved = __libc_realloc(block, bytes);
    heap::Grew(moved ? moved : (bytes ? block : nullptr));
    return moved;
}
void* memalign(size_t alignment, size_t bytes) {
    void* block = __libc_memalign(alignment, bytes);
    heap::Grew(block);
    return block;
}
void* aligned_alloc(size_t alignment, size_t bytes) { return memalign(alignment, bytes); }
int posix_memalign(void** out, size_t alignment, size_t bytes) {
    void* block = memalign(alignment, bytes);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
}

namespace {

const int kSizes[] = {100, 10000, 65535};
const size_t kOrderLength = 1 << 16;  // lookups cycle through this many random ids
const int kTextCapacity = 256;        // units (W) or bytes (A, the peers' UTF-8) of the host's buffer
const char* kQtContext = "bench";

fs::path g_workspace;
std::string g_messagesLocale;        // the locale dgettext answers in; empty when none works
std::vector<std::string> g_sources;  // English source of every id

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void WriteFile(const fs::path& file, const void* data, size_t size) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        fprintf(stderr, "cannot write %s\n", file.c_str());
        exit(1);
    }
}
void WriteFile(const fs::path& file, const std::string& text) { WriteFile(file, text.data(), text.size()); }

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// ---- Fresh catalogues for the peers' loads -------------------------------------
// gettext never unloads a catalogue and ICU keeps opened bundles in a cache
// keyed by their path, so each of their loads gets a name never used before:
// a hard link to the same file (the page cache holds it, as it holds ours).
const int kFreshLoads = 400;  // each load benchmark runs 60 iterations per repetition
// gettext's loads slow down with every domain a process has loaded (its list
// of loaded files is searched linearly), so they are timed in processes of
// their own (BM_LoadDgettext); the memory benchmark takes one fresh domain.
const int kFreshGettextDomains = 2;

struct FreshNames {
    std::vector<std::string> names;
    size_t next = 0;
    const std::string* Take() { return next < names.size() ? &names[next++] : nullptr; }
};

bool LinkFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error;
}

// One catalogue size: its files, its contexts and what each peer looks up.
struct Catalogue {
    uint32_t n = 0;
    std::vector<uint16_t> ids;    // ascending
    std::vector<uint16_t> order;  // ids to look up
    std::vector<uint32_t> rank;   // each looked-up id's position among ids
    fs::path mlg2[2], mlg8[2];    // two copies each of the 2- and 8-language files, for reloads
    std::u16string mlg2Name[2], mlg8Name[2];
    // A third copy of the 2-language file for the lookup contexts and a
    // fourth for the switching one, whose tables the reloading contexts
    // would otherwise find shared.
    std::u16string lookupName, switchName;
    uint32_t russian = ZLTLANG_NO_INDEX;  // contexts with a loaded table
    uint32_t french = ZLTLANG_NO_INDEX;
    uint32_t japanese = ZLTLANG_NO_INDEX;   // the 8-language file's Japanese block (932)
    uint32_t ukrainian = ZLTLANG_NO_INDEX;  // Russian texts with one і each (1251)
    fs::path mlgUkrainian;
    std::u16string mlgUkrainianName;
    uint32_t loader2 = ZLTLANG_NO_INDEX;  // contexts that reload on every iteration
    uint32_t loader8 = ZLTLANG_NO_INDEX;
    uint32_t switcher = ZLTLANG_NO_INDEX;  // switches between French and Russian
    std::string switchSettings;            // its own settings file, which the switches write
    std::string domain;                    // gettext domain for lookups; empty when gettext cannot translate
    fs::path icuBundle;                    // directory of genrb's root.res
    FreshNames dgettextLoads;              // domains, each a link to the catalogue's .mo
    FreshNames icuLoads;                   // directories, each with a link to root.res
    fs::path qm;                           // lrelease's .qm
    // The direct floor: every id's text and length, the texts in one pool.
    struct Slot {
        const char16_t* text;
        uint32_t units;
    };
    std::vector<Slot> direct;
    std::u16string pool;
#ifdef ZLT_BENCH_ICU
    UResourceBundle* icu = nullptr;
#endif
#ifdef ZLT_BENCH_QT
    std::unique_ptr<QTranslator> qt;
#endif
};

std::map<int, Catalogue> g_catalogues;

Catalogue& CatalogueFor(const benchmark::State& state, int argument = 0) {
    return g_catalogues.at(static_cast<int>(state.range(argument)));
}

// ---- Cache eviction -----------------------------------------------------------
// Twice the last-level cache, at least 64 MiB, read line by line.
std::vector<unsigned char> g_evictionBuffer;

void EvictCaches() {
    if (g_evictionBuffer.empty()) {
        long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
        size_t bytes = std::max<size_t>(size_t(64) << 20, llc > 0 ? 2 * static_cast<size_t>(llc) : 0);
        g_evictionBuffer.assign(bytes, 1);
    }
    unsigned sum = 0;
    for (size_t i = 0; i < g_evictionBuffer.size(); i += 64) sum += g_evictionBuffer[i];
    benchmark::DoNotOptimize(sum);
}

// ---- Memory figures -----------------------------------------------------------
struct ProcessMemory {
    long long resident = 0;      // VmRSS
    long long residentPeak = 0;  // VmHWM
};

ProcessMemory ReadProcessMemory() {
    ProcessMemory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.resident = std::atoll(line.c_str() + 6) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) m.residentPeak = std::atoll(line.c_str() + 6) * 1024;
    }
    return m;
}

// Lets VmHWM start again from the current resident size.
bool ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

long long HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// ---- gettext -------------------------------------------------------------------

bool TrySetLocale(const char* name) {
    if (!setlocale(LC_ALL, name)) return false;
    g_messagesLocale = name;
    return true;
}

// A real locale, since the C locale never translates: an installed one, or one
// generated with localedef into the workspace.
void ChooseLocale() {
    unsetenv("LANGUAGE");  // it would take precedence over the locale
    if (TrySetLocale("ru_RU.UTF-8") || TrySetLocale("en_US.UTF-8") || TrySetLocale("ja_JP.UTF-8")) return;
    fs::path definitions = g_workspace / "locales";
    fs::create_directories(definitions);
    if (!Run("localedef -i en_US -f UTF-8 " + Quoted(definitions / "en_US.UTF-8"))) return;
    setenv("LOCPATH", definitions.c_str(), 1);
    TrySetLocale("en_US.UTF-8");
}

fs::path MessagesDirectory() {
    return g_workspace / "locale" / g_messagesLocale.substr(0, g_messagesLocale.find('.')) / "LC_MESSAGES";
}

// The .mo of the Russian texts, made by msgfmt, under the domain names given.
bool MakeMessageCatalogue(const Catalogue& c, const std::vector<std::string>& domains) {
    if (g_messagesLocale.empty()) return false;
    fs::create_directories(MessagesDirectory());
    fs::path po = g_workspace / ("texts" + std::to_string(c.n) + ".po");
    std::string text = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (uint16_t id : c.ids)
        text +=
            "\nmsgid \"" + g_sources[id] + "\"\nmsgstr \"" + corpus::Utf8(corpus::Text(corpus::kRussian, id)) + "\"\n";
    WriteFile(po, text);
    for (const std::string& domain : domains)
        if (!Run(std::string(ZLT_MSGFMT) + " -o " + Quoted(MessagesDirectory() / (domain + ".mo")) + " " + Quoted(po)))
            return false;
    return true;
}

// dgettext and a copy of its text into the host's buffer.
bool Dgettext(const char* domain, uint16_t id, char* buffer) {
    const char* source = g_sources[id].c_str();
    const char* text = dgettext(domain, source);
    size_t bytes = strlen(text);
    if (bytes >= kTextCapacity) bytes = kTextCapacity - 1;
    memcpy(buffer, text, bytes);
    buffer[bytes] = 0;
    return text != source;
}

// ---- ICU -----------------------------------------------------------------------

std::string IcuKey(uint16_t id) {
    char key[8];
    snprintf(key, sizeof key, "s%05u", unsigned(id));
    return key;
}

// A root bundle of the Russian texts, keyed s00000 to s65535, made by genrb.
bool MakeIcuBundle(const Catalogue& c, const fs::path& directory) {
    fs::create_directories(directory);
    fs::path source = directory / "root.txt";
    std::string text = "\xEF\xBB\xBFroot:table(nofallback) {\n";
    for (uint16_t id : c.ids) text += IcuKey(id) + "{\"" + corpus::Utf8(corpus::Text(corpus::kRussian, id)) + "\"}\n";
    text += "}\n";
    WriteFile(source, text);
    // genrb takes minutes on 65535 keys: with ZLT_BENCH_CACHE set, a bundle
    // made before from the same source is copied instead.
    const char* cache = getenv("ZLT_BENCH_CACHE");
    fs::path cached = cache && *cache ? fs::path(cache) / ("icu" + std::to_string(c.n)) : fs::path();
    std::error_code error;
    if (!cached.empty() && fs::exists(cached / "root.res")) {
        std::ifstream in(cached / "root.txt", std::ios::binary);
        std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (before == text && fs::copy_file(cached / "root.res", directory / "root.res", error)) return true;
    }
    if (!Run(std::string(ZLT_GENRB) + " -q -d " + Quoted(directory) + " " + Quoted(source)) ||
        !fs::exists(directory / "root.res"))
        return false;
    if (!cached.empty()) {
        fs::create_directories(cached, error);
        fs::copy_file(directory / "root.res", cached / "root.res", fs::copy_options::overwrite_existing, error);
        fs::copy_file(source, cached / "root.txt", fs::copy_options::overwrite_existing, error);
    }
    return true;
}

#ifdef ZLT_BENCH_ICU
UResourceBundle* OpenIcu(const fs::path& directory) {
    UErrorCode status = U_ZERO_ERROR;
    std::string path = directory.string() + "/";
    UResourceBundle* bundle = ures_open(path.c_str(), "root", &status);
    if (U_FAILURE(status)) {
        if (bundle) ures_close(bundle);
        return nullptr;
    }
    return bundle;
}

int CopyIcuText(const UChar* text, int32_t units, char16_t* buffer) {
    if (!text) return 0;
    if (units >= kTextCapacity) units = kTextCapacity - 1;
    memcpy(buffer, text, sizeof(char16_t) * static_cast<size_t>(units));
    buffer[units] = 0;
    return 1;
}

int IcuByKey(UResourceBundle* bundle, const char* key, char16_t* buffer) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    const UChar* text = ures_getStringByKey(bundle, key, &units, &status);
    return U_SUCCESS(status) && CopyIcuText(text, units, buffer);
}

int IcuByIndex(UResourceBundle* bundle, uint32_t index, char16_t* buffer) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    const UChar* text = ures_getStringByIndex(bundle, static_cast<int32_t>(index), &units, &status);
    return U_SUCCESS(status) && CopyIcuText(text, units, buffer);
}
#endif

// ---- Qt ------------------------------------------------------------------------

std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A .qm of the Russian texts in one context, made by lrelease.
bool MakeQtCatalogue(Catalogue& c) {
    fs::path ts = g_workspace / ("texts" + std::to_string(c.n) + ".ts");
    c.qm = g_workspace / ("texts" + std::to_string(c.n) + ".qm");
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"ru_RU\">\n"
        "<context>\n<name>" +
        std::string(kQtContext) + "</name>\n";
    for (uint16_t id : c.ids)
        text += "<message><source>" + XmlEscaped(g_sources[id]) + "</source><translation>" +
                XmlEscaped(corpus::Utf8(corpus::Text(corpus::kRussian, id))) + "</translation></message>\n";
    text += "</context>\n</TS>\n";
    WriteFile(ts, text);
    return Run(std::string(ZLT_LRELEASE) + " -silent " + Quoted(ts) + " -qm " + Quoted(c.qm)) && fs::exists(c.qm);
}

#ifdef ZLT_BENCH_QT
int QtTranslate(const QTranslator& translator, uint16_t id, char16_t* buffer) {
    QString text = translator.translate(kQtContext, g_sources[id].c_str());
    int units = std::min<int>(text.size(), kTextCapacity - 1);
    memcpy(buffer, text.utf16(), sizeof(char16_t) * static_cast<size_t>(units));
    buffer[units] = 0;
    return !text.isEmpty();
}
#endif

// ---- Set-up ----------------------------------------------------------------------

// A Russian text with one letter, in its middle, made Ukrainian's і: a
// letter of 1251 outside the run of а to я.
std::u16string UkrainianText(uint16_t id) {
    std::u16string text = corpus::Text(corpus::kRussian, id);
    size_t at = text.size() / 2;
    while (at < text.size() && text[at] == u' ') ++at;
    if (at < text.size()) text[at] = u'\u0456';
    return text;
}

std::vector<uint8_t> MlgImage(const Catalogue& c, int languages, bool ukrainian = false) {
    std::vector<uint16_t> fileOrder = corpus::FileOrder(c.ids);
    std::vector<mlg::Block> blocks(static_cast<size_t>(languages));
    for (int language = 0; language < languages; ++language) {
        blocks[language].language = static_cast<uint16_t>(language);
        for (uint16_t id : fileOrder) {
            mlg::Entry entry;
            entry.id = id;
            entry.text = ukrainian && language == corpus::kRussian ? UkrainianText(id) : corpus::Text(language, id);
            blocks[language].entries.push_back(entry);
        }
    }
    return mlg::Build(blocks).bytes;
}

// A settings file of the eight languages whose default is language.
std::string SettingsText(int language) {
    std::string text = "[main]\nNumberLangs=8\nDefaultLanguage=" + std::to_string(language) + "\n";
    for (int k = 0; k < 8; ++k) {
        char section[16];
        snprintf(section, sizeof section, "[Lang%03d]", k);
        text += std::string(section) + "\nNAME=" + corpus::kLanguages[k].name +
                "\nID=" + std::to_string(corpus::kLanguages[k].languageId) +
                "\nACP=" + std::to_string(corpus::kLanguages[k].codePage) + "\n";
    }
    return text;
}

fs::path SettingsFile(int language) { return g_workspace / ("ZLTlang" + std::to_string(language) + ".ini"); }

// Gives the context the catalogue of the settings file with language as its
// default. The settings-file override is shared by every process of this
// user and other programs may set theirs at any moment, so the catalogue is
// checked by its language ID and loaded again when it came from elsewhere.
bool LoadCatalogue(uint32_t index, int language) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint32_t id = 0;
        if (SetInitZLTlagIniFile(index, SettingsFile(language).c_str()) && GetActiveLanguage(index, &id) &&
            id == corpus::kLanguages[language].languageId)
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

uint32_t NewContext(int language, bool& ok) {
    uint32_t index = InitializeZLTlagTls();
    ok &= index != ZLTLANG_NO_INDEX && LoadCatalogue(index, language);
    return index;
}

void WriteMlgFiles(Catalogue& c) {
    for (int languages : {2, 8}) {
        std::vector<uint8_t> image = MlgImage(c, languages);
        for (int copy = 0; copy < 2; ++copy) {
            fs::path file = g_workspace / ("texts" + std::to_string(c.n) + "-" + std::to_string(languages) +
                                           (copy ? "b" : "a") + ".mlg");
            WriteFile(file, image.data(), image.size());
            (languages == 2 ? c.mlg2 : c.mlg8)[copy] = file;
            (languages == 2 ? c.mlg2Name : c.mlg8Name)[copy] = Wide(file.string());
        }
    }
    {
        std::vector<uint8_t> image = MlgImage(c, 2);
        fs::path file = g_workspace / ("texts" + std::to_string(c.n) + "-2c.mlg");
        WriteFile(file, image.data(), image.size());
        c.lookupName = Wide(file.string());
        fs::path switched = g_workspace / ("texts" + std::to_string(c.n) + "-2d.mlg");
        WriteFile(switched, image.data(), image.size());
        c.switchName = Wide(switched.string());
    }
    std::vector<uint8_t> image = MlgImage(c, 2, true);
    c.mlgUkrainian = g_workspace / ("texts" + std::to_string(c.n) + "-uk.mlg");
    WriteFile(c.mlgUkrainian, image.data(), image.size());
    c.mlgUkrainianName = Wide(c.mlgUkrainian.string());
}

void BuildDirectFloor(Catalogue& c) {
    size_t units = 0;
    for (uint16_t id : c.ids) units += corpus::Text(corpus::kRussian, id).size() + 1;
    c.pool.reserve(units);
    std::vector<size_t> at(65536, SIZE_MAX);
    std::vector<uint32_t> length(65536, 0);
    for (uint16_t id : c.ids) {
        std::u16string text = corpus::Text(corpus::kRussian, id);
        at[id] = c.pool.size();
        length[id] = static_cast<uint32_t>(text.size());
        c.pool += text;
        c.pool += u'\0';
    }
    c.direct.assign(65536, {nullptr, 0});
    for (uint32_t id = 0; id < 65536; ++id)
        if (at[id] != SIZE_MAX) c.direct[id] = {c.pool.data() + at[id], length[id]};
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
    g_sources = corpus::Sources();
    for (int language : {corpus::kFrench, corpus::kRussian, corpus::kJapanese})
        WriteFile(SettingsFile(language), SettingsText(language));

    bool contexts = true;
    for (int n : kSizes) {
        Catalogue& c = g_catalogues[n];
        c.n = static_cast<uint32_t>(n);
        c.ids = corpus::Ids(c.n);
        c.order = corpus::LookupOrder(c.ids, kOrderLength);
        for (uint16_t id : c.order)
            c.rank.push_back(static_cast<uint32_t>(std::lower_bound(c.ids.begin(), c.ids.end(), id) - c.ids.begin()));
        WriteMlgFiles(c);
        std::string suffix = std::to_string(n);
        c.domain = "zltbench" + suffix;
        if (!MakeMessageCatalogue(c, {c.domain})) c.domain.clear();
        c.icuBundle = g_workspace / ("icu" + suffix);
        if (!MakeIcuBundle(c, c.icuBundle)) c.icuBundle.clear();
        for (int k = 0; k < kFreshGettextDomains && !c.domain.empty(); ++k) {
            std::string domain = "zltload" + suffix + "-" + std::to_string(k);
            if (LinkFile(MessagesDirectory() / (c.domain + ".mo"), MessagesDirectory() / (domain + ".mo")))
                c.dgettextLoads.names.push_back(domain);
        }
        for (int k = 0; k < kFreshLoads && !c.icuBundle.empty(); ++k) {
            fs::path directory = g_workspace / ("icu" + suffix + "-" + std::to_string(k));
            if (LinkFile(c.icuBundle / "root.res", directory / "root.res")) c.icuLoads.names.push_back(directory);
        }
        if (!MakeQtCatalogue(c)) c.qm.clear();
        BuildDirectFloor(c);
        c.russian = NewContext(corpus::kRussian, contexts);
        c.french = NewContext(corpus::kFrench, contexts);
        c.japanese = NewContext(corpus::kJapanese, contexts);
        c.ukrainian = NewContext(corpus::kRussian, contexts);
        c.loader2 = NewContext(corpus::kRussian, contexts);
        c.loader8 = NewContext(corpus::kRussian, contexts);
        fs::path switchSettings = g_workspace / ("switch" + suffix + ".ini");
        WriteFile(switchSettings, SettingsText(corpus::kRussian));
        c.switchSettings = switchSettings.string();
        c.switcher = InitializeZLTlagTls();
        contexts &= c.switcher != ZLTLANG_NO_INDEX;
    }
    WithdrawOverride();
    if (!contexts) {
        fprintf(stderr, "the settings files in %s could not be loaded\n", g_workspace.c_str());
        exit(1);
    }
    // The library shares no table of a file written less than three seconds
    // ago (its times might not show a write made now), as a host's files
    // are not: the files settle before the first loads.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    for (auto& [n, c] : g_catalogues) {
        ZLTchar buffer[kTextCapacity];
        for (uint32_t index : {c.russian, c.french}) {
            SetMLGFile(index, c.lookupName.c_str());
            GetLanguageStringW(index, c.ids[0], buffer, kTextCapacity - 1);  // loads the table
        }
        SetMLGFile(c.loader2, c.mlg2Name[0].c_str());
        GetLanguageStringW(c.loader2, c.ids[0], buffer, kTextCapacity - 1);
        for (uint32_t index : {c.loader8, c.japanese}) {
            SetMLGFile(index, c.mlg8Name[0].c_str());
            GetLanguageStringW(index, c.ids[0], buffer, kTextCapacity - 1);
        }
        SetMLGFile(c.ukrainian, c.mlgUkrainianName.c_str());
        GetLanguageStringW(c.ukrainian, c.ids[0], buffer, kTextCapacity - 1);
        if (!c.domain.empty()) bindtextdomain(c.domain.c_str(), (g_workspace / "locale").c_str());
#ifdef ZLT_BENCH_ICU
        if (!c.icuBundle.empty()) c.icu = OpenIcu(c.icuBundle);
#endif
#ifdef ZLT_BENCH_QT
        if (!c.qm.empty()) {
            c.qt = std::make_unique<QTranslator>();
            if (!c.qt->load(QString::fromStdString(c.qm.string()))) c.qt.reset();
        }
#endif
    }
}

void Teardown() {
    for (auto& [n, c] : g_catalogues) {
        for (uint32_t index : {c.russian, c.french, c.japanese, c.ukrainian, c.loader2, c.loader8, c.switcher})
            UnInitializeZLTlagTls(index);
#ifdef ZLT_BENCH_ICU
        if (c.icu) ures_close(c.icu);
#endif
#ifdef ZLT_BENCH_QT
        c.qt.reset();
#endif
    }
    std::error_code ignored;
    fs::remove_all(g_workspace, ignored);
}

bool SameText(const char16_t* got, int language, uint16_t id) { return got == corpus::Text(language, id); }

// ---- Lookups -----------------------------------------------------------------

// Each lookup benchmark checks its first answer, then cycles through the ids;
// the cold ones evict the caches before each lookup, outside the timing.
template <class Lookup>
void Lookups(benchmark::State& state, Lookup lookup) {
    size_t i = 0;
    for (auto _ : state) {
        int found = lookup(i++ & (kOrderLength - 1));
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
}

template <class Lookup>
void ColdLookups(benchmark::State& state, Lookup lookup) {
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & (kOrderLength - 1);
        EvictCaches();
        auto start = std::chrono::steady_clock::now();
        int found = lookup(k);
        auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(start, end));
    }
}

void BM_LookupW(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    ZLTchar buffer[kTextCapacity];
    if (!GetLanguageStringW(c.russian, c.order[0], buffer, kTextCapacity - 1) ||
        !SameText(buffer, corpus::kRussian, c.order[0]))
        return state.SkipWithError("GetLanguageStringW does not return the catalogue's text");
    Lookups(state, [&](size_t k) { return GetLanguageStringW(c.russian, c.order[k], buffer, kTextCapacity - 1); });
}

void BM_LookupWCold(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    ZLTchar buffer[kTextCapacity];
    ColdLookups(state, [&](size_t k) { return GetLanguageStringW(c.russian, c.order[k], buffer, kTextCapacity - 1); });
}

// Arguments: the code page (1252: the French context, 1251: the Russian one,
// 932: the Japanese one), N.
void BM_LookupA(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state, 1);
    const int codePage = static_cast<int>(state.range(0));
    const int language = codePage == 1252 ? corpus::kFrench : codePage == 932 ? corpus::kJapanese : corpus::kRussian;
    uint32_t index = codePage == 1252 ? c.french : codePage == 932 ? c.japanese : c.russian;
    char buffer[kTextCapacity];
    std::u16string expected = corpus::Text(language, c.order[0]);
    // Every character of the texts is one byte in its code page, two in 932.
    const size_t bytes = expected.size() * (codePage == 932 ? 2 : 1);
    if (!GetLanguageStringA(index, c.order[0], buffer, kTextCapacity) || strlen(buffer) != bytes ||
        static_cast<unsigned char>(buffer[0]) < 0x80 - (codePage == 1252 ? 0x80 : 0))
        return state.SkipWithError("GetLanguageStringA does not return the catalogue's text in its code page");
    Lookups(state, [&](size_t k) { return GetLanguageStringA(index, c.order[k], buffer, kTextCapacity); });
}

// The same for 1251 and Russian texts with one і each (Ukrainian's letter,
// outside the run of а to я).
void BM_LookupAUkrainian(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    char buffer[kTextCapacity];
    const std::u16string expected = UkrainianText(c.order[0]);
    if (!GetLanguageStringA(c.ukrainian, c.order[0], buffer, kTextCapacity) || strlen(buffer) != expected.size() ||
        !strchr(buffer, '\xB3'))
        return state.SkipWithError("GetLanguageStringA does not return the Ukrainian text in 1251");
    Lookups(state, [&](size_t k) { return GetLanguageStringA(c.ukrainian, c.order[k], buffer, kTextCapacity); });
}

// GetLanguageStringU8 of the Russian texts (two bytes a letter).
void BM_LookupU8(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    char buffer[kTextCapacity];
    if (!GetLanguageStringU8(c.russian, c.order[0], buffer, kTextCapacity) ||
        buffer != corpus::Utf8(corpus::Text(corpus::kRussian, c.order[0])))
        return state.SkipWithError("GetLanguageStringU8 does not return the catalogue's text");
    Lookups(state, [&](size_t k) { return GetLanguageStringU8(c.russian, c.order[k], buffer, kTextCapacity); });
}

// GetLanguageStringA into a host buffer of range(0) bytes (the French
// context, N range(1)): the cost should follow the text, not the buffer.
void BM_LookupABuffer(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state, 1);
    std::vector<char> buffer(static_cast<size_t>(state.range(0)));
    const int size = static_cast<int>(buffer.size());
    if (!GetLanguageStringA(c.french, c.order[0], buffer.data(), size) ||
        strlen(buffer.data()) != corpus::Text(corpus::kFrench, c.order[0]).size())
        return state.SkipWithError("GetLanguageStringA does not return the catalogue's text");
    Lookups(state, [&](size_t k) { return GetLanguageStringA(c.french, c.order[k], buffer.data(), size); });
}

// gettext's lookups slow down with every domain a process has loaded, so each
// catalogue size is looked up in processes of its own (GettextLookupProbe):
// each iteration starts one, which binds only that size's domain. With
// UseManualTime the figure is the mean of the probes' times per lookup.
std::string g_self;  // this program's file

// Runs command, which prints one number, and gives that number; -1 when it fails.
double ProbeNumber(const std::string& command) {
    FILE* probe = popen(command.c_str(), "r");
    double value = -1;
    bool ok = probe && fscanf(probe, "%lf", &value) == 1;
    if (probe) ok = pclose(probe) == 0 && ok;
    return ok ? value : -1;
}

void DgettextLookups(benchmark::State& state, bool cold) {
    Catalogue& c = CatalogueFor(state);
    if (c.domain.empty()) return state.SkipWithError("no locale or no msgfmt: dgettext cannot translate here");
    std::string command = Quoted(g_self) + " --gettext-lookups " + Quoted(g_workspace / "locale") + " '" +
                          g_messagesLocale + "' " + c.domain + " " + std::to_string(c.n) + (cold ? " cold" : " warm");
    for (auto _ : state) {
        double seconds = ProbeNumber(command);
        if (seconds < 0) return state.SkipWithError("the gettext lookup probe failed");
        state.SetIterationTime(seconds);
    }
}

// dgettext, then the text copied into the host's buffer, as a host reads it.
void BM_Dgettext(benchmark::State& state) { DgettextLookups(state, false); }
void BM_DgettextCold(benchmark::State& state) { DgettextLookups(state, true); }

// The probe: binds domain (the catalogue of n texts), checks that it
// translates and runs through the lookup order once, then prints the seconds
// per lookup: of kOrderLength lookups in a row (warm), or the mean of 100
// lookups each after the caches are evicted (cold).
int GettextLookupProbe(char** argv) {
    const char* locale = argv[0];
    unsetenv("LANGUAGE");
    if (!setlocale(LC_ALL, argv[1])) return 1;
    const char* domain = argv[2];
    const uint32_t n = static_cast<uint32_t>(std::atol(argv[3]));
    const bool cold = strcmp(argv[4], "cold") == 0;
    if (n == 0 || n > 65535) return 1;
    g_sources = corpus::Sources();
    const std::vector<uint16_t> order = corpus::LookupOrder(corpus::Ids(n), kOrderLength);
    bindtextdomain(domain, locale);
    char buffer[kTextCapacity];
    if (!Dgettext(domain, order[0], buffer) || corpus::Utf8(corpus::Text(corpus::kRussian, order[0])) != buffer)
        return 1;
    int found = 0;
    for (uint16_t id : order) found += Dgettext(domain, id, buffer);
    if (found != static_cast<int>(order.size())) return 1;
    double seconds = 0;
    size_t lookups = 0;
    if (cold) {
        for (size_t k = 0; k < 100; ++k) {
            EvictCaches();
            auto start = std::chrono::steady_clock::now();
            found = Dgettext(domain, order[k], buffer);
            seconds += Seconds(start, std::chrono::steady_clock::now());
            benchmark::DoNotOptimize(found);
            ++lookups;
        }
    } else {
        auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 4; ++pass)
            for (uint16_t id : order) {
                found = Dgettext(domain, id, buffer);
                benchmark::DoNotOptimize(found);
                benchmark::ClobberMemory();
                ++lookups;
            }
        seconds = Seconds(start, std::chrono::steady_clock::now());
    }
    printf("%.12f\n", seconds / static_cast<double>(lookups));
    return 0;
}

#ifdef ZLT_BENCH_ICU
std::vector<std::string> IcuKeys(const Catalogue& c) {
    std::vector<std::string> keys;
    for (uint16_t id : c.order) keys.push_back(IcuKey(id));
    return keys;
}

bool IcuReady(benchmark::State& state, const Catalogue& c) {
    char16_t buffer[kTextCapacity];
    if (c.icu && IcuByKey(c.icu, IcuKey(c.order[0]).c_str(), buffer) && SameText(buffer, corpus::kRussian, c.order[0]))
        return true;
    state.SkipWithError("the ICU bundle does not return the catalogue's text");
    return false;
}

// ures_getStringByKey, then a copy of the text into the host's buffer.
void BM_IcuByKey(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!IcuReady(state, c)) return;
    std::vector<std::string> keys = IcuKeys(c);
    char16_t buffer[kTextCapacity];
    Lookups(state, [&](size_t k) { return IcuByKey(c.icu, keys[k].c_str(), buffer); });
}

void BM_IcuByKeyCold(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!IcuReady(state, c)) return;
    std::vector<std::string> keys = IcuKeys(c);
    char16_t buffer[kTextCapacity];
    ColdLookups(state, [&](size_t k) { return IcuByKey(c.icu, keys[k].c_str(), buffer); });
}

// ures_getStringByIndex: the host holds the table position instead of a key.
void BM_IcuByIndex(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!IcuReady(state, c)) return;
    char16_t buffer[kTextCapacity];
    if (!IcuByIndex(c.icu, c.rank[0], buffer) || !SameText(buffer, corpus::kRussian, c.order[0]))
        return state.SkipWithError("the ICU bundle's index does not match the ids");
    Lookups(state, [&](size_t k) { return IcuByIndex(c.icu, c.rank[k], buffer); });
}
#endif

#ifdef ZLT_BENCH_QT
bool QtReady(benchmark::State& state, const Catalogue& c) {
    char16_t buffer[kTextCapacity];
    if (c.qt && QtTranslate(*c.qt, c.order[0], buffer) && SameText(buffer, corpus::kRussian, c.order[0])) return true;
    state.SkipWithError("the Qt translator does not return the catalogue's text");
    return false;
}

// QTranslator::translate by context and source, then a copy of the text.
void BM_QtTranslate(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!QtReady(state, c)) return;
    char16_t buffer[kTextCapacity];
    Lookups(state, [&](size_t k) { return QtTranslate(*c.qt, c.order[k], buffer); });
}

void BM_QtTranslateCold(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!QtReady(state, c)) return;
    char16_t buffer[kTextCapacity];
    ColdLookups(state, [&](size_t k) { return QtTranslate(*c.qt, c.order[k], buffer); });
}
#endif

// The C library's memcpy, called as the library calls it: through a pointer
// the compiler cannot see through, so that it inlines no copy of its own.
void* (*volatile g_memcpy)(void*, const void*, size_t) = memcpy;

// The least a lookup by id can do: one slot of a 65536-slot array of text and
// length, then one call of the C library's memcpy.
void BM_FloorDirect(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    const Catalogue::Slot* table = c.direct.data();
    char16_t buffer[kTextCapacity];
    void* (*copy)(void*, const void*, size_t) = g_memcpy;
    Lookups(state, [&](size_t k) {
        const Catalogue::Slot& direct = table[c.order[k]];
        if (!direct.text) return 0;
        uint32_t units = std::min<uint32_t>(direct.units, kTextCapacity - 1);
        copy(buffer, direct.text, sizeof(char16_t) * units);
        buffer[units] = 0;
        return 1;
    });
}

// ---- Loads -------------------------------------------------------------------

// One language switch per iteration: the context alternates between two
// names of the same file, so every lookup finds a changed name and reloads.
void Reloads(benchmark::State& state, const Catalogue& c, uint32_t index, const std::u16string* names) {
    ZLTchar buffer[kTextCapacity];
    int copy = 0;
    long long failures = 0;
    for (auto _ : state) {
        copy ^= 1;
        SetMLGFile(index, names[copy].c_str());
        failures += !GetLanguageStringW(index, c.order[0], buffer, kTextCapacity - 1);
    }
    if (failures || !SameText(buffer, corpus::kRussian, c.order[0]))
        state.SkipWithError("a load did not deliver the catalogue's text");
    state.counters["entries"] = c.n;
}

void BM_Load(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    Reloads(state, c, c.loader2, c.mlg2Name);
}

void BM_Load8(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    Reloads(state, c, c.loader8, c.mlg8Name);
}

// The least a load can do: the active block (language 1, the last block of
// the 2-language file) read with one pread into a fresh allocation, the texts
// left in place, and one pass over its entries writing the library's index
// layout, a bitmap of the ids present and each one's offset (only the
// bitmap cleared first); the table it replaces is released. BM_LoadFloorOpen
// opens the file, reads its header for the block's offset, and closes it
// again, as a load does; BM_LoadFloor reads the block from a descriptor
// kept open.
struct FloorTable {
    unsigned char* block = nullptr;
    uint64_t* present = nullptr;  // 1024 words, then 65536 offsets
    uint32_t* textAt = nullptr;
};

void ReleaseFloorTable(FloorTable& table) {
    free(table.block);
    free(table.present);
    table = FloorTable{};
}

uint32_t Be16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const unsigned char* p) { return (Be16(p) << 16) | Be16(p + 2); }

// The block's offset and size in the file open as fd; false when unread.
bool FloorLocate(int fd, uint32_t* first, size_t* bytes) {
    struct stat info;
    unsigned char head[8 + 4 * 2];
    if (fstat(fd, &info) != 0 || pread(fd, head, sizeof head, 0) != sizeof head) return false;
    *first = Be32(head + 12);
    *bytes = static_cast<size_t>(info.st_size) - *first;
    return true;
}

bool FloorRead(int fd, uint32_t first, size_t bytes, FloorTable& table) {
    unsigned char* block = static_cast<unsigned char*>(malloc(bytes ? bytes : 1));
    if (pread(fd, block, bytes, first) != static_cast<ssize_t>(bytes)) {
        free(block);
        return false;
    }
    ReleaseFloorTable(table);
    table.block = block;
    table.present = static_cast<uint64_t*>(malloc(1024 * sizeof(uint64_t) + 65536 * sizeof(uint32_t)));
    table.textAt = reinterpret_cast<uint32_t*>(table.present + 1024);
    memset(table.present, 0, 1024 * sizeof(uint64_t));
    uint32_t count = Be32(block + 2);
    uint32_t at = 6;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = Be16(block + at + 2);
        table.present[id >> 6] |= uint64_t(1) << (id & 63);
        table.textAt[id] = at + 6;
        at += 6 + 2 * Be16(block + at + 4);
    }
    return true;
}

bool FloorTextIs(const FloorTable& table, uint16_t id, const std::u16string& text) {
    if (!table.present || !((table.present[id >> 6] >> (id & 63)) & 1)) return false;
    const unsigned char* at = table.block + table.textAt[id];
    std::u16string got;
    for (size_t k = 0; k < text.size(); ++k) got += static_cast<char16_t>(at[2 * k] | (at[2 * k + 1] << 8));
    return got == text;
}

void FloorLoads(benchmark::State& state, bool open) {
    Catalogue& c = CatalogueFor(state);
    FloorTable table;
    int copy = 0;
    bool ok = true;
    int fds[2] = {::open(c.mlg2[0].c_str(), O_RDONLY), ::open(c.mlg2[1].c_str(), O_RDONLY)};
    for (auto _ : state) {
        copy ^= 1;
        uint32_t first = 0;
        size_t bytes = 0;
        if (open) {
            int fd = ::open(c.mlg2[copy].c_str(), O_RDONLY);
            ok &= fd >= 0 && FloorLocate(fd, &first, &bytes) && FloorRead(fd, first, bytes, table);
            if (fd >= 0) close(fd);
        } else {
            ok &= FloorLocate(fds[copy], &first, &bytes) && FloorRead(fds[copy], first, bytes, table);
        }
        benchmark::DoNotOptimize(table.present);
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    if (!ok || !FloorTextIs(table, c.ids[0], corpus::Text(corpus::kRussian, c.ids[0])))
        state.SkipWithError("the floor load did not build the table");
    ReleaseFloorTable(table);
    state.counters["entries"] = c.n;
}

void BM_LoadFloor(benchmark::State& state) { FloorLoads(state, false); }
void BM_LoadFloorOpen(benchmark::State& state) { FloorLoads(state, true); }

// A new thread's first text while another context holds the table: a new
// context (InitializeZLTlagTls, which loads the catalogue), SetMLGFile and
// the first GetLanguageStringW, which finds the table shared; the context is
// destroyed outside the timing. The Russian settings file is the override
// meanwhile, so that each new context reads its eight languages.
void BM_NewContextFirstText(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    ZLTchar buffer[kTextCapacity];
    const uint32_t scratch = InitializeZLTlagTls();
    if (!LoadCatalogue(scratch, corpus::kRussian)) {
        UnInitializeZLTlagTls(scratch);
        WithdrawOverride();
        return state.SkipWithError("the settings override could not be set");
    }
    long long failures = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const uint32_t index = InitializeZLTlagTls();
        SetMLGFile(index, c.lookupName.c_str());
        failures += !GetLanguageStringW(index, c.order[0], buffer, kTextCapacity - 1);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(start, end));
        UnInitializeZLTlagTls(index);
    }
    UnInitializeZLTlagTls(scratch);
    WithdrawOverride();
    if (failures || !SameText(buffer, corpus::kRussian, c.order[0]))
        state.SkipWithError("a new context did not deliver the catalogue's text");
}

// A language switch from the language menu: SetActiveLanguage to the other
// language, which writes the settings file, then the first text, which loads
// the new language's block. Back and forth between French and Russian.
void BM_Switch(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    uint32_t index = c.switcher;
    if (SetInitZLTlagIniFile(index, c.switchSettings.c_str()) != 1 || SetMLGFile(index, c.switchName.c_str()) != 1)
        return state.SkipWithError("the switching context could not be set up");
    const uint32_t ids[2] = {corpus::kLanguages[corpus::kFrench].languageId,
                             corpus::kLanguages[corpus::kRussian].languageId};
    ZLTchar buffer[kTextCapacity];
    int next = 0;
    long long failures = 0;
    for (auto _ : state) {
        next ^= 1;
        failures += SetActiveLanguage(index, ids[next]) != 1;
        failures += !GetLanguageStringW(index, c.order[0], buffer, kTextCapacity - 1);
    }
    WithdrawOverride();
    if (failures) state.SkipWithError("a switch did not deliver the language's text");
    state.counters["entries"] = c.n;
}

// SetActiveLanguage to the language already active and stored, then a text:
// what a host pays that sets the language before every batch of lookups.
void BM_SwitchSame(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    uint32_t index = c.switcher;
    if (SetInitZLTlagIniFile(index, c.switchSettings.c_str()) != 1 || SetMLGFile(index, c.switchName.c_str()) != 1)
        return state.SkipWithError("the switching context could not be set up");
    const uint32_t russian = corpus::kLanguages[corpus::kRussian].languageId;
    ZLTchar buffer[kTextCapacity];
    long long failures = SetActiveLanguage(index, russian) != 1;
    for (auto _ : state) {
        failures += SetActiveLanguage(index, russian) != 1;
        failures += !GetLanguageStringW(index, c.order[0], buffer, kTextCapacity - 1);
    }
    WithdrawOverride();
    if (failures || !SameText(buffer, corpus::kRussian, c.order[0]))
        state.SkipWithError("SetActiveLanguage did not keep the language's text");
    state.counters["entries"] = c.n;
}

// Each iteration loads a catalogue the process has not seen: fresh is the
// peer's load of one fresh name, 1 when it delivered the text.
template <class Load>
void FreshLoads(benchmark::State& state, FreshNames& names, Load load) {
    long long failures = 0;
    for (auto _ : state) {
        const std::string* name = names.Take();
        if (!name) return state.SkipWithError("no fresh catalogue left: raise kFreshLoads");
        failures += !load(*name);
    }
    if (failures) state.SkipWithError("a load did not deliver the catalogue's text");
}

// bindtextdomain and the first dgettext of the catalogue, timed in a new
// process of this program (GettextLoadProbe) that has looked up a text of
// another domain first, so that gettext's one-time set-up is not counted.

void BM_LoadDgettext(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (c.domain.empty()) return state.SkipWithError("no locale or no msgfmt: dgettext cannot translate here");
    // The warm-up domain: a link to the 100-text catalogue under another name.
    const Catalogue& warm = g_catalogues.at(100);
    if (warm.dgettextLoads.names.empty()) return state.SkipWithError("no domain for the warm-up");
    std::string command = Quoted(g_self) + " --gettext-load " + Quoted(g_workspace / "locale") + " '" +
                          g_messagesLocale + "' " + warm.dgettextLoads.names.back() + " '" + g_sources[warm.ids[0]] +
                          "' " + c.domain + " '" + g_sources[c.order[0]] + "'";
    for (auto _ : state) {
        double seconds = ProbeNumber(command);
        if (seconds < 0) return state.SkipWithError("the gettext load probe failed");
        state.SetIterationTime(seconds);
    }
    state.counters["entries"] = c.n;
}

// The probe: prints the seconds that bindtextdomain and the first dgettext
// of domain take, after a lookup in warmDomain.
int GettextLoadProbe(char** argv) {
    const char* locale = argv[0];
    unsetenv("LANGUAGE");
    if (!setlocale(LC_ALL, argv[1])) return 1;
    char buffer[kTextCapacity];
    bindtextdomain(argv[2], locale);
    if (dgettext(argv[2], argv[3]) == argv[3]) return 1;
    auto start = std::chrono::steady_clock::now();
    bindtextdomain(argv[4], locale);
    const char* text = dgettext(argv[4], argv[5]);
    size_t bytes = std::min(strlen(text), size_t(kTextCapacity - 1));
    memcpy(buffer, text, bytes);
    buffer[bytes] = 0;
    double seconds = Seconds(start, std::chrono::steady_clock::now());
    if (text == argv[5]) return 1;
    printf("%.9f\n", seconds);
    return 0;
}

#ifdef ZLT_BENCH_ICU
// ures_open of a bundle not opened before and the first lookup by key; the
// bundle stays open, as a host keeps it.
void BM_LoadIcu(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!IcuReady(state, c)) return;
    std::string key = IcuKey(c.order[0]);
    char16_t buffer[kTextCapacity];
    FreshLoads(state, c.icuLoads, [&](const std::string& directory) {
        UResourceBundle* bundle = OpenIcu(directory);
        return bundle && IcuByKey(bundle, key.c_str(), buffer);
    });
    state.counters["entries"] = c.n;
}
#endif

#ifdef ZLT_BENCH_QT
// A new translator loaded and asked for one text, the one it replaces
// destroyed.
void BM_LoadQt(benchmark::State& state) {
    Catalogue& c = CatalogueFor(state);
    if (!QtReady(state, c)) return;
    QString file = QString::fromStdString(c.qm.string());
    std::unique_ptr<QTranslator> current;
    char16_t buffer[kTextCapacity];
    long long failures = 0;
    for (auto _ : state) {
        auto next = std::make_unique<QTranslator>();
        failures += !next->load(file) || !QtTranslate(*next, c.order[0], buffer);
        current = std::move(next);
    }
    if (failures) state.SkipWithError("a Qt load did not deliver the catalogue's text");
    state.counters["entries"] = c.n;
}
#endif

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
    fs::path settings =
        g_workspace / ("catalogue-" + std::to_string(languages) + "-" + std::to_string(state.range(1)) + ".ini");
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

// ---- Memory ---------------------------------------------------------------------
// One load of the 65535-text catalogue in a new process of this program
// (MemoryProbe), after a load of the same kind of the 100-text catalogue, so
// that one-time set-ups (gettext's, ICU's data, the thread's slot) are not
// counted; what each peer needs before its load (our context and settings,
// the locale) is done before tracking starts. The catalogue stays loaded until
// the probe ends, as a host keeps it.

const char* const kMemoryCounters[] = {"heap_after", "heap_peak", "mallinfo_after", "resident_after", "resident_peak"};

// Runs the probe with its arguments and reports its counters.
void MemoryOfProbe(benchmark::State& state, const std::string& arguments) {
    std::string command = Quoted(g_self) + " --memory " + arguments;
    for (auto _ : state) {
        FILE* probe = popen(command.c_str(), "r");
        double values[5];
        int read = 0;
        while (probe && read < 5 && fscanf(probe, "%lf", &values[read]) == 1) ++read;
        bool ok = probe && pclose(probe) == 0 && read == 5;
        if (!ok) return state.SkipWithError("the memory probe failed");
        for (int k = 0; k < 5; ++k) state.counters[kMemoryCounters[k]] = values[k];
    }
}

void OursMemory(benchmark::State& state, bool eightLanguages) {
    const Catalogue& c = g_catalogues.at(65535);
    const Catalogue& warm = g_catalogues.at(100);
    MemoryOfProbe(state, "ours " + Quoted(SettingsFile(corpus::kRussian)) + " " +
                             Quoted((eightLanguages ? warm.mlg8 : warm.mlg2)[0]) + " " + std::to_string(warm.ids[0]) +
                             " " + Quoted((eightLanguages ? c.mlg8 : c.mlg2)[0]) + " " + std::to_string(c.order[0]));
    // What a table by id holds at least: each text with its terminator, and a
    // pointer and a length for each.
    size_t payload = 0;
    for (uint16_t id : c.ids) payload += 2 * (corpus::Text(corpus::kRussian, id).size() + 1) + 2 * sizeof(void*);
    state.counters["payload"] = static_cast<double>(payload);
}

void BM_MemoryLoad(benchmark::State& state) { OursMemory(state, false); }
void BM_MemoryLoad8(benchmark::State& state) { OursMemory(state, true); }

void BM_MemoryDgettext(benchmark::State& state) {
    const Catalogue& c = g_catalogues.at(65535);
    const Catalogue& warm = g_catalogues.at(100);
    if (c.domain.empty() || warm.domain.empty())
        return state.SkipWithError("no locale or no msgfmt: dgettext cannot translate here");
    MemoryOfProbe(state, "gettext " + Quoted(g_workspace / "locale") + " '" + g_messagesLocale + "' " + warm.domain +
                             " " + std::to_string(warm.ids[0]) + " " + c.domain + " " + std::to_string(c.order[0]));
}

#ifdef ZLT_BENCH_ICU
void BM_MemoryIcu(benchmark::State& state) {
    const Catalogue& c = g_catalogues.at(65535);
    const Catalogue& warm = g_catalogues.at(100);
    if (!IcuReady(state, c) || warm.icuBundle.empty()) return;
    MemoryOfProbe(state, "icu " + Quoted(warm.icuBundle) + " " + std::to_string(warm.ids[0]) + " " +
                             Quoted(c.icuBundle) + " " + std::to_string(c.order[0]));
}
#endif

#ifdef ZLT_BENCH_QT
void BM_MemoryQt(benchmark::State& state) {
    const Catalogue& c = g_catalogues.at(65535);
    const Catalogue& warm = g_catalogues.at(100);
    if (!QtReady(state, c) || warm.qm.empty()) return;
    MemoryOfProbe(state, "qt " + Quoted(warm.qm) + " " + std::to_string(warm.ids[0]) + " " + Quoted(c.qm) + " " +
                             std::to_string(c.order[0]));
}
#endif

// The probe: argv[0] names the peer, then its arguments: a warm-up catalogue
// and an id in it, the measured catalogue and an id in it (for ours the
// settings file first; for gettext the locale directory and the locale
// first, the catalogues as domains). Prints the counters of kMemoryCounters,
// one a line.
int MemoryProbe(int argc, char** argv) {
    const std::string peer = argc > 0 ? argv[0] : "";
    std::function<bool(int)> load;  // 0: the warm-up, 1: the measured load
    uint32_t warmIndex = ZLTLANG_NO_INDEX, index = ZLTLANG_NO_INDEX;
    std::u16string mlgName[2];
    if (peer == "ours" && argc == 6) {
        warmIndex = InitializeZLTlagTls();
        index = InitializeZLTlagTls();
        for (uint32_t context : {warmIndex, index})
            if (context == ZLTLANG_NO_INDEX || !SetInitZLTlagIniFile(context, argv[1])) return 1;
        WithdrawOverride();
        for (int k = 0; k < 2; ++k) {
            mlgName[k] = Wide(argv[2 + 2 * k]);
            SetMLGFile(k ? index : warmIndex, mlgName[k].c_str());
        }
        load = [&](int k) {
            ZLTchar buffer[kTextCapacity];
            return GetLanguageStringW(k ? index : warmIndex, static_cast<uint32_t>(std::atol(argv[3 + 2 * k])), buffer,
                                      kTextCapacity - 1) == 1;
        };
    } else if (peer == "gettext" && argc == 7) {
        unsetenv("LANGUAGE");
        if (!setlocale(LC_ALL, argv[2])) return 1;
        g_sources = corpus::Sources();
        load = [&](int k) {
            char buffer[kTextCapacity];
            bindtextdomain(argv[3 + 2 * k], argv[1]);
            return Dgettext(argv[3 + 2 * k], static_cast<uint16_t>(std::atol(argv[4 + 2 * k])), buffer);
        };
#ifdef ZLT_BENCH_ICU
    } else if (peer == "icu" && argc == 5) {
        load = [&](int k) {
            char16_t buffer[kTextCapacity];
            UResourceBundle* bundle = OpenIcu(argv[1 + 2 * k]);  // kept open
            return bundle &&
                   IcuByKey(bundle, IcuKey(static_cast<uint16_t>(std::atol(argv[2 + 2 * k]))).c_str(), buffer);
        };
#endif
#ifdef ZLT_BENCH_QT
    } else if (peer == "qt" && argc == 5) {
        g_sources = corpus::Sources();
        load = [&](int k) {
            char16_t buffer[kTextCapacity];
            QTranslator* translator = new QTranslator;  // kept, as a host keeps it
            return translator->load(QString::fromStdString(argv[1 + 2 * k])) &&
                   QtTranslate(*translator, static_cast<uint16_t>(std::atol(argv[2 + 2 * k])), buffer);
        };
#endif
    } else {
        return 1;
    }
    if (!load(0)) return 1;
    bool peakReset = ResetResidentPeak();
    ProcessMemory before = ReadProcessMemory();
    long long mallinfoBefore = HeapInUse();
    heap::Start();
    bool ok = load(1);
    heap::Stop();
    ProcessMemory after = ReadProcessMemory();
    if (!ok || !peakReset) return 1;
    printf("%lld\n%lld\n%lld\n%lld\n%lld\n", heap::inUse.load(), heap::peak.load(), HeapInUse() - mallinfoBefore,
           after.resident - before.resident, after.residentPeak - before.resident);
    return 0;
}

// ---- Memory of many contexts, and of a switch ------------------------------------
// The probe of contexts: argv = settings file, MLG file, id, count. Makes
// count contexts, the first on the settings file (the override), the others
// taking it at their creation, each naming the MLG file and asking for its
// first text; prints the heap they take, the first one's table included.
// The first text of a 100-text file before, so that one-time set-ups are not counted.
int ContextsProbe(char** argv) {
    const std::u16string mlg = Wide(argv[1]);
    const uint32_t id = static_cast<uint32_t>(std::atol(argv[2]));
    const int count = std::atoi(argv[3]);
    ZLTchar buffer[kTextCapacity];
    const uint32_t warm = InitializeZLTlagTls();
    const std::u16string warmMlg = Wide(argv[4]);
    if (warm == ZLTLANG_NO_INDEX || !SetMLGFile(warm, warmMlg.c_str())) return 1;
    GetLanguageStringW(warm, 0, buffer, kTextCapacity - 1);
    heap::Start();
    bool ok = true;
    for (int k = 0; k < count; ++k) {
        const uint32_t index = InitializeZLTlagTls();
        ok = ok && index != ZLTLANG_NO_INDEX && (k > 0 || SetInitZLTlagIniFile(index, argv[0])) &&
             SetMLGFile(index, mlg.c_str()) && GetLanguageStringW(index, id, buffer, kTextCapacity - 1) &&
             SameText(buffer, corpus::kRussian, static_cast<uint16_t>(id));
    }
    heap::Stop();
    WithdrawOverride();
    if (!ok) return 1;
    printf("%lld\n", heap::inUse.load());
    return 0;
}

// The heap of 256 contexts on one catalogue of 65535 texts against that of
// one: with a table shared by all, each adds its record and catalogue.
void BM_MemoryContexts(benchmark::State& state) {
    const Catalogue& c = g_catalogues.at(65535);
    const Catalogue& warm = g_catalogues.at(100);
    double heap[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const std::string command = Quoted(g_self) + " --contexts " + Quoted(SettingsFile(corpus::kRussian)) + " " +
                                        Quoted(c.mlg8[1]) + " " + std::to_string(c.order[0]) + " " + (k ? "256" : "1") +
                                        " " + Quoted(warm.mlg2[1]);
            heap[k] = ProbeNumber(command);
            if (heap[k] < 0) return state.SkipWithError("the contexts probe failed");
        }
    }
    state.counters["heap_1"] = heap[0];
    state.counters["heap_256"] = heap[1];
    state.counters["ratio"] = heap[1] / heap[0];
}

// The probe of a switch: argv = settings file (its own: the switch writes
// it), MLG file, id. A context loads the French table, then switches to
// Russian and loads that; prints the heap the French table took, the peak
// of the whole, and the heap after the switch, all from before the French load.
int SwitchProbe(char** argv) {
    const uint32_t index = InitializeZLTlagTls();
    const std::u16string mlg = Wide(argv[1]);
    const uint32_t id = static_cast<uint32_t>(std::atol(argv[2]));
    ZLTchar buffer[kTextCapacity];
    if (index == ZLTLANG_NO_INDEX || !SetInitZLTlagIniFile(index, argv[0]) ||
        !SetActiveLanguage(index, corpus::kLanguages[corpus::kFrench].languageId))
        return 1;
    WithdrawOverride();
    heap::Start();
    bool ok = SetMLGFile(index, mlg.c_str()) && GetLanguageStringW(index, id, buffer, kTextCapacity - 1);
    const long long french = heap::inUse.load();
    ok = ok && SetActiveLanguage(index, corpus::kLanguages[corpus::kRussian].languageId) &&
         GetLanguageStringW(index, id, buffer, kTextCapacity - 1) &&
         SameText(buffer, corpus::kRussian, static_cast<uint16_t>(id));
    heap::Stop();
    if (!ok) return 1;
    printf("%lld\n%lld\n%lld\n", french, heap::peak.load(), heap::inUse.load());
    return 0;
}

// A real switch between two large languages: French, then Russian, at
// 65535 texts. The old table stays until the new one is in place, so that a
// file that cannot be read leaves the texts there were: the peak is both.
void BM_MemorySwitch(benchmark::State& state) {
    const Catalogue& c = g_catalogues.at(65535);
    const fs::path settings = g_workspace / "switch-memory.ini";
    WriteFile(settings, SettingsText(corpus::kFrench));
    const std::string command =
        Quoted(g_self) + " --switch " + Quoted(settings) + " " + Quoted(c.mlg2[1]) + " " + std::to_string(c.order[0]);
    for (auto _ : state) {
        FILE* probe = popen(command.c_str(), "r");
        double values[3];
        int read = 0;
        while (probe && read < 3 && fscanf(probe, "%lf", &values[read]) == 1) ++read;
        bool ok = probe && pclose(probe) == 0 && read == 3;
        if (!ok) return state.SkipWithError("the switch probe failed");
        state.counters["heap_french"] = values[0];
        state.counters["heap_peak"] = values[1];
        state.counters["heap_russian"] = values[2];
        state.counters["peak_per_new_table"] = values[1] / values[2];
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
}
void CodePagesAndSizes(benchmark::internal::Benchmark* b) {
    for (int codePage : {1252, 1251, 932})
        for (int n : kSizes) b->Args({codePage, n});
}
// Cold lookups: a hundred, each after reading the eviction buffer.
void ColdSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->UseManualTime()->Iterations(100);
}
void LoadSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->Unit(benchmark::kMicrosecond);
}
// gettext's lookups, each iteration a new process.
void ProbeLookupSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->UseManualTime()->Iterations(3);
}
// gettext's loads, each in a new process.
void ProbeLoadSizes(benchmark::internal::Benchmark* b) {
    LoadSizes(b);
    b->UseManualTime()->Iterations(60);
}
// The peers' lazy loads of fresh catalogues: a fixed number per repetition.
void FreshLoadSizes(benchmark::internal::Benchmark* b) {
    LoadSizes(b);
    b->Iterations(60);
}
void Once(benchmark::internal::Benchmark* b) { b->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_LookupW)->Apply(Sizes);
BENCHMARK(BM_LookupA)->Apply(CodePagesAndSizes);
BENCHMARK(BM_LookupAUkrainian)->Apply(Sizes);
BENCHMARK(BM_LookupU8)->Apply(Sizes);
BENCHMARK(BM_LookupABuffer)->Args({256, 10000})->Args({65536, 10000});
BENCHMARK(BM_Dgettext)->Apply(ProbeLookupSizes);
#ifdef ZLT_BENCH_ICU
BENCHMARK(BM_IcuByKey)->Apply(Sizes);
BENCHMARK(BM_IcuByIndex)->Apply(Sizes);
#endif
#ifdef ZLT_BENCH_QT
BENCHMARK(BM_QtTranslate)->Apply(Sizes);
#endif
BENCHMARK(BM_FloorDirect)->Apply(Sizes);

BENCHMARK(BM_LookupWCold)->Apply(ColdSizes);
BENCHMARK(BM_DgettextCold)->Apply(ProbeLookupSizes);
#ifdef ZLT_BENCH_ICU
BENCHMARK(BM_IcuByKeyCold)->Apply(ColdSizes);
#endif
#ifdef ZLT_BENCH_QT
BENCHMARK(BM_QtTranslateCold)->Apply(ColdSizes);
#endif

BENCHMARK(BM_Load)->Apply(LoadSizes);
BENCHMARK(BM_Load8)->Apply(LoadSizes);
BENCHMARK(BM_LoadFloor)->Apply(LoadSizes);
BENCHMARK(BM_LoadFloorOpen)->Apply(LoadSizes);
BENCHMARK(BM_NewContextFirstText)->Apply(LoadSizes)->UseManualTime();
BENCHMARK(BM_Switch)->Apply(LoadSizes);
BENCHMARK(BM_SwitchSame)->Apply(LoadSizes);
BENCHMARK(BM_LoadDgettext)->Apply(ProbeLoadSizes);
#ifdef ZLT_BENCH_ICU
BENCHMARK(BM_LoadIcu)->Apply(FreshLoadSizes);
#endif
#ifdef ZLT_BENCH_QT
BENCHMARK(BM_LoadQt)->Apply(LoadSizes);
#endif
BENCHMARK(BM_LoadLanguageCatalogue)->Args({100, 0})->Args({10000, 0})->Args({100, 60})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MemoryLoad)->Apply(Once);
BENCHMARK(BM_MemoryLoad8)->Apply(Once);
BENCHMARK(BM_MemoryContexts)->Apply(Once);
BENCHMARK(BM_MemorySwitch)->Apply(Once);
BENCHMARK(BM_MemoryDgettext)->Apply(Once);
#ifdef ZLT_BENCH_ICU
BENCHMARK(BM_MemoryIcu)->Apply(Once);
#endif
#ifdef ZLT_BENCH_QT
BENCHMARK(BM_MemoryQt)->Apply(Once);
#endif

std::string CpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

}  // namespace

// --cpu=avx2 or --cpu=sse2 runs the benchmarks on the paths of a processor
// without AVX-512, or without AVX-512 and AVX2: the library takes the limit
// from ZLTLANG_CPU when it is loaded, so the program starts itself again
// with it set (its probes inherit it).
void LimitPaths(int argc, char** argv) {
    std::vector<char*> rest;
    const char* limit = nullptr;
    for (int k = 0; k < argc; ++k) {
        if (strncmp(argv[k], "--cpu=", 6) == 0)
            limit = argv[k] + 6;
        else
            rest.push_back(argv[k]);
    }
    if (!limit) return;
    if (strcmp(limit, "avx2") != 0 && strcmp(limit, "sse2") != 0) {
        fprintf(stderr, "--cpu takes avx2 (no AVX-512 paths) or sse2 (no AVX-512 or AVX2 paths)\n");
        exit(1);
    }
    setenv("ZLTLANG_CPU", limit, 1);
    rest.push_back(nullptr);
    execv("/proc/self/exe", rest.data());
    perror("execv");
    exit(1);
}

int main(int argc, char** argv) {
    LimitPaths(argc, argv);
    if (argc == 8 && strcmp(argv[1], "--gettext-load") == 0) return GettextLoadProbe(argv + 2);
    if (argc == 7 && strcmp(argv[1], "--gettext-lookups") == 0) return GettextLookupProbe(argv + 2);
    if (argc >= 3 && strcmp(argv[1], "--memory") == 0) return MemoryProbe(argc - 2, argv + 2);
    if (argc == 7 && strcmp(argv[1], "--contexts") == 0) return ContextsProbe(argv + 2);
    if (argc == 5 && strcmp(argv[1], "--switch") == 0) return SwitchProbe(argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    g_self.assign(self, static_cast<size_t>(length));
    Setup();
    benchmark::AddCustomContext("cpu_model", CpuModel());
    const char* paths = getenv("ZLTLANG_CPU");
    benchmark::AddCustomContext("cpu_paths",
                                paths && *paths ? std::string("limited to ") + paths : "all the processor has");
    benchmark::AddCustomContext("messages_locale", g_messagesLocale.empty() ? "none" : g_messagesLocale);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Teardown();
    return 0;
}
