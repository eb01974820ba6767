// MLG and settings paths that name something other than a regular file: a
// FIFO or pipe that nobody writes to, a device, a directory. They are refused
// unread, so a lookup neither waits nor loses the table it has.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "mlg_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Runs call. Should it still be waiting after 60 seconds, release ends the
// wait; true when call returned without that help. (The call takes
// milliseconds; the limit only tells a wait for ever from a busy machine.)
bool ReturnsUnaided(const std::function<void()>& call, const std::function<void()>& release) {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool helped = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            helped = true;
            lock.unlock();
            release();
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_all();
    watchdog.join();
    return !helped;
}

// Something to name instead of a file, and how to end a read that waits on it.
struct OddFile {
    std::string what;
    std::string path;  // native name
    std::function<void()> release;
};

class OddFiles : public MlgFixture {
protected:
    void TearDown() override {
#ifdef _WIN32
        for (HANDLE pipe : pipes) CloseHandle(pipe);
#endif
        MlgFixture::TearDown();
    }

    std::vector<OddFile> Oddities() {
        std::vector<OddFile> odd;
        odd.push_back({"a directory", dir.path().string(), [] {}});
#ifdef _WIN32
        odd.push_back({"the NUL device", "NUL", [] {}});
        static int pipeNumber = 0;
        std::string name =
            "\\\\.\\pipe\\zlt-odd-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++pipeNumber);
        HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
        pipes.push_back(pipe);
        odd.push_back({"a pipe nobody writes to", name, [pipe] { DisconnectNamedPipe(pipe); }});
#else
        odd.push_back({"/dev/null", "/dev/null", [] {}});
        odd.push_back({"/dev/zero", "/dev/zero", [] {}});
        static int fifoNumber = 0;
        std::string fifo = dir.File("fifo" + std::to_string(++fifoNumber));
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        odd.push_back({"a FIFO nobody writes to", fifo, [fifo] {
                           int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                           if (fd >= 0) close(fd);
                       }});
#endif
        return odd;
    }

#ifdef _WIN32
    std::vector<HANDLE> pipes;
#endif
};

TEST_F(OddFiles, MlgLoadRefusesThemAndKeepsTheTable) {
    const WString good = Put("good.mlg", SampleImage().bytes);
    for (bool byAnsiName : {false, true}) {
        for (const OddFile& odd : Oddities()) {
            SCOPED_TRACE(odd.what + (byAnsiName ? ", by ANSI name" : ", by UTF-16 name"));
            ASSERT_EQ(Load(good, 0), 1);
            const std::vector<Row> before = RowsOf(c);
            ASSERT_EQ(Name(W(odd.path)), 1);
            // The loader is driven directly, by either kind of name, which only the record chooses.
            c->isUnicodePlatform = byAnsiName ? 0 : 1;
            c->reloadPending = 1;
            int loaded = -1;
            EXPECT_TRUE(ReturnsUnaided([&] { loaded = LoadStringTable(c); }, odd.release));
            EXPECT_EQ(loaded, 0);
            EXPECT_EQ(c->reloadPending, 1);
            EXPECT_EQ(RowsOf(c), before) << "refused before it is read";
            // The lookups that retry the load do not wait either.
            ZLTchar text[8];
            int found = -1;
            EXPECT_TRUE(ReturnsUnaided([&] { found = GetLanguageStringW(index, 10, text, 7); }, odd.release));
            EXPECT_EQ(found, 1);
            c->isUnicodePlatform = 1;
        }
    }
}

TEST_F(OddFiles, SettingsReadsAndWritesRefuseThem) {
    for (const OddFile& odd : Oddities()) {
        SCOPED_TRACE(odd.what);
        char value[16] = "unchanged";
        unsigned length = 99;
        EXPECT_TRUE(ReturnsUnaided(
            [&] {
                length = PlatformProfileRead("main", "NumberLangs", "ERROR", value, sizeof value, odd.path.c_str());
            },
            odd.release));
        EXPECT_EQ(length, 5u);
        EXPECT_STREQ(value, "ERROR");
        int written = -1;
        EXPECT_TRUE(ReturnsUnaided(
            [&] { written = PlatformProfileWrite("main", "DefaultLanguage", "1", odd.path.c_str()); }, odd.release));
        EXPECT_EQ(written, 0);
    }
}

#ifdef _WIN32
// Names in the device namespace are refused by name: a pipe server never sees
// the library connect, whichever access it is. Disk files still open by their
// \\?\ names.
TEST_F(OddFiles, DeviceNamesAreNotOpened) {
    const std::string prefixes[] = {"\\\\.\\pipe\\", "//./pipe/", "\\\\?\\pipe\\", "\\??\\pipe\\",
                                    "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\"};
    const char* const accesses[] = {"settings read", "settings write", "MLG by UTF-16 name", "MLG by ANSI name"};
    static int pipeNumber = 0;
    for (const std::string& prefix : prefixes) {
        for (int access = 0; access < 4; ++access) {
            SCOPED_TRACE(prefix + ", " + accesses[access]);
            const std::string leaf =
                "zlt-device-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++pipeNumber);
            HANDLE pipe = CreateNamedPipeA(("\\\\.\\pipe\\" + leaf).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
            ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
            OVERLAPPED waiting = {};
            waiting.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            ASSERT_FALSE(ConnectNamedPipe(pipe, &waiting));
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

            const std::string name = prefix + leaf;
            char value[16];
            if (access == 0) {
                EXPECT_EQ(PlatformProfileRead("main", "NumberLangs", "ERROR", value, sizeof value, name.c_str()), 5u);
            } else if (access == 1) {
                EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", name.c_str()), 0);
            } else {
                ASSERT_EQ(Name(W(name)), 1);
                c->isUnicodePlatform = access == 2 ? 1 : 0;
                c->reloadPending = 1;
                EXPECT_EQ(LoadStringTable(c), 0);
                c->isUnicodePlatform = 1;
            }
            EXPECT_NE(WaitForSingleObject(waiting.hEvent, 100), WAIT_OBJECT_0) << "the pipe's server saw a client";
            CancelIo(pipe);
            CloseHandle(waiting.hEvent);
            CloseHandle(pipe);
        }
    }

    const std::string settings = "\\\\?\\" + dir.File("settings.ini");
    WriteText(dir.File("settings.ini"), "[main]\nNumberLangs=2\n");
    char value[16];
    EXPECT_EQ(PlatformProfileRead("main", "NumberLangs", "ERROR", value, sizeof value, settings.c_str()), 1u);
    EXPECT_STREQ(value, "2");
    const WString mlgFile = W("\\\\?\\") + Put("good.mlg", SampleImage().bytes);
    for (int32_t unicode : {1, 0}) {
        SCOPED_TRACE(unicode ? "MLG by UTF-16 name" : "MLG by ANSI name");
        ASSERT_EQ(Name(mlgFile), 1);
        c->isUnicodePlatform = unicode;
        c->reloadPending = 1;
        EXPECT_EQ(LoadStringTable(c), 1);
    }
}
#endif

}  // namespace
