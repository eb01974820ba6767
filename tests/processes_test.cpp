// The settings-file override is shared by every process that has the library
// loaded. The test program starts copies of itself (with --process) that load
// the shipped library, follow a short script and report what they saw; the
// test itself never loads the library, so when its children have ended no
// process has it loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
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
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// ---- The second process -------------------------------------------------------
// Arguments: library, report file, then steps, each "name" or "name:value":
//   init          a new context, used by the steps after it
//   set:PATH      SetInitZLTlagIniFile, reports "set R"
//   active        GetActiveLanguage, reports "active ID" or "active none"
//   select:ID     SetActiveLanguage with a decimal ID, reports "select R"
//   signal:FILE   creates FILE
//   wait:FILE     waits until FILE exists
//   bits          reports "bits 32" or "bits 64", the program's architecture
// Exit status 0 when every step ran, 2 when the library is not usable, 3 when
// a wait ran out of time.
int RunSteps(int argc, char** argv) {
    if (argc < 2) return 2;
    ShippedLibrary zlt(argv[0]);
    if (!zlt.Complete()) return 2;
    std::ofstream report(argv[1], std::ios::binary);
    std::vector<uint32_t> contexts;
    for (int i = 2; i < argc; ++i) {
        std::string step = argv[i];
        size_t colon = step.find(':');
        std::string name = step.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
        uint32_t index = contexts.empty() ? ZLTLANG_NO_INDEX : contexts.back();
        if (name == "init") {
            contexts.push_back(zlt.InitializeZLTlagTls());
        } else if (name == "set") {
            report << "set " << zlt.SetInitZLTlagIniFile(index, value.c_str()) << "\n";
        } else if (name == "active") {
            uint32_t id = 0xDEAD;
            zlt.GetActiveLanguage(index, &id);
            report << "active " << (id == 0xDEAD ? std::string("none") : std::to_string(id)) << "\n";
        } else if (name == "select") {
            report << "select " << zlt.SetActiveLanguage(index, static_cast<uint32_t>(std::stoul(value))) << "\n";
        } else if (name == "bits") {
            report << "bits " << sizeof(void*) * 8 << "\n";
        } else if (name == "signal") {
            std::ofstream(value, std::ios::binary) << "go";
        } else if (name == "wait") {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::ifstream(value).good()) {
                if (std::chrono::steady_clock::now() > deadline) return 3;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            return 2;
        }
        report.flush();
    }
    for (uint32_t index : contexts) zlt.UnInitializeZLTlagTls(index);
    return 0;
}

// ---- Starting processes ---------------------------------------------------------
#ifdef _WIN32
struct Process {
    HANDLE handle = nullptr;
};

// Runs program (this one when empty) with --process and args.
Process Start(const std::vector<std::string>& args, std::string program = "") {
    if (program.empty()) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        program = self;
    }
    std::string line = "\"" + program + "\" --process";
    for (const std::string& arg : args) line += " \"" + arg + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    Process process;
    if (CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        process.handle = info.hProcess;
    }
    return process;
}

int Wait(Process& process) {
    if (!process.handle) return -1;
    WaitForSingleObject(process.handle, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.handle, &status);
    CloseHandle(process.handle);
    process.handle = nullptr;
    return static_cast<int>(status);
}
#else
struct Process {
    pid_t pid = -1;
};

Process Start(const std::vector<std::string>& args, std::string program = "") {
    if (program.empty()) program = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> all = {program, "--process"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Process process;
    if (posix_spawn(&process.pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) process.pid = -1;
    return process;
}

int Wait(Process& process) {
    if (process.pid < 0) return -1;
    int status = 0;
    waitpid(process.pid, &status, 0);
    process.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// ---- The tests ----------------------------------------------------------------
const std::vector<Language> kLanguages = {{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}};

class ProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string shipped = ShippedLibraryPath();
        ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
        std::string leaf = shipped.substr(shipped.find_last_of("/\\") + 1);
        library = NativePath(dir.File(leaf));
        ASSERT_TRUE(fs::copy_file(shipped, dir.path() / leaf));
        // The default file beside the library starts in English, the other one in German.
        WriteText(dir.File("ZLTlang.ini"), SettingsText(kLanguages, "0x00 // home"));
        WriteText(dir.File("other.ini"), SettingsText(kLanguages, "0x01 // other"));
    }

    std::string Native(const std::string& name) { return NativePath(dir.File(name)); }

    // A script's steps, run by program (this one when empty) with library.
    struct Script {
        std::string program;
        std::string library;
        std::vector<std::string> steps;
    };

    // Runs the scripts at the same time; each must finish.
    std::vector<std::string> Run(const std::vector<std::vector<std::string>>& scripts) {
        std::vector<Script> all;
        for (const auto& steps : scripts) all.push_back({"", library, steps});
        return RunScripts(all);
    }
    std::vector<std::string> RunScripts(const std::vector<Script>& scripts) {
        std::vector<Process> processes;
        std::vector<std::string> reports;
        for (size_t k = 0; k < scripts.size(); ++k) {
            reports.push_back("report" + std::to_string(k) + "-" + std::to_string(runs));
            std::vector<std::string> args = {scripts[k].library, Native(reports.back())};
            args.insert(args.end(), scripts[k].steps.begin(), scripts[k].steps.end());
            processes.push_back(Start(args, scripts[k].program));
        }
        ++runs;
        std::vector<std::string> texts;
        for (size_t k = 0; k < processes.size(); ++k) {
            EXPECT_EQ(Wait(processes[k]), 0) << "process " << k;
            texts.push_back(ReadText(dir.File(reports[k])));
        }
        return texts;
    }

    std::string DefaultLine(const std::string& name) {
        std::string text = ReadText(dir.File(name));
        size_t at = text.find("DefaultLanguage");
        return at == std::string::npos ? "" : text.substr(at, text.find_first_of("\r\n", at) - at);
    }

    TempDir dir;
    std::string library;
    int runs = 0;
};

TEST_F(ProcessesTest, AnOverrideIsUsedByTheOtherProcessAtItsNextAccess) {
    auto reports = Run({
        {"wait:" + Native("b-ready"), "init", "set:" + Native("other.ini"), "signal:" + Native("a-set"),
         "wait:" + Native("b-done")},
        {"init", "active", "signal:" + Native("b-ready"), "wait:" + Native("a-set"), "select:1031", "init", "active",
         "signal:" + Native("b-done")},
    });
    EXPECT_EQ(reports[0], "set 1\n");
    // Loaded from the default file, then its choice goes to the other one.
    EXPECT_EQ(reports[1], "active 1033\nselect 1\nactive 1031\n");
    EXPECT_EQ(DefaultLine("other.ini"), "DefaultLanguage=1");
    EXPECT_EQ(DefaultLine("ZLTlang.ini"), "DefaultLanguage=0x00 // home");
}

TEST_F(ProcessesTest, AFailedSetInitZLTlagIniFileWithdrawsTheOverrideForBoth) {
    auto reports = Run({
        {"init", "set:" + Native("other.ini"), "signal:" + Native("a-set"), "wait:" + Native("b-failed"),
         "select:1031"},
        {"wait:" + Native("a-set"), "init", "active", "set:" + Native("missing.ini"), "init", "active",
         "signal:" + Native("b-failed")},
    });
    EXPECT_EQ(reports[0], "set 1\nselect 1\n");
    EXPECT_EQ(reports[1], "active 1031\nset 0\nactive 1033\n");
    EXPECT_EQ(DefaultLine("ZLTlang.ini"), "DefaultLanguage=1");
    EXPECT_EQ(DefaultLine("other.ini"), "DefaultLanguage=0x01 // other");
}

// The 32- and 64-bit DLLs are two library files, each with its own shared
// section (as two copies of one DLL in two directories are): an override holds
// for the processes that load the same file, not for those of the other
// architecture, which go on reading the settings file beside their own DLL.
// ZLT_PEER_PROGRAM is this program built for the other architecture and
// ZLT_PEER_LIBRARY that build's DLL; the x64 build provides both.
TEST_F(ProcessesTest, AnOverrideHoldsForTheProcessesOfItsArchitectureOnly) {
    const char* peerProgram = getenv("ZLT_PEER_PROGRAM");
    const char* peerLibrary = getenv("ZLT_PEER_LIBRARY");
    if (!peerProgram || !peerLibrary) GTEST_SKIP() << "no build of the other architecture (the x64 build has one)";
    ASSERT_TRUE(fs::create_directory(dir.path() / "other"));
    ASSERT_TRUE(fs::copy_file(NativePath(peerLibrary), dir.path() / "other" / "ZLTlang.dll"));
    std::string beside = Native("other") + kSeparator;
    WriteText(beside + "ZLTlang.ini", SettingsText(kLanguages, "0x00 // other's home"));
    std::string other = beside + "ZLTlang.dll";
    std::string peer = NativePath(peerProgram);

    struct Case {
        const char* setter;  // whose override
        std::string setterProgram, setterLibrary, otherProgram, otherLibrary;
    };
    const Case cases[] = {
        {"this architecture's", "", library, peer, other},
        {"the other architecture's", peer, other, "", library},
    };
    int round = 0;
    std::vector<std::string> bits;  // of the setter and of the other process, by round
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        std::string set = Native("set" + std::to_string(round)), same = Native("same" + std::to_string(round)),
                    across = Native("across" + std::to_string(round));
        ++round;
        auto reports = RunScripts({
            {c.setterProgram, c.setterLibrary,
             {"bits", "init", "set:" + Native("other.ini"), "signal:" + set, "wait:" + same, "wait:" + across}},
            {c.setterProgram, c.setterLibrary, {"wait:" + set, "init", "active", "signal:" + same}},
            {c.otherProgram, c.otherLibrary, {"bits", "wait:" + set, "init", "active", "signal:" + across}},
        });
        EXPECT_EQ(reports[0].substr(reports[0].find('\n') + 1), "set 1\n");
        EXPECT_EQ(reports[1], "active 1031\n") << "the same DLL file uses the override";
        EXPECT_EQ(reports[2].substr(reports[2].find('\n') + 1), "active 1033\n")
            << "the other DLL keeps the settings file beside it";
        bits.push_back(reports[0].substr(0, reports[0].find('\n')));
        bits.push_back(reports[2].substr(0, reports[2].find('\n')));
    }
    // Both rounds ran a 32-bit and a 64-bit process against each other.
    const std::string mine = "bits " + std::to_string(sizeof(void*) * 8);
    const std::string theirs = sizeof(void*) == 8 ? "bits 32" : "bits 64";
    EXPECT_EQ(bits, (std::vector<std::string>{mine, theirs, theirs, mine}));
}

// Whether a process outside this test has the shared block of the shipped
// library (every attached process holds a shared lock on it on Linux). The
// block belongs to the library file, as the DLL's section does, so only
// another program using this very build could keep it alive.
bool OthersHoldTheBlock() {
    const char* library = getenv("ZLT_TEST_LIBRARY");
    char name[128];
    if (!library || !PlatformTestSharedBlockName(library, name, sizeof name)) return false;
#ifdef _WIN32
    return false;
#else
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
#endif
}

TEST_F(ProcessesTest, AProcessStartedAfterAllOthersEndedSeesNoOverride) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        while (OthersHoldTheBlock()) {
            if (std::chrono::steady_clock::now() > deadline)
                GTEST_SKIP() << "another process of this user keeps the shared settings alive";
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        auto first = Run({{"init", "set:" + Native("other.ini"), "active"}});
        ASSERT_EQ(first[0], "set 1\nactive 1031\n");
        std::string seen = Run({{"init", "active"}})[0];
        // Only a process that came in between makes the result no proof.
        if (seen == "active 1033\n" || !OthersHoldTheBlock()) {
            EXPECT_EQ(seen, "active 1033\n");
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--process") return RunSteps(argc - 2, argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
