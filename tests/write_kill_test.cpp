// Settings writers killed at random moments of in-place rewrites: after each
// kill every value reads as before or after the write, at sizes from one page
// to 256 KiB, on the build tree's file system and on a tmpfs. The count of
// kills per size comes from ZLT_KILLS (default 150), so that a long run takes
// the same code.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/ini.h"
#include "test_support.h"

namespace {

int Kills() {
    const char* set = getenv("ZLT_KILLS");
    int kills = set ? atoi(set) : 150;
    return kills > 0 ? kills : 150;
}

// A directory on a chosen file system, read-only once the file is in it, so
// that every write is in place; made writable again when the object goes.
struct InPlaceFile {
    fs::path dir;
    std::string file;
    InPlaceFile(const fs::path& under, const std::string& text) {
        char pattern[4096];
        snprintf(pattern, sizeof pattern, "%s/zlt-kill-XXXXXX", under.c_str());
        dir = mkdtemp(pattern) ? fs::path(pattern) : fs::path();
        file = (dir / "settings.ini").string();
        WriteText(file, text);
        chmod(dir.c_str(), 0555);
    }
    ~InPlaceFile() {
        chmod(dir.c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

// A catalogue of at least size bytes: DefaultLanguage first, then one
// section per language whose ID a shifted byte would change.
std::string Catalogue(size_t size, int* languages) {
    std::string text = "[main]\nDefaultLanguage=1\nNumberLangs=0000000\n";
    int count = 0;
    while (text.size() < size - 60 || count == 0) {
        char section[96];
        snprintf(section, sizeof section, "[Lang%03d]\nNAME=Language %d\nID=0x%04X\nACP=1252\n", count, count,
                 0x400 + count);
        if (text.size() + strlen(section) > size && count > 0) break;
        text += section;
        ++count;
    }
    char number[16];
    snprintf(number, sizeof number, "%07d", count);
    text.replace(text.find("0000000"), 7, number);
    *languages = count;
    return text;
}

// How the file reads through the library's reader: "" when every value is
// the old or the new one, else what is wrong.
std::string Damage(const std::string& file, int languages) {
    PlatformProfileSessionBegin();
    std::string wrong;
    char value[256];
    PlatformProfileRead("main", "DefaultLanguage", "ERROR", value, sizeof value, file.c_str());
    if (strcmp(value, "1") != 0 && strcmp(value, "10") != 0) wrong = std::string("DefaultLanguage=") + value;
    for (int k = 0; k < languages && wrong.empty(); ++k) {
        char section[16];
        char expected[16];
        snprintf(section, sizeof section, "Lang%03d", k);
        snprintf(expected, sizeof expected, "0x%04X", 0x400 + k);
        PlatformProfileRead(section, "ID", "ERROR", value, sizeof value, file.c_str());
        if (strcmp(value, expected) != 0) wrong = std::string(section) + " ID=" + value;
        PlatformProfileRead(section, "ACP", "ERROR", value, sizeof value, file.c_str());
        if (wrong.empty() && strcmp(value, "1252") != 0) wrong = std::string(section) + " ACP=" + value;
    }
    PlatformProfileSessionEnd();
    return wrong;
}

// Writes 1 and 10 in turn, forever.
[[noreturn]] void Alternate(const std::string& file) {
    for (int i = 0;; ++i) PlatformProfileWrite("main", "DefaultLanguage", i % 2 ? "1" : "10", file.c_str());
}

struct Place {
    const char* what;
    fs::path under;
};

TEST(WriteKill, InPlaceRewritesStayWholeAtEverySize) {
    std::vector<Place> places;
    const char* build = getenv("ZLT_TEST_BINARY_DIR");
    places.push_back({"build tree", build ? fs::path(build) : fs::temp_directory_path()});
    struct stat shm;
    if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) places.push_back({"tmpfs", "/dev/shm"});
    const size_t sizes[] = {4000, 16 << 10, 64 << 10, 256 << 10};
    const int kills = Kills();
    std::mt19937 random(12345);
    for (const Place& place : places) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::string(place.what) + ", " + std::to_string(size) + " bytes");
            int languages = 0;
            const std::string text = Catalogue(size, &languages);
            InPlaceFile target(place.under, text);
            ASSERT_FALSE(target.dir.empty());
            // How long one write takes here, to spread the kills over it.
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 6; ++i)
                ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", i % 2 ? "1" : "10", target.file.c_str()), 1);
            const long writeUs = std::max<long>(
                20, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                            .count() /
                        6);
            std::uniform_int_distribution<long> delay(0, 4 * writeUs);
            int damaged = 0;
            std::string first;
            for (int round = 0; round < kills; ++round) {
                pid_t child = fork();
                if (child == 0) Alternate(target.file);
                ASSERT_GT(child, 0);
                const long us = delay(random) + 200;
                const struct timespec pause = {us / 1000000, (us % 1000000) * 1000};
                nanosleep(&pause, nullptr);
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                const std::string wrong = Damage(target.file, languages);
                if (!wrong.empty()) {
                    ++damaged;
                    if (first.empty()) first = wrong;
                    // Start the next round from a whole file.
                    chmod(target.dir.c_str(), 0755);
                    WriteText(target.file, text);
                    chmod(target.dir.c_str(), 0555);
                }
            }
            printf("[ figures ] %s, %zu bytes: %d damaged of %d kills\n", place.what, text.size(), damaged, kills);
            EXPECT_EQ(damaged, 0) << "first damage: " << first;
            // The next write leaves a file that reads whole as it lies on the disk.
            ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "7", target.file.c_str()), 1);
            const std::string after = ReadText(target.file);
            std::string expected = text;
            expected.replace(expected.find("DefaultLanguage=1"), 17, "DefaultLanguage=7");
            EXPECT_TRUE(after == expected) << "the file after the next write differs from the catalogue, size "
                                           << after.size() << " against " << expected.size();
        }
    }
}

}  // namespace
#endif
