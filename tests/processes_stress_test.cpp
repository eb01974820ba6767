// Five processes on one copy of the shipped library for a few seconds: four
// switch languages on one settings file and keep creating contexts from it,
// while the fifth sets the settings-file override (in two spellings of the
// same file) and withdraws it again. Afterwards the settings file is whole and
// holds one of the values written, and no process ever saw a torn override
// path: every path that ShowZLTlagIniFile showed is one of those written, and
// every new context loaded a settings file that exists.
//
// The test program starts copies of itself ("--switch" or "--override") that
// load the library, run until a deadline and write what they counted to a
// report file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shipped_library.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

const int kSwitchers = 4;
const int kSeconds = 3;
// The language block that an MLG file has for the default index of the
// withdrawing file: a context whose load of that file failed looks it up.
const int kWithdrawIndex = 77;

const std::vector<Language> kLanguages = {{"English", "0x0409", "1252"},
                                          {"Deutsch", "0x0407", "1252"},
                                          {"Francais", "0x040C", "1252"},
                                          {"Dansk", "0x0406", "1252"}};
const uint32_t kIds[] = {0x0409, 0x0407, 0x040C, 0x0406};

std::u16string TextOf(int block) {
    return u"block " + std::u16string(1, static_cast<char16_t>(u'A' + block % 26)) + u"!";
}

// Loads as far as "DefaultLanguage" (77), then misses a section.
std::string WithdrawingSettings() {
    return "[main]\nNumberLangs=2\nDefaultLanguage=77\n[Lang000]\nNAME=x\nID=1\nACP=1252\n";
}

// ---- In the child processes -------------------------------------------------

using Counts = std::map<std::string, long>;

void WriteReport(const std::string& file, const Counts& counts, const std::vector<std::string>& shown) {
    std::ofstream out(file, std::ios::binary);
    for (const auto& count : counts) out << count.first << " " << count.second << "\n";
    for (const std::string& text : shown) out << "shown " << text << "\n";
}

void WaitFor(const std::string& file) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::ifstream(file).good() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

#ifdef _WIN32
// The DLL's message box, replaced in its import table: the texts are kept.
std::vector<std::string>* g_shown = nullptr;
int WINAPI KeepMessage(HWND, LPCSTR text, LPCSTR, UINT) {
    g_shown->push_back(text ? text : "(null)");
    return IDOK;
}

bool RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
        auto* names =
            reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
            DWORD old = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}
#endif

// What ShowZLTlagIniFile shows goes to `shown`.
bool CatchMessages(ShippedLibrary& zlt, const std::string& file, std::vector<std::string>& shown) {
#ifdef _WIN32
    (void)file;
    g_shown = &shown;
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(zlt.ShowZLTlagIniFile), &module))
        return false;
    return RedirectImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&KeepMessage));
#else
    // Linux writes the message to the standard error, one line each.
    (void)zlt;
    (void)shown;
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd >= 0 && dup2(fd, 2) == 2 && close(fd) == 0;
#endif
}

std::vector<std::string> CaughtMessages(const std::string& file, std::vector<std::string>& shown) {
#ifndef _WIN32
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) shown.push_back(line);
#else
    (void)file;
#endif
    return shown;
}

// Arguments: library, directory (with a trailing separator), number, mlg file.
int Switch(char** argv) {
    ShippedLibrary zlt(argv[0]);
    if (!zlt.Complete()) return 2;
    const std::string dir = argv[1];
    const std::string number = argv[2];
    const WString mlgFile = W(std::string(argv[3]));
    std::vector<std::string> shown;
    const std::string messages = dir + "messages" + number;
    if (!CatchMessages(zlt, messages, shown)) return 2;
    std::ofstream(dir + "ready" + number, std::ios::binary) << "ready";
    WaitFor(dir + "go");

    Counts counts = {{"switches", 0}, {"wrong", 0}, {"loaded", 0}, {"withdrawing", 0}, {"mixed", 0}, {"missing", 0}};
    std::mt19937 random(static_cast<unsigned>(std::stoul(number)));
    // Until the deadline, and on a busy machine past it until a context has
    // loaded and switched once (within a minute).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    auto limit = deadline + std::chrono::seconds(60);
    uint32_t index = ZLTLANG_NO_INDEX;
    for (int round = 0;; ++round) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline && (counts["switches"] > 0 || now >= limit)) break;
        // A new context now and then, and at the start.
        if (index == ZLTLANG_NO_INDEX || round % 20 == 0) {
            if (index != ZLTLANG_NO_INDEX) zlt.UnInitializeZLTlagTls(index);
            index = zlt.InitializeZLTlagTls();
            if (index == ZLTLANG_NO_INDEX || zlt.SetMLGFile(index, mlgFile.c_str()) != 1) return 2;
            uint32_t id = 0xDEAD;
            zlt.GetActiveLanguage(index, &id);
            if (id == 0xDEAD) {
                // No usable catalogue. The block that the lookups read tells
                // which "DefaultLanguage" the load got to: 77 from the
                // withdrawing file; 1 to 3 from the settings file (the override
                // changed during the load); none, and block 0, when the file
                // the load began with had no "NumberLangs": one that does not
                // exist, or a settings file read while it was being rewritten.
                ZLTchar text[32] = {};
                zlt.GetLanguageStringW(index, 1, text, 31);
                if (WString(text) == W(TextOf(kWithdrawIndex)))
                    ++counts["withdrawing"];
                else if (WString(text) == W(TextOf(0)))
                    ++counts["missing"];
                else
                    ++counts["mixed"];
                zlt.UnInitializeZLTlagTls(index);
                index = ZLTLANG_NO_INDEX;
                continue;
            }
            ++counts["loaded"];
        }
        // Never language 0, so that only a load that failed early reads block 0.
        int language = 1 + static_cast<int>(random() % 3);
        ZLTchar text[32] = {};
        if (zlt.SetActiveLanguage(index, kIds[language]) != 1 || zlt.GetLanguageStringW(index, 1, text, 31) != 1 ||
            WString(text) != W(TextOf(language)))
            ++counts["wrong"];
        ++counts["switches"];
        if (round % 10 == 0) zlt.ShowZLTlagIniFile();
    }
    if (index != ZLTLANG_NO_INDEX) zlt.UnInitializeZLTlagTls(index);
    WriteReport(dir + "report" + number, counts, CaughtMessages(messages, shown));
    return 0;
}

// Arguments: library, directory, spelling A, spelling B, withdrawing file.
int Override(char** argv) {
    ShippedLibrary zlt(argv[0]);
    if (!zlt.Complete()) return 2;
    const std::string dir = argv[1];
    std::ofstream(dir + "ready-override", std::ios::binary) << "ready";
    WaitFor(dir + "go");
    uint32_t index = zlt.InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX) return 2;
    Counts counts = {{"set", 0}, {"set failed", 0}, {"withdrawn", 0}, {"withdraw loaded", 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const char* path : {argv[2], argv[3]})
            ++counts[zlt.SetInitZLTlagIniFile(index, path) == 1 ? "set" : "set failed"];
        ++counts[zlt.SetInitZLTlagIniFile(index, argv[4]) == 0 ? "withdrawn" : "withdraw loaded"];
    }
    zlt.UnInitializeZLTlagTls(index);
    WriteReport(dir + "report-override", counts, {});
    return 0;
}

// Arguments: library, directory, number, settings file, the ID of its first
// language. Sets the override to that file again and again; "foreign" counts
// the calls that returned 1 with another file's languages.
int Reset(char** argv) {
    ShippedLibrary zlt(argv[0]);
    if (!zlt.Complete()) return 2;
    const std::string dir = argv[1];
    const std::string number = argv[2];
    const uint32_t expected = static_cast<uint32_t>(std::stoul(argv[4], nullptr, 0));
    // In force before the creator begins.
    uint32_t index = zlt.InitializeZLTlagTls();
    if (index == ZLTLANG_NO_INDEX || zlt.SetInitZLTlagIniFile(index, argv[3]) != 1) return 2;
    std::ofstream(dir + "ready" + number, std::ios::binary) << "ready";
    WaitFor(dir + "go");
    Counts counts = {{"set", 0}, {"set failed", 0}, {"foreign", 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (zlt.SetInitZLTlagIniFile(index, argv[3]) != 1) {
            ++counts["set failed"];
            continue;
        }
        ++counts["set"];
        uint32_t id = 0;
        if (zlt.GetActiveLanguage(index, &id) != 1 || id != expected) ++counts["foreign"];
    }
    zlt.UnInitializeZLTlagTls(index);
    WriteReport(dir + "report" + number, counts, {});
    return 0;
}

// Arguments: library, directory, number. Creates contexts until the deadline;
// "empty" counts those that got no languages.
int Create(char** argv) {
    ShippedLibrary zlt(argv[0]);
    if (!zlt.Complete()) return 2;
    const std::string dir = argv[1];
    const std::string number = argv[2];
    std::ofstream(dir + "ready" + number, std::ios::binary) << "ready";
    WaitFor(dir + "go");
    Counts counts = {{"contexts", 0}, {"empty", 0}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        uint32_t index = zlt.InitializeZLTlagTls();
        if (index == ZLTLANG_NO_INDEX) return 2;
        uint32_t id = 0xDEAD;
        zlt.GetActiveLanguage(index, &id);
        ++counts[id == 0xDEAD ? "empty" : "contexts"];
        zlt.UnInitializeZLTlagTls(index);
    }
    WriteReport(dir + "report" + number, counts, {});
    return 0;
}

// ---- Starting processes ---------------------------------------------------------
#ifdef _WIN32
using Process = HANDLE;
Process Start(const std::vector<std::string>& args) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\"";
    for (const std::string& arg : args) {
        // Backslashes before the closing quote would escape it: doubled, they stand for themselves.
        size_t trailing = arg.size() - arg.find_last_not_of('\\') - 1;
        line += " \"" + arg + std::string(trailing, '\\') + "\"";
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    if (!CreateProcessA(self, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}
int Wait(Process process) {
    if (!process) return -1;
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return static_cast<int>(status);
}
#else
using Process = pid_t;
Process Start(const std::vector<std::string>& args) {
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> all = {self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}
int Wait(Process process) {
    if (process < 0) return -1;
    int status = 0;
    waitpid(process, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// ---- The test -------------------------------------------------------------------

Counts ReadReport(const std::string& file, std::vector<std::string>& shown) {
    Counts counts;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        std::string key = line.substr(0, space);
        std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "shown")
            shown.push_back(value);
        else
            counts[line.substr(0, line.rfind(' '))] = std::stol(line.substr(line.rfind(' ') + 1));
    }
    return counts;
}

TEST(ProcessesStressTest, SwitchingWhileTheOverrideComesAndGoes) {
    ResetSharedSettings();
    TempDir dir;
    std::string shipped = ShippedLibraryPath();
    ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
    std::string leaf = Leaf(shipped);
    const std::string separator = kSeparator;
    const std::string home = NativePath(dir.path().string()) + separator;
    ASSERT_TRUE(fs::copy_file(shipped, dir.path() / leaf));

    // The settings file beside the library, which is also what both spellings
    // of the override name: every access reads or writes this one file. Its
    // default is never 0 (see Switch).
    WriteText(dir.File("ZLTlang.ini"), SettingsText(kLanguages, "1"));
    WriteText(dir.File("withdraw.ini"), WithdrawingSettings());
    const std::string spellingA = home + "ZLTlang.ini";
    std::string spellingB = home;
    for (int k = 0; k < 20; ++k) spellingB += "." + separator;
    spellingB += "ZLTlang.ini";
    const std::string withdrawing = home + "withdraw.ini";
    ASSERT_LT(spellingB.size(), 260u) << "Wine reads longer names from the wrong file";

    std::vector<mlg::Block> blocks;
    for (int k = 0; k <= kWithdrawIndex; ++k) blocks.push_back({static_cast<uint16_t>(k), {{1, 0, TextOf(k)}}});
    WriteBytes(dir.File("texts.mlg"), mlg::Build(blocks).bytes);

    std::vector<Process> processes;
    for (int k = 0; k < kSwitchers; ++k)
        processes.push_back(Start({"--switch", home + leaf, home, std::to_string(k), home + "texts.mlg"}));
    processes.push_back(Start({"--override", home + leaf, home, spellingA, spellingB, withdrawing}));
    for (int k = 0; k < kSwitchers; ++k) WaitFor(dir.File("ready" + std::to_string(k)));
    WaitFor(dir.File("ready-override"));
    WriteText(dir.File("go"), "go");
    for (size_t k = 0; k < processes.size(); ++k) EXPECT_EQ(Wait(processes[k]), 0) << "process " << k;

    std::vector<std::string> ignored;
    Counts override = ReadReport(dir.File("report-override"), ignored);
    EXPECT_GT(override["set"], 0);
    EXPECT_GT(override["withdrawn"], 0);
    EXPECT_EQ(override["withdraw loaded"], 0);
    long missing = 0;
    for (int k = 0; k < kSwitchers; ++k) {
        SCOPED_TRACE("switcher " + std::to_string(k));
        std::vector<std::string> shown;
        Counts counts = ReadReport(dir.File("report" + std::to_string(k)), shown);
        EXPECT_GT(counts["switches"], 0);
        EXPECT_EQ(counts["wrong"], 0) << "a context's own texts";
        EXPECT_GT(counts["loaded"], 0);
        missing += counts["missing"];
        EXPECT_FALSE(shown.empty());
        for (const std::string& path : shown)
            EXPECT_TRUE(path.empty() || path == spellingA || path == spellingB || path == withdrawing) << path;
        std::cout << "switcher " << k << ": " << counts["switches"] << " switches, " << counts["loaded"]
                  << " contexts loaded, " << counts["withdrawing"] << " from the withdrawing file, " << counts["mixed"]
                  << " from both, " << counts["missing"] << " without a settings file, " << shown.size()
                  << " paths shown\n";
    }
    std::cout << "override: " << override["set"] << " set, " << override["set failed"] << " failed, "
              << override["withdrawn"] << " withdrawn\n";
    // No load began with a file that does not exist (a torn path) or with a
    // settings file half written (Linux replaces it whole; on Windows the
    // library's accesses take turns).
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(override["set failed"], 0);

    // Whole, with one of the values written (Windows writes CR LF line ends).
    std::string text = ReadText(dir.File("ZLTlang.ini"));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    bool whole = false;
    for (int k = 1; k < 4; ++k) whole = whole || text == SettingsText(kLanguages, std::to_string(k));
    EXPECT_TRUE(whole) << text;
    ResetSharedSettings();
}

// Two processes set the override again and again, each to a file of its own,
// while a third creates contexts. Nothing lies beside the library, so a context
// loaded while no override is in force gets no languages.
TEST(ProcessesStressTest, TheOverrideNeverBlinks) {
    ResetSharedSettings();
    TempDir dir;
    std::string shipped = ShippedLibraryPath();
    ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
    std::string leaf = Leaf(shipped);
    const std::string home = NativePath(dir.path().string()) + kSeparator;
    ASSERT_TRUE(fs::copy_file(shipped, dir.path() / leaf));
    WriteText(dir.File("a.ini"), SettingsText({kLanguages[0], kLanguages[1]}));
    WriteText(dir.File("b.ini"), SettingsText({kLanguages[2], kLanguages[3]}));

    std::vector<Process> processes = {
        Start({"--reset", home + leaf, home, "0", home + "a.ini", std::to_string(kIds[0])}),
        Start({"--reset", home + leaf, home, "1", home + "b.ini", std::to_string(kIds[2])}),
        Start({"--create", home + leaf, home, "2"}),
    };
    for (int k = 0; k < 3; ++k) WaitFor(dir.File("ready" + std::to_string(k)));
    WriteText(dir.File("go"), "go");  // an override is in force from now on
    for (size_t k = 0; k < processes.size(); ++k) EXPECT_EQ(Wait(processes[k]), 0) << "process " << k;

    std::vector<std::string> ignored;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("setter " + std::to_string(k));
        Counts counts = ReadReport(dir.File("report" + std::to_string(k)), ignored);
        EXPECT_GT(counts["set"], 0);
        EXPECT_EQ(counts["set failed"], 0);
        EXPECT_EQ(counts["foreign"], 0) << "loaded from the other setter's file";
        std::cout << "setter " << k << ": " << counts["set"] << " set, " << counts["foreign"] << " foreign\n";
    }
    Counts created = ReadReport(dir.File("report2"), ignored);
    EXPECT_GT(created["contexts"], 0);
    EXPECT_EQ(created["empty"], 0) << "contexts loaded while the override was withdrawn";
    std::cout << "creator: " << created["contexts"] << " contexts, " << created["empty"] << " without languages\n";
    ResetSharedSettings();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--reset") return Reset(argv + 2);
    if (argc >= 2 && std::string(argv[1]) == "--create") return Create(argv + 2);
    if (argc >= 2 && std::string(argv[1]) == "--switch") return Switch(argv + 2);
    if (argc >= 2 && std::string(argv[1]) == "--override") return Override(argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
