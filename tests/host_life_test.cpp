// The shared settings as real hosts meet them. Linux: hosts that fork, that
// exit while threads are inside the library, that run with an odd umask,
// other users or a file-size limit, and a block that someone else shrinks.
// Windows: a process that holds the shared-settings mutex and never lets go.
// Every host is a child process of the test, which never loads the library
// copy itself, so each child attaches on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shipped_library.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// English is the default beside the library; the other files choose German and French.
const std::vector<Language> kLanguages = {
    {"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}, {"Francais", "0x040C", "1252"}};
const uint32_t kIds[] = {0x0409, 0x0407, 0x040C};
const int kNoLanguage = 9;

// kLanguages and 97 more: a load that reads many keys.
std::vector<Language> ManyLanguages() {
    std::vector<Language> languages = kLanguages;
    for (int k = 3; k < 100; ++k) languages.push_back({"L" + std::to_string(k), std::to_string(0x1000 + k), "1252"});
    return languages;
}

#ifndef _WIN32
// The language a fresh context of zlt starts in: an index into kLanguages, or kNoLanguage.
int LanguageOf(ShippedLibrary& zlt) {
    uint32_t index = zlt.InitializeZLTlagTls();
    uint32_t id = 0;
    int found = kNoLanguage;
    if (index != ZLTLANG_NO_INDEX && zlt.GetActiveLanguage(index, &id) == 1) {
        for (int k = 0; k < 3; ++k)
            if (kIds[k] == id) found = k;
    }
    if (index != ZLTLANG_NO_INDEX) zlt.UnInitializeZLTlagTls(index);
    return found;
}

// ---- Child processes --------------------------------------------------------
// Runs body in a forked child, whose exit status is body's result.
pid_t Spawn(const std::function<int()>& body) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// Prints the stacks of every thread of pid: gdb's when it is installed, and
// the kernel's view (state, wait channel, kernel stack) of each thread.
void PrintStacks(pid_t pid) {
    char command[1024];
    snprintf(command, sizeof command,
             "exec 1>&2; echo '---- stacks of stalled process %1$d'; "
             "command -v gdb >/dev/null && gdb -p %1$d -batch -nx -ex 'thread apply all bt' </dev/null 2>&1; "
             "for task in /proc/%1$d/task/*; do "
             "echo \"thread ${task##*/}: $(grep '^State' $task/status), wchan $(cat $task/wchan), "
             "syscall $(cut -d' ' -f1 $task/syscall 2>/dev/null)\"; cat $task/stack 2>/dev/null; done; "
             "echo '---- end of stacks of %1$d'",
             static_cast<int>(pid));
    fflush(nullptr);
    int ignored = std::system(command);
    (void)ignored;
}

// The text of a small /proc file, read without allocating: a host's main
// thread reaps its children, and what it allocates between forks would take
// from the allocator cache that its children inherit (see below).
bool ReadProc(pid_t pid, const char* leaf, char* text, size_t capacity) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), leaf);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t length = read(fd, text, capacity - 1);
    close(fd);
    text[length > 0 ? length : 0] = 0;
    return length > 0;
}

// How far pid has got: the run time of its main thread in nanoseconds plus
// the processor time of all its threads in clock ticks. runnable tells
// whether its main thread is running or waiting for a processor.
long long Progress(pid_t pid, bool* runnable) {
    char text[512];
    long long ran = 0, ticks = 0;
    *runnable = false;
    if (ReadProc(pid, "schedstat", text, sizeof text)) ran = atoll(text);
    if (ReadProc(pid, "stat", text, sizeof text)) {
        // After "(name)": the state, then 10 fields before utime and stime.
        const char* fields = strrchr(text, ')');
        char state = 0;
        unsigned long long user = 0, system = 0;
        if (fields &&
            sscanf(fields + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state, &user, &system) == 3) {
            ticks = static_cast<long long>(user + system);
            *runnable = state == 'R';
        }
    }
    return ran + ticks;
}

// True when pid has one thread, which waits inside a sanitizer's runtime, in
// a futex or spinning with sched_yield: for a lock of that runtime which a
// thread of its parent held at the fork (such as its allocator's, which that
// runtime does not release in a forked child), so nothing can release it.
bool StalledInSanitizer(pid_t pid) {
    char text[4096];
    if (!ReadProc(pid, "status", text, sizeof text) || !strstr(text, "\nThreads:\t1\n")) return false;
    // "NUMBER ARGUMENTS... SP PC" while in a system call.
    if (!ReadProc(pid, "syscall", text, sizeof text)) return false;
    long call = strtol(text, nullptr, 10);
    if (call != SYS_futex && call != SYS_sched_yield) return false;
    const char* last = strrchr(text, ' ');
    unsigned long pc = last ? strtoul(last + 1, nullptr, 16) : 0;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0, to = 0;
        if ((line.find("/libasan.so") != std::string::npos || line.find("/libtsan.so") != std::string::npos ||
             line.find("/libubsan.so") != std::string::npos) &&
            sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && pc >= from && pc < to)
            return true;
    }
    return false;
}

const int kHung = -1;
const int kSanitizerHung = -3;
// The exit status of pid, or 128 + the signal that ended it. When pid makes
// no progress for `seconds` (it neither runs nor waits for a processor), or is
// still running after ten times as long, its stacks are printed and it is
// killed: the result is kHung. A child stalled inside a sanitizer's runtime
// (no fault of the library) is looked for once it has made no progress for a
// second or has run for two, and killed when found, with the result
// kSanitizerHung.
int Reap(pid_t pid, int seconds = 60) {
    if (pid < 0) return -2;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastProgress = start;
    long long progress = -1;
    for (int polls = 0;; ++polls) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -2;
        auto now = Clock::now();
        if (polls % 100 == 0) {
            bool runnable = false;
            long long seen = Progress(pid, &runnable);
            if (seen != progress || runnable) lastProgress = now;
            progress = seen;
        }
        bool inSanitizer = polls % 10 == 0 &&
                           (now - lastProgress > std::chrono::seconds(1) || now - start > std::chrono::seconds(2)) &&
                           StalledInSanitizer(pid);
        if (inSanitizer || now - lastProgress > std::chrono::seconds(seconds) ||
            now - start > std::chrono::seconds(10 * seconds)) {
            PrintStacks(pid);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return inSanitizer ? kSanitizerHung : kHung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What many children reaped by Reap came to.
struct ChildTally {
    int hung = 0, failed = 0, leftOut = 0;
    void Add(int result) {
        hung += result == kHung;
        leftOut += result == kSanitizerHung;
        failed += result != kHung && result != kSanitizerHung && result != 0;
    }
    // Says how many children stalled inside the sanitizer's runtime.
    void Say() const {
        if (leftOut) printf("%d children waited inside the sanitizer's runtime\n", leftOut);
        fflush(stdout);
    }
};

// One-way signal between processes of the test.
class Pipe {
public:
    Pipe() {
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        close(fds_[0]);
        close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void Signal() {
        char go = 1;
        ssize_t ignored = write(fds_[1], &go, 1);
        (void)ignored;
    }
    bool Await(int seconds = 60) {
        pollfd ready = {fds_[0], POLLIN, 0};
        char go = 0;
        return poll(&ready, 1, seconds * 1000) == 1 && read(fds_[0], &go, 1) == 1;
    }

private:
    int fds_[2];
};

const uid_t kOtherUser = 65534;

int BecomeOtherUser() {
    return setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 && setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

class HostLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string shipped = ShippedLibraryPath();
        ASSERT_FALSE(shipped.empty()) << "ZLT_TEST_LIBRARY is not set";
        library = dir.File(shipped.substr(shipped.find_last_of('/') + 1));
        ASSERT_TRUE(fs::copy_file(shipped, library));
        // Other users read the files too.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        WriteText(dir.File("ZLTlang.ini"), SettingsText(kLanguages, "0"));
        WriteText(dir.File("other.ini"), SettingsText(kLanguages, "1"));
        WriteText(dir.File("third.ini"), SettingsText(kLanguages, "2"));
        other = dir.File("other.ini");
        third = dir.File("third.ini");
    }

    // The file of the library copy's block: this process's, or the one a
    // process of user would use with this environment (another user's
    // processes never take this one's runtime directory).
    std::string BlockFile(uid_t user) {
        char name[512];
        if (!PlatformTestSharedBlockName(library.c_str(), name, sizeof name)) return "";
        if (user == geteuid()) return name;
        return "/dev/shm/ZLTlang-" + std::to_string(user) + "/" + Leaf(name);
    }

    // The language that a process started now sees (run as the other user when asked).
    int LanguageOfNewProcess(bool otherUser = false) {
        return Reap(Spawn([&] {
            if (otherUser && !BecomeOtherUser()) return 99;
            ShippedLibrary zlt(library);
            return zlt.Complete() ? LanguageOf(zlt) : 98;
        }));
    }

public:
    int LanguageOfNewProcessPublic() { return LanguageOfNewProcess(); }

protected:
    TempDir dir;
    std::string library, other, third;
};

// ---- fork ---------------------------------------------------------------------
// A forked child that exits runs the unload code: it must neither remove the
// block nor drop the parent's hold on it, with or without a third process.
TEST_F(HostLifeTest, AForkedChildThatExitsLeavesTheOverrideToItsParent) {
    for (bool third : {false, true}) {
        SCOPED_TRACE(third ? "with a third process" : "parent and child alone");
        Pipe thirdReady, thirdGo, parentReady, parentGo;
        pid_t witness = -1;
        if (third) {
            witness = Spawn([&] {
                ShippedLibrary zlt(library);
                uint32_t index = zlt.InitializeZLTlagTls();
                thirdReady.Signal();
                int ok = thirdGo.Await();
                zlt.UnInitializeZLTlagTls(index);
                return ok ? 0 : 3;
            });
            ASSERT_TRUE(thirdReady.Await());
        }
        pid_t parent = Spawn([&] {
            ShippedLibrary zlt(library);
            uint32_t index = zlt.InitializeZLTlagTls();
            if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
            pid_t child = Spawn([&] {
                LanguageOf(zlt);
                exit(0);  // the unload code runs
                return 0;
            });
            if (Reap(child) != 0) return 4;
            parentReady.Signal();
            int ok = parentGo.Await();
            zlt.UnInitializeZLTlagTls(index);
            return ok ? 0 : 3;
        });
        ASSERT_TRUE(parentReady.Await());
        if (third) {
            thirdGo.Signal();
            EXPECT_EQ(Reap(witness), 0);
        }
        // The parent is still there: so is its override.
        EXPECT_EQ(LanguageOfNewProcess(), 1);
        EXPECT_TRUE(fs::exists(BlockFile(geteuid())));
        parentGo.Signal();
        EXPECT_EQ(Reap(parent), 0);
        EXPECT_FALSE(fs::exists(BlockFile(geteuid())));
    }
}

// While the parent holds the shared-settings lock, its forked child must not
// get it: they were one lock holder, as they shared one open file description.
// (The test library's own block; the child cannot get the lock before the
// parent lets go, so a slow machine only hides the fault, never fakes it. The
// parent holds the lock for less than the child's two-second bound, past
// which the child would go on without it.)
TEST_F(HostLifeTest, AForkedChildAndItsParentAreSerialised) {
    int status = Reap(Spawn([&] {
        PlatformSharedSettingsLock();
        PlatformSharedSettingsUnlock();
        Pipe held, acquired;
        pid_t child = Spawn([&] {
            if (!held.Await()) return 3;
            PlatformSharedSettingsLock();
            acquired.Signal();
            PlatformSharedSettingsUnlock();
            return 0;
        });
        bool early = false;
        std::thread holder([&] {
            PlatformSharedSettingsLock();
            held.Signal();
            early = acquired.Await(1);
            PlatformSharedSettingsUnlock();
        });
        holder.join();
        bool late = early || acquired.Await();
        int childStatus = Reap(child);
        return early ? 1 : !late || childStatus ? 2 : 0;
    }));
    EXPECT_EQ(status, 0) << "1: both held the lock at once, 2: the child never got it";
}

// Children of a host whose threads keep using the library: none may find a
// lock of the library held for ever. (A sanitizer's allocator is not released
// in a forked child: a child that waits for it tells nothing about the
// library and is left out. The main thread makes the child's calls once
// before the threads start, so that children seldom need that allocator's
// locks: its cache then has what the calls take.)
TEST_F(HostLifeTest, ChildrenOfAThreadedHostNeverHang) {
    const int kChildren = 100;
    int status = Reap(
        Spawn([&] {
            ShippedLibrary zlt(library);
            uint32_t first = zlt.InitializeZLTlagTls();
            zlt.SetInitZLTlagIniFile(first, other.c_str());
            zlt.UnInitializeZLTlagTls(first);
            std::atomic<bool> stop{false};
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([&, t] {
                    while (!stop) {
                        uint32_t index = zlt.InitializeZLTlagTls();
                        zlt.SetInitZLTlagIniFile(index, (t % 2 ? other : third).c_str());
                        zlt.UnInitializeZLTlagTls(index);
                    }
                });
            }
            ChildTally tally;
            for (int k = 0; k < kChildren && !tally.hung; ++k) {
                pid_t child = Spawn([&] {
                    uint32_t index = zlt.InitializeZLTlagTls();
                    return index != ZLTLANG_NO_INDEX && zlt.SetInitZLTlagIniFile(index, other.c_str()) == 1 ? 0 : 1;
                });
                tally.Add(Reap(child, 20));
            }
            stop = true;
            for (std::thread& thread : threads) thread.join();
            tally.Say();
            return (tally.hung ? 1 : 0) | (tally.failed ? 2 : 0) | (tally.leftOut > kChildren / 2 ? 4 : 0);
        }),
        600);
    EXPECT_EQ(status, 0) << "1: a child hung, 2: a child's calls failed, 4: most children waited in the sanitizer";
}

// The same for the code-page tables, built on first use under a lock: a
// child forked while a thread builds one must still convert.
TEST_F(HostLifeTest, ChildrenForkedWhileATableIsBuiltNeverHang) {
    int status =
        Reap(Spawn([&] {
                 const int kCodePages[] = {437,   737,   775,   850,   852,   855,   857,   860,   861,   862,   863,
                                           865,   866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,
                                           1253,  1254,  1255,  1256,  1257,  1258,  20127, 20866, 21866, 28591, 28592,
                                           28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};
                 auto convertAll = [&] {
                     const ZLTchar text[] = {0x00E9, 0};
                     char out[8];
                     for (int codePage : kCodePages) PlatformConvertToCodePage(codePage, text, out, sizeof out);
                 };
                 std::atomic<bool> built{false};
                 std::thread builder([&] {
                     convertAll();
                     built = true;
                 });
                 // Forked one after the other while the tables are built, reaped after.
                 std::vector<pid_t> children;
                 while (!built && children.size() < 400) {
                     children.push_back(Spawn([&] {
                         convertAll();
                         return 0;
                     }));
                 }
                 builder.join();
                 ChildTally tally;
                 for (pid_t child : children) {
                     if (tally.hung) kill(child, SIGKILL);
                     tally.Add(Reap(child, 20));
                 }
                 tally.Say();
                 return tally.hung ? 1 : 0;
             }),
             600);
    EXPECT_EQ(status, 0) << "a child hung";
}

// ---- Shared tables ----------------------------------------------------------------
// An MLG file whose table contexts share: two languages, the English texts
// "e<id>", the German ones "d<id>"; written kFileSettleSeconds ago, as far as
// its times tell, since a file written a moment ago is not shared.
WString SettledTexts(TempDir& dir) {
    std::vector<mlg::Entry> english, german;
    for (uint16_t id = 0; id < 200; ++id) {
        english.push_back({id, 0, u"e" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10))});
        german.push_back({id, 0, u"d" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10))});
    }
    WriteBytes(dir.File("texts.mlg"), mlg::Build({{0, english}, {1, german}}).bytes);
    std::this_thread::sleep_for(std::chrono::seconds(kFileSettleSeconds) + std::chrono::milliseconds(100));
    return W(dir.File("texts.mlg"));
}

// 1 when a new context of zlt on settings has the text of id in language 0
// of mlg.
int LooksUp(ShippedLibrary& zlt, const std::string& settings, const WString& mlg, uint32_t id) {
    uint32_t index = zlt.InitializeZLTlagTls();
    ZLTchar buffer[8];
    int ok = index != ZLTLANG_NO_INDEX && zlt.SetInitZLTlagIniFile(index, settings.c_str()) == 1 &&
             zlt.SetMLGFile(index, mlg.c_str()) == 1 && zlt.GetLanguageStringW(index, id, buffer, 7) == 1 &&
             buffer[0] == 'e' && buffer[1] == '0' + id % 10;
    if (index != ZLTLANG_NO_INDEX) zlt.UnInitializeZLTlagTls(index);
    return ok;
}

// Children forked while threads load and release the tables they share
// (under the process's lock) still load theirs.
TEST_F(HostLifeTest, ChildrenOfAHostSharingTablesNeverHang) {
    const WString mlg = SettledTexts(dir);
    const std::string settings = dir.File("ZLTlang.ini");
    const int kChildren = 100;
    int status = Reap(Spawn([&] {
                          ShippedLibrary zlt(library);
                          if (!zlt.Complete() || !LooksUp(zlt, settings, mlg, 1)) return 8;
                          std::atomic<bool> stop{false};
                          std::atomic<int> wrong{0};
                          std::vector<std::thread> threads;
                          for (int t = 0; t < 4; ++t) {
                              threads.emplace_back([&, t] {
                                  while (!stop) wrong += !LooksUp(zlt, settings, mlg, static_cast<uint32_t>(t));
                              });
                          }
                          ChildTally tally;
                          for (int k = 0; k < kChildren && !tally.hung; ++k) {
                              tally.Add(Reap(Spawn([&] { return LooksUp(zlt, settings, mlg, 7) ? 0 : 1; }), 20));
                          }
                          stop = true;
                          for (std::thread& thread : threads) thread.join();
                          tally.Say();
                          return (tally.hung ? 1 : 0) | (tally.failed ? 2 : 0) |
                                 (tally.leftOut > kChildren / 2 ? 4 : 0) | (wrong ? 16 : 0);
                      }),
                      600);
    EXPECT_EQ(status, 0) << "1: a child hung, 2: a child's lookups failed, 4: most children waited in the sanitizer, "
                            "8: no first lookup, 16: a thread's lookups failed";
}

// The library unloaded while contexts hold a shared table, then loaded
// again: the new copy reads the file afresh and its contexts share anew.
TEST_F(HostLifeTest, UnloadingWithTablesAliveLeavesTheNextCopyWhole) {
    const WString mlg = SettledTexts(dir);
    const std::string settings = dir.File("ZLTlang.ini");
    int status = Reap(Spawn([&] {
        for (int copy = 0; copy < 3; ++copy) {
            ShippedLibrary zlt(library);
            if (!zlt.Complete()) return 1;
            // Two contexts on one table (their views are one text), left
            // alive as the library goes.
            const ZLTchar* views[2] = {nullptr, nullptr};
            for (int k = 0; k < 2; ++k) {
                uint32_t index = zlt.InitializeZLTlagTls();
                int32_t units = 0;
                if (index == ZLTLANG_NO_INDEX || zlt.SetInitZLTlagIniFile(index, settings.c_str()) != 1 ||
                    zlt.SetMLGFile(index, mlg.c_str()) != 1 ||
                    zlt.GetLanguageStringViewW(index, 3, &views[k], &units) != 1 || units != 2 || views[k][0] != 'e' ||
                    views[k][1] != '3')
                    return 2;
            }
            if (views[0] != views[1]) return 4;
            if (!LooksUp(zlt, settings, mlg, 5)) return 3;
        }
        return 0;
    }));
    EXPECT_EQ(status, 0) << "1: not loaded, 2: a context's text, 3: a later context's text, 4: not shared";
}

// ---- Exit with threads inside the library -------------------------------------
std::thread* g_leftRunning[8];  // still running at exit; reachable, so no leak

TEST_F(HostLifeTest, AHostMayExitWhileThreadsAreInsideTheLibrary) {
#ifdef __SANITIZE_THREAD__
    const int kRounds = 10;  // ThreadSanitizer waits a second at every exit
#else
    const int kRounds = 100;
#endif
    std::string shortPath = dir.File("a.ini");
    CopyTo(other, shortPath);
    int crashed = 0, first = 0;
    for (int round = 0; round < kRounds; ++round) {
        int status = Reap(Spawn([&] {
            ShippedLibrary zlt(library);
            std::atomic<int> calls{0};
            for (int t = 0; t < 8; ++t) {
                g_leftRunning[t] = new std::thread([&, t] {
                    uint32_t index = zlt.InitializeZLTlagTls();
                    for (;;) {
                        zlt.SetInitZLTlagIniFile(index, (t % 2 ? shortPath : third).c_str());
                        ++calls;
                    }
                });
            }
            while (calls < 8 * 5) std::this_thread::yield();
            exit(0);  // the unload code runs while the threads go on
            return 0;
        }));
        if (status != 0 && !crashed++) first = status;
    }
    EXPECT_EQ(crashed, 0) << "of " << kRounds << " hosts; the first ended with " << first;
}

// ---- Mode and users ---------------------------------------------------------------
// With umask 0277 the creator still makes a block that it and its later
// processes can use, and the last one removes it.
TEST_F(HostLifeTest, TheBlockModeDoesNotComeFromTheUmask) {
    Pipe ready, go;
    pid_t creator = Spawn([&] {
        if (!BecomeOtherUser()) return 99;
        umask(0277);
        ShippedLibrary zlt(library);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
        struct stat info;
        if (stat(BlockFile(kOtherUser).c_str(), &info) != 0) return 3;
        if ((info.st_mode & 0777) != 0600) return 4;
        ready.Signal();
        int ok = go.Await();
        zlt.UnInitializeZLTlagTls(index);
        return ok ? 0 : 5;
    });
    ASSERT_TRUE(ready.Await()) << Reap(creator);
    EXPECT_EQ(LanguageOfNewProcess(true), 1);
    go.Signal();
    EXPECT_EQ(Reap(creator), 0) << "2: set failed, 3: no block, 4: wrong mode";
    EXPECT_FALSE(fs::exists(BlockFile(kOtherUser)));
}

// A process whose real and effective users differ shares nothing: it does
// not adopt the override that its real user planted, and its own override
// reaches nobody else.
TEST_F(HostLifeTest, AProcessWithTwoUsersSharesNothing) {
    Pipe planted, go;
    pid_t planter = Spawn([&] {
        if (!BecomeOtherUser()) return 99;
        ShippedLibrary zlt(library);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
        planted.Signal();
        if (!go.Await()) return 3;
        int seen = LanguageOf(zlt);
        zlt.UnInitializeZLTlagTls(index);
        return seen;
    });
    ASSERT_TRUE(planted.Await()) << Reap(planter);
    int privileged = Reap(Spawn([&] {
        if (setresuid(kOtherUser, 0, 0) != 0) return 99;
        ShippedLibrary zlt(library);
        if (LanguageOf(zlt) != 0) return 10 + LanguageOf(zlt);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, third.c_str()) != 1) return 2;
        int seen = LanguageOf(zlt);
        zlt.UnInitializeZLTlagTls(index);
        return seen == 2 ? 0 : 20 + seen;
    }));
    EXPECT_EQ(privileged, 0) << "1x: saw the planted override, 2: set failed, 2x: lost its own";
    EXPECT_EQ(LanguageOfNewProcess(), 0) << "the privileged override reached the effective user";
    go.Signal();
    EXPECT_EQ(Reap(planter), 1) << "the planter lost its override";
}

// ---- Hostile sizes ----------------------------------------------------------------
// A file-size limit below the block's size, set before the library attaches
// or after: the host lives on with an override of its own, and nothing is
// left behind.
TEST_F(HostLifeTest, AFileSizeLimitDoesNotKillTheHost) {
    for (bool beforeAttach : {true, false}) {
        SCOPED_TRACE(beforeAttach ? "limit before the first access" : "limit after the first access");
        int status = Reap(Spawn([&] {
            ShippedLibrary zlt(library);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64;
            if (beforeAttach) setrlimit(RLIMIT_FSIZE, &limit);
            uint32_t index = zlt.InitializeZLTlagTls();
            if (!beforeAttach) setrlimit(RLIMIT_FSIZE, &limit);
            if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
            int seen = LanguageOf(zlt);
            zlt.UnInitializeZLTlagTls(index);
            return seen == 1 ? 0 : 3;
        }));
        EXPECT_EQ(status, 0) << "128 + " << SIGXFSZ << ": killed by SIGXFSZ";
        EXPECT_FALSE(fs::exists(BlockFile(geteuid())));
    }
}

// Someone shrinks the block under an attached host: the host lives on.
TEST_F(HostLifeTest, ABlockThatShrinksDoesNotKillTheHost) {
    Pipe ready, go;
    pid_t host = Spawn([&] {
        ShippedLibrary zlt(library);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
        ready.Signal();
        if (!go.Await()) return 3;
        LanguageOf(zlt);
        if (zlt.SetInitZLTlagIniFile(index, third.c_str()) != 1) return 4;
        int seen = LanguageOf(zlt);
        zlt.UnInitializeZLTlagTls(index);
        return seen == 2 ? 0 : 5;
    });
    ASSERT_TRUE(ready.Await()) << Reap(host);
    int fd = open(BlockFile(geteuid()).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 0), 0);
    close(fd);
    go.Signal();
    EXPECT_EQ(Reap(host), 0) << "128 + " << SIGBUS << ": killed by SIGBUS";
    unlink(BlockFile(geteuid()).c_str());
}

// ---- Where the block lives ----------------------------------------------------------
// The language that a process started after another one set the override
// sees, while that one is still there.
int HandedOver(HostLifeTest* test, const std::string& library, const std::string& other) {
    Pipe ready, go;
    pid_t setter = Spawn([&] {
        ShippedLibrary zlt(library);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
        ready.Signal();
        int ok = go.Await();
        zlt.UnInitializeZLTlagTls(index);
        return ok ? 0 : 3;
    });
    if (!ready.Await()) return 10 + Reap(setter);
    int seen = test->LanguageOfNewProcessPublic();
    go.Signal();
    return Reap(setter) == 0 ? seen : 20;
}

// The block lives in $XDG_RUNTIME_DIR when that is this user's own: objects
// that another user planted in /dev/shm, where the block once was, do not
// switch sharing off.
TEST_F(HostLifeTest, AnotherUserCannotSwitchSharingOff) {
    const std::string runtime = dir.File("runtime");
    ASSERT_TRUE(fs::create_directory(runtime));
    fs::permissions(runtime, fs::perms::owner_all);
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
    const std::string block = BlockFile(geteuid());
    EXPECT_EQ(block.rfind(runtime + "/", 0), 0u) << block;
    // Under every name a former layout used, with either mode.
    const std::string leaf = Leaf(block);
    const std::string planted = "/dev/shm/ZLTlang-" + std::to_string(geteuid()) + "-" + leaf.substr(leaf.find('-') + 1);
    for (mode_t mode : {0600, 0666}) {
        SCOPED_TRACE(mode);
        int status = Reap(Spawn([&] {
            if (!BecomeOtherUser()) return 99;
            int fd = open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 || fchmod(fd, mode) != 0 || ftruncate(fd, sizeof(SharedSettings)) != 0) return 2;
            close(fd);
            // Nothing can be planted where the block is now.
            return open(block.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666) < 0 ? 0 : 3;
        }));
        EXPECT_EQ(status, 0) << "2: could not plant, 3: planted in the runtime directory";
        EXPECT_EQ(HandedOver(this, library, other), 1) << "the override did not reach the second process";
        unlink(planted.c_str());
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// A stray file of this user where the block goes, with another mode or size,
// is replaced when no process uses it.
TEST_F(HostLifeTest, AStrayBlockOfTheUserIsReplaced) {
    const std::string block = BlockFile(geteuid());
    ASSERT_FALSE(block.empty());
    fs::create_directories(fs::path(block).parent_path());
    for (mode_t mode : {0644, 0600, 0400}) {
        SCOPED_TRACE(mode);
        int fd = open(block.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "stray", 5), 5);
        EXPECT_EQ(fchmod(fd, mode), 0);
        close(fd);
        EXPECT_EQ(HandedOver(this, library, other), 1) << "the override did not reach the second process";
        EXPECT_FALSE(fs::exists(block)) << "left behind";
        unlink(block.c_str());
    }
}

// A host killed while attached leaves its block; the next process to attach,
// of any library file, removes it.
TEST_F(HostLifeTest, BlocksOfKilledHostsAreRemoved) {
    TempDir second;
    const std::string copy = second.File(Leaf(library));
    ASSERT_TRUE(fs::copy_file(library, copy));
    char name[512];
    ASSERT_TRUE(PlatformTestSharedBlockName(copy.c_str(), name, sizeof name));
    const std::string block = name;
    ASSERT_NE(block, BlockFile(geteuid()));
    Pipe ready;
    pid_t victim = Spawn([&] {
        ShippedLibrary zlt(copy);
        uint32_t index = zlt.InitializeZLTlagTls();
        if (zlt.SetInitZLTlagIniFile(index, other.c_str()) != 1) return 2;
        ready.Signal();
        pause();
        return 0;
    });
    ASSERT_TRUE(ready.Await()) << Reap(victim);
    kill(victim, SIGKILL);
    EXPECT_EQ(Reap(victim), 128 + SIGKILL);
    EXPECT_TRUE(fs::exists(block));
    EXPECT_EQ(LanguageOfNewProcess(), 0);
    EXPECT_FALSE(fs::exists(block)) << "the killed host's block is still there";
}

// ---- A stopped holder of the lock ---------------------------------------------------
// A process stopped (Ctrl-Z, a debugger) while it holds the shared-settings
// lock: the others wait a bounded time, once per call, and go on. The test
// library's own block, in a child of the test; the holder is a child of that.
TEST_F(HostLifeTest, AStoppedHolderOfTheLockCostsOneWaitPerCall) {
    const std::string many = dir.File("many.ini");
    WriteText(many, SettingsText(ManyLanguages(), "1"));
    int status = Reap(Spawn([&] {
                          ResetSharedSettings();  // attached
                          char name[512];
                          std::string self = fs::read_symlink("/proc/self/exe").string();
                          if (!PlatformTestSharedBlockName(self.c_str(), name, sizeof name)) return 2;
                          Pipe held;
                          pid_t holder = Spawn([&] {
                              int fd = open(name, O_RDWR | O_CLOEXEC);
                              struct flock range = {};
                              range.l_type = F_WRLCK;
                              range.l_whence = SEEK_SET;
                              if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) return 2;
                              held.Signal();
                              raise(SIGSTOP);
                              return 0;
                          });
                          if (!held.Await()) return 3;
                          long before = PlatformTestLockWaitsRunOut();
                          uint32_t index = InitializeZLTlagTls();
                          int set = SetInitZLTlagIniFile(index, many.c_str());
                          long waits = PlatformTestLockWaitsRunOut() - before;
                          uint32_t id = 0;
                          GetActiveLanguage(index, &id);
                          kill(holder, SIGKILL);
                          Reap(holder);
                          before = PlatformTestLockWaitsRunOut();
                          int again = SetInitZLTlagIniFile(index, many.c_str());
                          long freed = PlatformTestLockWaitsRunOut() - before;
                          UnInitializeZLTlagTls(index);
                          ResetSharedSettings();
                          if (set != 1 || id != kIds[1]) return 4;
                          if (waits != 2) return 10 + static_cast<int>(std::min(waits, 100L));
                          return again == 1 && freed == 0 ? 0 : 5;
                      }),
                      120);
    EXPECT_EQ(status, 0) << "-1: hung, 4: the calls failed, 1x: x waits ran out instead of 2 (one per call), "
                            "5: waits after the holder went";
}

#else
// ---- A mutex held by another process ------------------------------------------------
const char kHeldEvent[] = "ZLTlang.test.mutex-held";

// The holder: takes the shared-settings mutex, says so, and keeps it.
int HoldMutex() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\ZLTlang.SharedSettings");
    if (!mutex) mutex = CreateMutexA(nullptr, FALSE, "Local\\ZLTlang.SharedSettings");
    HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, kHeldEvent);
    if (!mutex || !held || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return 2;
    SetEvent(held);
    Sleep(300 * 1000);  // ended by the test long before
    return 0;
}

struct Outcome {
    std::string file;
    uint32_t index = ZLTLANG_NO_INDEX;
    int set = -1;
    uint32_t id = 0;
    long waits = -1;  // that ran out
};

DWORD WINAPI UseLibrary(void* argument) {
    Outcome* outcome = static_cast<Outcome*>(argument);
    long before = PlatformTestLockWaitsRunOut();
    outcome->index = InitializeZLTlagTls();
    outcome->set = SetInitZLTlagIniFile(outcome->index, outcome->file.c_str());
    outcome->waits = PlatformTestLockWaitsRunOut() - before;
    GetActiveLanguage(outcome->index, &outcome->id);
    UnInitializeZLTlagTls(outcome->index);
    return 0;
}

TEST(HeldMutexTest, AProcessThatHoldsTheMutexDoesNotStopTheLibrary) {
    ResetSharedSettings();
    TempDir dir;
    WriteText(dir.File("other.ini"), SettingsText(ManyLanguages(), "1"));
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, kHeldEvent);
    ASSERT_TRUE(held);

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" --hold-mutex";
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION holder = {};
    ASSERT_TRUE(CreateProcessA(self, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder));
    ASSERT_EQ(WaitForSingleObject(held, 60 * 1000), WAIT_OBJECT_0);

    Outcome outcome;
    outcome.file = NativePath(dir.File("other.ini"));
    HANDLE user = CreateThread(nullptr, 0, UseLibrary, &outcome, 0, nullptr);
    ASSERT_TRUE(user);
    // A hang, not a measurement: the calls wait a bounded time, far below this.
    EXPECT_EQ(WaitForSingleObject(user, 120 * 1000), WAIT_OBJECT_0) << "the library waits for ever";
    TerminateProcess(holder.hProcess, 0);  // abandons the mutex, which frees a hung thread
    WaitForSingleObject(user, INFINITE);
    EXPECT_NE(outcome.index, ZLTLANG_NO_INDEX);
    EXPECT_EQ(outcome.set, 1);
    EXPECT_EQ(outcome.id, kIds[1]);
    // One wait per call: the load of a hundred languages does not wait at every key.
    EXPECT_EQ(outcome.waits, 2);
    CloseHandle(user);

    // The mutex is free again: nothing waits in vain.
    Outcome freed;
    freed.file = outcome.file;
    user = CreateThread(nullptr, 0, UseLibrary, &freed, 0, nullptr);
    ASSERT_TRUE(user);
    WaitForSingleObject(user, INFINITE);
    EXPECT_EQ(freed.set, 1);
    EXPECT_EQ(freed.waits, 0);

    CloseHandle(user);
    CloseHandle(holder.hThread);
    CloseHandle(holder.hProcess);
    CloseHandle(held);
    ResetSharedSettings();
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc >= 2 && std::string(argv[1]) == "--hold-mutex") return HoldMutex();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
