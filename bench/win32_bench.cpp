// The Windows peer, run under Wine: GetLanguageStringW of ZLTlang.dll against
// LoadStringW on a resource-only DLL whose STRINGTABLE holds the same texts,
// and the DLL's load of the MLG file against a Windows program's first text
// of that DLL (LoadLibraryEx as data, LoadStringW, FreeLibrary). The texts
// are the Linux suite's (corpus.h: ids in clusters, French texts of 10 to 80
// characters); the program writes the string tables itself, through the
// resource-update calls, into copies of an empty resource-only DLL. Timed
// with QueryPerformanceCounter: the sides of each comparison take turns,
// one run each per round, and every figure is the median of five rounds. The
// library is loaded as a host without an import library loads it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ZLTlang.h"
#include "corpus.h"
#include "mlgfile.h"

namespace {

const uint32_t kSizes[] = {100, 10000, 65535};
const size_t kOrderLength = 1 << 16;
const double kRunSeconds = 0.1;
const int kRounds = 5;

volatile int g_sink;

// The exports of one copy of ZLTlang.dll.
struct Library {
    decltype(&InitializeZLTlagTls) InitializeZLTlagTls = nullptr;
    decltype(&UnInitializeZLTlagTls) UnInitializeZLTlagTls = nullptr;
    decltype(&SetInitZLTlagIniFile) SetInitZLTlagIniFile = nullptr;
    decltype(&SetMLGFile) SetMLGFile = nullptr;
    decltype(&GetLanguageStringW) GetLanguageStringW = nullptr;
    decltype(&GetLanguageStringA) GetLanguageStringA = nullptr;
};

template <class F>
bool Bind(HMODULE library, const char* name, F* into) {
    *into = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return *into != nullptr;
}

bool BindLibrary(const std::string& file, Library* into) {
    HMODULE library = LoadLibraryA(file.c_str());
    return library && Bind(library, "InitializeZLTlagTls", &into->InitializeZLTlagTls) &&
           Bind(library, "UnInitializeZLTlagTls", &into->UnInitializeZLTlagTls) &&
           Bind(library, "SetInitZLTlagIniFile", &into->SetInitZLTlagIniFile) &&
           Bind(library, "SetMLGFile", &into->SetMLGFile) &&
           Bind(library, "GetLanguageStringW", &into->GetLanguageStringW) &&
           Bind(library, "GetLanguageStringA", &into->GetLanguageStringA);
}

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// One side of a comparison: op(i), i counting up from 0, in batches that
// last about kRunSeconds.
struct Timed {
    explicit Timed(std::function<void(long long)> call) : op(std::move(call)) {}
    std::function<void(long long)> op;
    long long batch = 0;
    std::vector<double> runs;  // nanoseconds per call, one per round

    void Calibrate() {
        batch = 1;
        double elapsed = 0;
        for (;;) {
            double start = Seconds();
            for (long long i = 0; i < batch; ++i) op(i);
            elapsed = Seconds() - start;
            if (elapsed >= kRunSeconds / 4) break;
            batch *= 4;
        }
        batch = std::max(1LL, static_cast<long long>(double(batch) * kRunSeconds / elapsed));
    }
    void Run() {
        double start = Seconds();
        for (long long i = 0; i < batch; ++i) op(i);
        runs.push_back((Seconds() - start) * 1e9 / double(batch));
    }
    double Median() {
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    }
};

// Each side calibrated, then kRounds rounds in which every side runs once.
void Interleave(std::vector<Timed*> sides) {
    for (Timed* side : sides) side->Calibrate();
    for (int round = 0; round < kRounds; ++round)
        for (Timed* side : sides) side->Run();
}

std::string Directory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of('\\') + 1);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

bool WriteFileBytes(const std::string& file, const void* data, size_t size) {
    FILE* out = fopen(file.c_str(), "wb");
    if (!out) return false;
    bool ok = fwrite(data, 1, size, out) == size;
    return fclose(out) == 0 && ok;
}

// A copy of the empty string-table DLL at file, holding the text of every id
// in its STRINGTABLE: bundle b holds ids 16 (b - 1) to 16 b - 1, each a length
// and its units, 0 for an id without a text.
bool WriteStringTableDll(const std::string& empty, const std::string& file, const std::vector<uint16_t>& ids,
                         int language) {
    if (!CopyFileA(empty.c_str(), file.c_str(), FALSE)) return false;
    HANDLE update = BeginUpdateResourceA(file.c_str(), TRUE);
    if (!update) return false;
    bool ok = true;
    for (size_t i = 0; ok && i < ids.size();) {
        const uint32_t bundle = ids[i] / 16u;
        std::vector<WORD> data;
        for (uint32_t id = bundle * 16; id < bundle * 16 + 16; ++id) {
            if (i < ids.size() && ids[i] == id) {
                std::u16string text = corpus::Text(language, ids[i++]);
                data.push_back(static_cast<WORD>(text.size()));
                data.insert(data.end(), text.begin(), text.end());
            } else {
                data.push_back(0);
            }
        }
        ok = UpdateResourceA(update, MAKEINTRESOURCEA(6) /* RT_STRING */, MAKEINTRESOURCEA(bundle + 1),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), data.data(),
                             static_cast<DWORD>(data.size() * sizeof(WORD)));
    }
    return EndUpdateResourceA(update, !ok) && ok;
}

// The Windows calls of one load of file (2 blocks of the same size), each
// timed, in microseconds: the open, the first queries of the handle (Wine
// fetches the file's descriptor from its server there), the read of the head,
// the read of one block into a block that stays allocated from round to round
// (as the DLL keeps the one a load released), the close; then the same read
// into a block allocated for it: its allocation, the read, its release.
// Medians of 101 rounds.
std::vector<double> LoadCalls(const std::wstring& file) {
    const int kCalls = 8;
    std::vector<std::vector<double>> times(kCalls);
    auto open = [&] {
        return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    void* kept = nullptr;
    for (int round = 0; round < 101; ++round) {
        double took[kCalls];
        double start = Seconds();
        HANDLE handle = open();
        double now = Seconds();
        took[0] = now - start;
        start = now;
        DWORD high = 0;
        const DWORD size = GetFileType(handle) == FILE_TYPE_DISK ? GetFileSize(handle, &high) : 0;
        now = Seconds();
        took[1] = now - start;
        start = now;
        char head[4096];
        DWORD got = 0;
        ReadFile(handle, head, sizeof head, &got, nullptr);
        now = Seconds();
        took[2] = now - start;
        const DWORD blockBytes = size / 2;  // about the first of the two blocks
        if (!kept) kept = GlobalAlloc(GMEM_FIXED, blockBytes + 2);
        start = Seconds();
        SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
        if (kept) ReadFile(handle, kept, blockBytes, &got, nullptr);
        now = Seconds();
        took[3] = now - start;
        start = now;
        CloseHandle(handle);
        now = Seconds();
        took[4] = now - start;

        // The same read into a block of its own.
        handle = open();
        GetFileType(handle);
        start = Seconds();
        void* block = GlobalAlloc(GMEM_FIXED, blockBytes + 2);
        now = Seconds();
        took[5] = now - start;
        start = now;
        if (block) ReadFile(handle, block, blockBytes, &got, nullptr);
        now = Seconds();
        took[6] = now - start;
        CloseHandle(handle);
        start = Seconds();
        if (block) GlobalFree(block);
        took[7] = Seconds() - start;
        for (int k = 0; k < kCalls; ++k) times[k].push_back(took[k] * 1e6);
    }
    if (kept) GlobalFree(kept);
    std::vector<double> medians;
    for (auto& call : times) {
        std::sort(call.begin(), call.end());
        medians.push_back(call[call.size() / 2]);
    }
    return medians;
}

}  // namespace

// zltlang_bench_win32.exe [BASELINE.dll]: with another build of the DLL (a
// copy under another name), its load is timed too, interleaved with this
// build's, and the two compared.
int main(int argc, char** argv) {
    std::string directory = Directory();
    Library zlt;
    if (!BindLibrary(directory + "ZLTlang.dll", &zlt)) {
        fprintf(stderr, "cannot load ZLTlang.dll and its exports from %s\n", directory.c_str());
        return 1;
    }
    Library base;
    const bool haveBase = argc > 1;
    if (haveBase && !BindLibrary(argv[1], &base)) {
        fprintf(stderr, "cannot load %s and its exports\n", argv[1]);
        return 1;
    }
    std::string settings = directory + "zltbench.ini";
    std::string ini =
        "[main]\r\nNumberLangs=1\r\nDefaultLanguage=0\r\n[Lang000]\r\nNAME=Francais\r\nID=0x040C\r\nACP=1252\r\n";
    if (!WriteFileBytes(settings, ini.data(), ini.size())) {
        fprintf(stderr, "cannot write %s\n", settings.c_str());
        return 1;
    }

    printf("%8s %22s %14s %8s %22s %12s %16s %8s", "entries", "GetLanguageStringW ns", "LoadStringW ns", "ratio",
           "GetLanguageStringA ns", "load us", "LoadLibraryEx us", "ratio");
    if (haveBase) printf(" %16s %8s", "baseline load us", "ratio");
    printf("\n");
    for (uint32_t n : kSizes) {
        // The 2-language file of the Linux suite, French active.
        const std::vector<uint16_t> ids = corpus::Ids(n);
        std::vector<mlg::Block> blocks(2);
        for (int language = 0; language < 2; ++language) {
            blocks[language].language = static_cast<uint16_t>(language);
            for (uint16_t id : corpus::FileOrder(ids)) blocks[language].entries.push_back({id, 0, corpus::Text(language, id)});
        }
        std::vector<uint8_t> image = mlg::Build(blocks).bytes;
        std::wstring mlgName[2];
        for (int copy = 0; copy < 2; ++copy) {
            std::string file = directory + "zltbench" + std::to_string(n) + (copy ? "b" : "a") + ".mlg";
            if (!WriteFileBytes(file, image.data(), image.size())) {
                fprintf(stderr, "cannot write %s\n", file.c_str());
                return 1;
            }
            mlgName[copy] = Wide(file);
        }
        std::string library = directory + "zltbench_strings" + std::to_string(n) + ".dll";
        if (!WriteStringTableDll(directory + "zltbench_strings.dll", library, ids, corpus::kFrench)) {
            fprintf(stderr, "cannot write the string table of %s\n", library.c_str());
            return 1;
        }

        HMODULE strings = LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        uint32_t index = zlt.InitializeZLTlagTls();
        uint32_t loader = zlt.InitializeZLTlagTls();
        uint32_t baseLoader = haveBase ? base.InitializeZLTlagTls() : 0;
        if (!strings || index == ZLTLANG_NO_INDEX || loader == ZLTLANG_NO_INDEX ||
            !zlt.SetInitZLTlagIniFile(index, settings.c_str()) || !zlt.SetMLGFile(index, mlgName[0].c_str()) ||
            !zlt.SetMLGFile(loader, mlgName[0].c_str()) ||
            (haveBase && (baseLoader == ZLTLANG_NO_INDEX || !base.SetInitZLTlagIniFile(baseLoader, settings.c_str()) ||
                          !base.SetMLGFile(baseLoader, mlgName[0].c_str())))) {
            fprintf(stderr, "set-up failed for %u entries (%s)\n", n, strings ? "ZLTlang" : library.c_str());
            return 1;
        }

        // Both sides must hand out the same text for every id.
        for (uint16_t id : ids) {
            wchar_t fromTable[256];
            wchar_t fromResource[256];
            int found = zlt.GetLanguageStringW(index, id, fromTable, 255);
            int length = LoadStringW(strings, id, fromResource, 256);
            std::wstring text = Wide(corpus::Text(corpus::kFrench, id));
            if (!found || length != static_cast<int>(text.size()) || text != fromTable || text != fromResource) {
                fprintf(stderr, "id %u: the two catalogues differ\n", static_cast<unsigned>(id));
                return 1;
            }
        }

        std::vector<uint16_t> order = corpus::LookupOrder(ids, kOrderLength);
        wchar_t wide[256];
        char ansi[256];
        Timed lookupW(
            [&](long long i) { g_sink = zlt.GetLanguageStringW(index, order[i & (kOrderLength - 1)], wide, 255); });
        Timed resource([&](long long i) { g_sink = LoadStringW(strings, order[i & (kOrderLength - 1)], wide, 256); });
        Timed lookupA([&](long long i) {
            g_sink = zlt.GetLanguageStringA(index, order[i & (kOrderLength - 1)], ansi, sizeof ansi);
        });
        Interleave({&lookupW, &resource, &lookupA});
        FreeLibrary(strings);

        // The DLL's load of the MLG file (a changed name, then the first
        // text) against a Windows program's first text of the string-table
        // DLL, which nothing else holds loaded: LoadLibraryEx of a loaded
        // module only counts a reference.
        if (GetModuleHandleA(library.c_str())) {
            fprintf(stderr, "%s is still loaded\n", library.c_str());
            return 1;
        }
        Timed load([&](long long i) {
            zlt.SetMLGFile(loader, mlgName[i & 1].c_str());
            g_sink = zlt.GetLanguageStringW(loader, order[0], wide, 255);
        });
        Timed baseLoad([&](long long i) {
            base.SetMLGFile(baseLoader, mlgName[i & 1].c_str());
            g_sink = base.GetLanguageStringW(baseLoader, order[0], wide, 255);
        });
        Timed resourceLoad([&](long long) {
            HMODULE data = LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            g_sink = data ? LoadStringW(data, order[0], wide, 256) : 0;
            if (data) FreeLibrary(data);
        });
        if (haveBase)
            Interleave({&load, &resourceLoad, &baseLoad});
        else
            Interleave({&load, &resourceLoad});

        const double w = lookupW.Median(), r = resource.Median(), l = load.Median(), rl = resourceLoad.Median();
        printf("%8u %22.1f %14.1f %8.2f %22.1f %12.1f %16.1f %8.2f", n, w, r, r / w, lookupA.Median(), l / 1000,
               rl / 1000, l / rl);
        if (haveBase) printf(" %16.1f %8.2f", baseLoad.Median() / 1000, l / baseLoad.Median());
        printf("\n");
        std::vector<double> calls = LoadCalls(mlgName[0]);
        printf("%8s the load's calls, us: open %.1f, first query %.1f, head %.1f, block into kept pages %.1f, "
               "close %.1f; a block of its own instead: allocation %.1f, read %.1f, release %.1f (file of %zu "
               "bytes)\n",
               "", calls[0], calls[1], calls[2], calls[3], calls[4], calls[5], calls[6], calls[7], image.size());
        fflush(stdout);
        zlt.UnInitializeZLTlagTls(index);
        zlt.UnInitializeZLTlagTls(loader);
        if (haveBase) base.UnInitializeZLTlagTls(baseLoader);
    }
    return 0;
}
