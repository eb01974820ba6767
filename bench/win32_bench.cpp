// The Windows peer, run under Wine: GetLanguageStringW of ZLTlang.dll against
// LoadStringW on a resource-only DLL whose STRINGTABLE holds the same texts
// (zltbench_strings<N>.dll, beside this program), and the DLL's load of the
// MLG file against LoadLibraryEx of the string-table DLL as data, the first
// LoadStringW and FreeLibrary. Timed with
// QueryPerformanceCounter; every figure is the median of five runs. The
// library is loaded as a host without an import library loads it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZLTlang.h"
#include "mlgfile.h"
#include "texts.h"

namespace {

const uint32_t kSizes[] = {100, 10000, 65535};
const size_t kOrderLength = 1 << 16;
const double kRunSeconds = 0.2;

volatile int g_sink;

// The exports of ZLTlang.dll.
decltype(&InitializeZLTlagTls) pInitializeZLTlagTls;
decltype(&UnInitializeZLTlagTls) pUnInitializeZLTlagTls;
decltype(&SetInitZLTlagIniFile) pSetInitZLTlagIniFile;
decltype(&SetMLGFile) pSetMLGFile;
decltype(&GetLanguageStringW) pGetLanguageStringW;
decltype(&GetLanguageStringA) pGetLanguageStringA;

template <class F>
bool Bind(HMODULE library, const char* name, F* into) {
    *into = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return *into != nullptr;
}

bool BindLibrary(const std::string& file) {
    HMODULE library = LoadLibraryA(file.c_str());
    return library && Bind(library, "InitializeZLTlagTls", &pInitializeZLTlagTls) &&
           Bind(library, "UnInitializeZLTlagTls", &pUnInitializeZLTlagTls) &&
           Bind(library, "SetInitZLTlagIniFile", &pSetInitZLTlagIniFile) && Bind(library, "SetMLGFile", &pSetMLGFile) &&
           Bind(library, "GetLanguageStringW", &pGetLanguageStringW) &&
           Bind(library, "GetLanguageStringA", &pGetLanguageStringA);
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

// Nanoseconds per call of op(i), i counting up from 0.
template <class Op>
double NsPerOp(Op op) {
    long long batch = 16;
    double elapsed = 0;
    for (;;) {
        double start = Seconds();
        for (long long i = 0; i < batch; ++i) op(i);
        elapsed = Seconds() - start;
        if (elapsed >= kRunSeconds / 4) break;
        batch *= 4;
    }
    batch = std::max(1LL, static_cast<long long>(double(batch) * kRunSeconds / elapsed));
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        double start = Seconds();
        for (long long i = 0; i < batch; ++i) op(i);
        runs.push_back((Seconds() - start) * 1e9 / double(batch));
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

std::string Directory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    return directory.substr(0, directory.find_last_of('\\') + 1);
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

bool WriteFileBytes(const std::string& file, const void* data, size_t size) {
    FILE* out = fopen(file.c_str(), "wb");
    if (!out) return false;
    bool ok = fwrite(data, 1, size, out) == size;
    return fclose(out) == 0 && ok;
}

std::wstring TextOf(uint16_t id) {
    std::u16string text = bench::TextOf(id);
    return std::wstring(text.begin(), text.end());
}

}  // namespace

int main() {
    std::string directory = Directory();
    if (!BindLibrary(directory + "ZLTlang.dll")) {
        fprintf(stderr, "cannot load ZLTlang.dll and its exports from %s\n", directory.c_str());
        return 1;
    }
    std::string settings = directory + "zltbench.ini";
    std::string ini =
        "[main]\r\nNumberLangs=1\r\nDefaultLanguage=0\r\n[Lang000]\r\nNAME=Francais\r\nID=0x040C\r\nACP=1252\r\n";
    if (!WriteFileBytes(settings, ini.data(), ini.size())) {
        fprintf(stderr, "cannot write %s\n", settings.c_str());
        return 1;
    }

    printf("%8s %22s %14s %8s %22s %12s %16s %8s\n", "entries", "GetLanguageStringW ns", "LoadStringW ns", "ratio",
           "GetLanguageStringA ns", "load us", "LoadLibraryEx us", "ratio");
    for (uint32_t n : kSizes) {
        mlg::Block block;
        for (uint32_t k = 0; k < n; ++k) block.entries.push_back({bench::IdAt(k), 0, bench::TextOf(bench::IdAt(k))});
        std::vector<uint8_t> image = mlg::Build({block}).bytes;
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
        HMODULE strings = LoadLibraryA(library.c_str());
        uint32_t index = pInitializeZLTlagTls();
        uint32_t loader = pInitializeZLTlagTls();
        if (!strings || index == ZLTLANG_NO_INDEX || loader == ZLTLANG_NO_INDEX ||
            !pSetInitZLTlagIniFile(index, settings.c_str()) || !pSetMLGFile(index, mlgName[0].c_str())) {
            fprintf(stderr, "set-up failed for %u entries (%s)\n", n, strings ? "ZLTlang" : library.c_str());
            return 1;
        }

        // Both sides must hand out the same text for every id.
        for (uint32_t k = 0; k < n; ++k) {
            uint16_t id = bench::IdAt(k);
            wchar_t fromTable[256];
            wchar_t fromResource[256];
            int found = pGetLanguageStringW(index, id, fromTable, 255);
            int length = LoadStringW(strings, id, fromResource, 256);
            if (!found || length != bench::kTextUnits || TextOf(id) != fromTable || TextOf(id) != fromResource) {
                fprintf(stderr, "id %u: the two catalogues differ\n", static_cast<unsigned>(id));
                return 1;
            }
        }

        std::vector<uint16_t> order = bench::LookupOrder(n, kOrderLength);
        wchar_t wide[256];
        char ansi[256];
        double lookupW = NsPerOp(
            [&](long long i) { g_sink = pGetLanguageStringW(index, order[i & (kOrderLength - 1)], wide, 255); });
        double resource =
            NsPerOp([&](long long i) { g_sink = LoadStringW(strings, order[i & (kOrderLength - 1)], wide, 256); });
        double lookupA = NsPerOp([&](long long i) {
            g_sink = pGetLanguageStringA(index, order[i & (kOrderLength - 1)], ansi, sizeof ansi);
        });
        // The two loads in turn, five rounds each, so that both see the same
        // machine: the DLL's load of the MLG file and a Windows program's
        // first text of a string-table DLL (mapped as data, one LoadStringW,
        // released again).
        std::vector<double> loads, resourceLoads;
        for (int round = 0; round < 5; ++round) {
            loads.push_back(NsPerOp([&](long long i) {
                pSetMLGFile(loader, mlgName[i & 1].c_str());
                g_sink = pGetLanguageStringW(loader, order[0], wide, 255);
            }));
            resourceLoads.push_back(NsPerOp([&](long long) {
                HMODULE data = LoadLibraryExA(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
                g_sink = data ? LoadStringW(data, order[0], wide, 256) : 0;
                if (data) FreeLibrary(data);
            }));
        }
        std::sort(loads.begin(), loads.end());
        std::sort(resourceLoads.begin(), resourceLoads.end());
        double load = loads[2];
        double resourceLoad = resourceLoads[2];
        printf("%8u %22.1f %14.1f %8.2f %22.1f %12.1f %16.1f %8.2f\n", n, lookupW, resource, resource / lookupW, lookupA,
               load / 1000, resourceLoad / 1000, load / resourceLoad);
        fflush(stdout);
        pUnInitializeZLTlagTls(index);
        pUnInitializeZLTlagTls(loader);
        FreeLibrary(strings);
    }
    return 0;
}
