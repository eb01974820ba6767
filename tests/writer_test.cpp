// The Linux settings writer against other users and other writers: links
// swapped in under it, files of other owners and groups, read-only
// directories, in-place rewrites under readers and killed writers, what a
// replacement keeps, the file-size limit and the temporary files of killed
// writers. The cases that need
// other users run as root (they switch users in forked children) and are
// skipped otherwise.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ini.h"
#include "test_support.h"

namespace {

const uid_t kOwner = 65533;  // users and a group no test machine hands out
const uid_t kOther = 65534;
const gid_t kGroup = 65530;
const gid_t kOtherGroup = 65531;

struct Ids {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

// Runs body in a child process under ids; its result (0 to 255), or -1 when
// the child could not switch users or died.
int RunAs(const Ids& ids, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(ids.groups.size(), ids.groups.data()) != 0 || setgid(ids.gid) != 0 || setuid(ids.uid) != 0)
            _exit(255);
        _exit(body() & 0xFF);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

struct stat StatOf(const std::string& path) {
    struct stat status = {};
    lstat(path.c_str(), &status);
    return status;
}

// The file's bytes; nothing when it is a link.
std::string ReadWithoutLinks(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    close(fd);
    return text;
}

std::vector<std::string> Listing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Value(const std::string& file, const char* section, const char* key) {
    char out[256];
    PlatformProfileRead(section, key, "(missing)", out, sizeof out, file.c_str());
    return out;
}

#define SKIP_UNLESS_ROOT()                                                      \
    do {                                                                        \
        if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users"; \
    } while (0)

// ---- Links swapped in under a writer ---------------------------------------------

// A root host writes a settings file in a shared sticky directory whose owner
// keeps swapping it with a link to a file only root may read. No write may
// copy that file's bytes into the directory, nor write to it.
TEST(Writer, LinkSwappedInBySharedDirectoryUser) {
    SKIP_UNLESS_ROOT();
    TempDir top;
    const fs::path shared = top.path() / "shared";
    const fs::path vault = top.path() / "vault";
    fs::create_directory(shared);
    fs::create_directory(vault);
    ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(vault.c_str(), 0700), 0);
    const std::string secret = (vault / "secret.ini").string();
    const std::string secretText = "[main]\nDefaultLanguage=0\nSecret=Xyzzy-only-root\n";
    WriteText(secret, secretText);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string settings = (shared / "settings.ini").string();
    WriteText(settings, "[main]\nDefaultLanguage=0\n");
    ASSERT_EQ(chown(settings.c_str(), kOther, kOther), 0);

    // The directory's user: a regular file, then a link, under the one name.
    pid_t swapper = fork();
    if (swapper == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOther) != 0 || setuid(kOther) != 0) _exit(1);
        const std::string file = (shared / "swap-file").string();
        const std::string link = (shared / "swap-link").string();
        for (;;) {
            int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ssize_t ignored = write(fd, "[main]\nDefaultLanguage=0\n", 25);
                (void)ignored;
                close(fd);
            }
            rename(file.c_str(), settings.c_str());
            usleep(300);
            symlink(secret.c_str(), link.c_str());
            rename(link.c_str(), settings.c_str());
            usleep(100);
        }
    }
    ASSERT_GT(swapper, 0);

    int rounds = 0;
    int written = 0;
    int leaks = 0;
    // Three seconds, and on past them until a write got through: on a busy
    // machine the swapper may leave the link in place for a long while.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (; rounds < 4000 && (std::chrono::steady_clock::now() < until || written == 0) && leaks == 0; ++rounds) {
        written +=
            PlatformProfileWrite("main", "DefaultLanguage", std::to_string(rounds % 7).c_str(), settings.c_str());
        for (const std::string& name : Listing(shared))
            if (ReadWithoutLinks((shared / name).string()).find("Xyzzy") != std::string::npos) ++leaks;
        if (ReadText(secret) != secretText) ++leaks;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(leaks, 0) << "after " << rounds << " rounds";
    EXPECT_EQ(ReadText(secret), secretText);
    EXPECT_EQ(StatOf(secret).st_mode & 07777, 0600u);
    EXPECT_GT(written, 0) << "the regular file is still written";
    std::printf("link swaps: %d rounds, %d written\n", rounds, written);
}

// The links the kernel follows with fs.protected_symlinks: in a sticky,
// world-writable directory only the writer's own or the directory owner's.
TEST(Writer, LinksInStickyDirectoriesFollowOnlyTrustedOwners) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        mode_t directoryMode;
        uid_t directoryOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"sticky shared directory, someone else's link", 01777, 0, kOther, false},
        {"sticky shared directory, the writer's own link", 01777, 0, 0, true},
        {"sticky shared directory of the link's owner", 01777, kOther, kOther, true},
        {"shared directory without sticky bit", 0777, 0, kOther, true},
        {"sticky directory only its owner writes", 01755, 0, kOther, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        const fs::path dir = top.path() / "d";
        fs::create_directory(dir);
        const std::string target = top.File("target.ini");
        WriteText(target, "[s]\nk=1\n");
        const std::string link = (dir / "link.ini").string();
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(chown(dir.c_str(), c.directoryOwner, 0), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.directoryMode), 0);
        EXPECT_EQ(PlatformProfileWrite("s", "k", "2", link.c_str()), c.followed ? 1 : 0);
        EXPECT_EQ(ReadText(target), c.followed ? "[s]\nk=2\n" : "[s]\nk=1\n");
        // A read follows the same links, in a session too.
        EXPECT_EQ(Value(link, "s", "k"), c.followed ? "2" : "(missing)");
        PlatformProfileSessionBegin();
        EXPECT_EQ(Value(link, "s", "k"), c.followed ? "2" : "(missing)");
        PlatformProfileSessionEnd();
        EXPECT_TRUE(fs::is_symlink(link));
        // A directory link is judged the same way.
        const std::string through = (dir / "hop").string();
        ASSERT_EQ(symlink(top.path().c_str(), through.c_str()), 0);
        ASSERT_EQ(lchown(through.c_str(), c.linkOwner, c.linkOwner), 0);
        EXPECT_EQ(PlatformProfileWrite("s", "k", "3", (through + "/target.ini").c_str()), c.followed ? 1 : 0);
        EXPECT_EQ(Value(through + "/target.ini", "s", "k"), c.followed ? "3" : "(missing)");
    }
}

TEST(Writer, LinkChainsAndDanglingLinks) {
    TempDir dir;
    const std::string target = dir.File("target.ini");
    WriteText(target, "[s]\nk=1\n");
    ASSERT_EQ(symlink("target.ini", dir.File("one").c_str()), 0);  // relative
    ASSERT_EQ(symlink(dir.File("one").c_str(), dir.File("two").c_str()), 0);
    ASSERT_EQ(symlink("missing.ini", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);
    EXPECT_EQ(PlatformProfileWrite("s", "k", "2", dir.File("two").c_str()), 1);
    EXPECT_EQ(ReadText(target), "[s]\nk=2\n");
    EXPECT_TRUE(fs::is_symlink(dir.File("two")));
    // A link to nothing is not a file to create; a loop ends.
    EXPECT_EQ(PlatformProfileWrite("s", "k", "3", dir.File("dangling").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir.File("missing.ini")));
    EXPECT_EQ(PlatformProfileWrite("s", "k", "3", dir.File("loop").c_str()), 0);
    // A name ending in '/' names no file.
    EXPECT_EQ(PlatformProfileWrite("s", "k", "3", (target + "/").c_str()), 0);
    EXPECT_EQ(ReadText(target), "[s]\nk=2\n");
}

// ---- Owners and groups -----------------------------------------------------------

TEST(Writer, OwnerGroupAndModeStay) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        Ids writer;
        uid_t fileOwner;
        gid_t fileGroup;
        bool replaced;  // a new file under the name; otherwise rewritten in place
    };
    const Case cases[] = {
        {"owner, in the file's group", {kOwner, kOwner, {kOwner, kGroup}}, kOwner, kGroup, true},
        {"group member", {kOther, kOther, {kOther, kGroup}}, kOwner, kGroup, false},
        {"owner outside the file's group", {kOwner, kOwner, {kOwner}}, kOwner, kGroup, false},
        {"root", {0, 0, {0}}, kOwner, kGroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
        const fs::path dir = top.path() / "d";
        fs::create_directory(dir);
        ASSERT_EQ(chown(dir.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0770), 0);
        const std::string file = (dir / "settings.ini").string();
        WriteText(file, "[main]\nDefaultLanguage=0\n");
        ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileGroup), 0);
        ASSERT_EQ(chmod(file.c_str(), 0660), 0);
        const ino_t before = StatOf(file).st_ino;

        EXPECT_EQ(RunAs(c.writer, [&] { return PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()); }),
                  1);
        struct stat after = StatOf(file);
        EXPECT_EQ(after.st_uid, c.fileOwner);
        EXPECT_EQ(after.st_gid, c.fileGroup);
        EXPECT_EQ(after.st_mode & 07777, 0660u);
        EXPECT_EQ(after.st_ino != before, c.replaced);
        EXPECT_EQ(ReadText(file), "[main]\nDefaultLanguage=1\n");
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"settings.ini"});
        // The owner can still read and write its settings.
        EXPECT_EQ(RunAs({kOwner, kOwner, {kOwner}}, [&] { return Value(file, "main", "DefaultLanguage") == "1"; }), 1);
    }
}

// A setuid host writes only what its real user may write: its effective user
// (root here) neither rewrites another file nor replaces the real user's file
// in a directory the real user cannot write (that file is rewritten in place).
TEST(Writer, SetuidHostsWriteWhatTheRealUserMay) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        uid_t fileOwner;
        int written;
        bool replaced;
    };
    const Case cases[] = {
        {"root's file", 0, 0, false},
        {"the real user's file in root's directory", kOther, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string file = dir.File("settings.ini");
        WriteText(file, "[main]\nDefaultLanguage=0\n");
        ASSERT_EQ(chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        const ino_t before = StatOf(file).st_ino;
        pid_t child = fork();
        if (child == 0) {
            if (setresgid(kOther, 0, 0) != 0 || setresuid(kOther, 0, 0) != 0) _exit(255);
            _exit(PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.written);
        EXPECT_EQ(Value(file, "main", "DefaultLanguage"), c.written ? "1" : "0");
        EXPECT_EQ(StatOf(file).st_ino != before, c.replaced);
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});
    }
}

// ---- Read-only directories -------------------------------------------------------

// A writable file in a directory where no temporary file can be made is
// rewritten in place; a failed rewrite leaves the old bytes.
TEST(Writer, WritableFileInReadOnlyDirectoryIsRewrittenInPlace) {
    TempDir top;
    const fs::path dir = top.path() / "locked";
    fs::create_directory(dir);
    const std::string file = (dir / "settings.ini").string();
    const std::string before = "[main]\nDefaultLanguage=0\nPad=" + std::string(1000, 'x') + "\n";
    WriteText(file, before);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const ino_t inode = StatOf(file).st_ino;

    EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "12", file.c_str()), 1);
    EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "12");
    EXPECT_EQ(StatOf(file).st_ino, inode);
    EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "3", file.c_str()), 1);  // shorter
    EXPECT_EQ(ReadText(file), "[main]\nDefaultLanguage=3\nPad=" + std::string(1000, 'x') + "\n");

    // Too large for the file-size limit: refused, the file as it was.
    const std::string kept = ReadText(file);
    const std::string large(8192, '9');
    int written = WithFileSizeLimit(
        4096, [&] { return PlatformProfileWrite("main", "DefaultLanguage", large.c_str(), file.c_str()); });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadText(file), kept);

    // A file that does not exist yet cannot be made there.
    EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", (dir / "new.ini").c_str()), 0);
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"settings.ini"});
}

// ---- Locks held by other users --------------------------------------------------

// Another user who may read (or write) the settings file holds a lock on it
// and never lets go. A host of the file's owner still stores every language
// it chooses: the first call that meets the lock waits at most the 2 s bound
// once, the calls after it do not wait it again (measured with wide margins:
// under 0.7 s each, against a bound of 50 ms, so that a loaded machine
// passes), and the file reads whole after each.
TEST(Writer, LockHeldForeverByAnotherUserDelaysOnlyTheFirstCall) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        short lock;
        bool inPlace;
    };
    const Case cases[] = {{"read lock, rewritten in place", F_RDLCK, true},
                          {"write lock, rewritten in place", F_WRLCK, true},
                          {"write lock, replaced", F_WRLCK, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char top[] = "/dev/shm/zlt-locks-XXXXXX";
        ASSERT_NE(mkdtemp(top), nullptr);
        ASSERT_EQ(chmod(top, 0755), 0);
        const std::string dir = std::string(top) + "/d";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        ASSERT_EQ(chown(dir.c_str(), kOwner, kOwner), 0);
        const std::string file = dir + "/settings.ini";
        WriteText(file, SettingsText({{"English", "0x0409", "1252"}, {"Deutsch", "0x0407", "1252"}}));
        ASSERT_EQ(chown(file.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(chmod(file.c_str(), 0664), 0);
        if (c.inPlace) {
            ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        }

        // The holder: another user, in the file's group for a write lock.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t holder = fork();
        if (holder == 0) {
            gid_t groups[] = {kGroup};
            if (setgroups(1, groups) != 0 || setgid(kOther) != 0 || setuid(kOther) != 0) _exit(1);
            int fd = open(file.c_str(), c.lock == F_WRLCK ? O_RDWR : O_RDONLY);
            struct flock range = {};
            range.l_type = c.lock;
            range.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) _exit(1);
            ssize_t ignored = write(ready[1], "1", 1);
            (void)ignored;
            for (;;) pause();
        }
        ASSERT_GT(holder, 0);
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder could not lock the file";
        close(ready[0]);

        // The host, as the file's owner: each call's time in microseconds and
        // the value the file then holds, one line each.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t host = fork();
        if (host == 0) {
            close(report[0]);
            if (setgroups(0, nullptr) != 0 || setgid(kOwner) != 0 || setuid(kOwner) != 0) _exit(1);
            FILE* out = fdopen(report[1], "w");
            auto timed = [&](const char* call, const std::function<int()>& body) {
                auto start = std::chrono::steady_clock::now();
                int result = body();
                long us =
                    long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                             .count());
                // Read without the library's locks, which would wait.
                const std::string text = ReadWithoutLinks(file);
                char value[64];
                IniReadValue(text.data(), text.size(), "main", "DefaultLanguage", "(missing)", value, sizeof value);
                fprintf(out, "%s %d %ld %s\n", call, result, us, value);
            };
            uint32_t index = ZLTLANG_NO_INDEX;
            timed("InitializeZLTlagTls", [&] { return int((index = InitializeZLTlagTls()) != ZLTLANG_NO_INDEX); });
            timed("SetInitZLTlagIniFile", [&] { return SetInitZLTlagIniFile(index, file.c_str()); });
            for (int i = 0; i < 4; ++i)
                timed("SetActiveLanguage", [&] { return SetActiveLanguage(index, i % 2 ? 0x0409 : 0x0407); });
            fclose(out);
            _exit(0);
        }
        ASSERT_GT(host, 0);
        close(report[1]);
        std::string lines;
        char buffer[512];
        for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, size_t(got));
        close(report[0]);
        int status = 0;
        waitpid(host, &status, 0);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        chmod(dir.c_str(), 0755);
        fs::remove_all(top);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lines;

        // The figures: every call's result and time, and the value stored.
        std::vector<long> times;
        std::vector<std::string> values;
        size_t at = 0;
        int call = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            char name[64], value[64];
            int result = 0;
            long us = 0;
            ASSERT_EQ(sscanf(lines.substr(at, end - at).c_str(), "%63s %d %ld %63s", name, &result, &us, value), 4);
            printf("[ figures ] %s: %s %ld us, DefaultLanguage=%s\n", c.what, name, us, value);
            EXPECT_EQ(result, 1) << name;
            if (call >= 2) values.push_back(value);
            times.push_back(us);
            at = end + 1;
            ++call;
        }
        ASSERT_EQ(times.size(), 6u);
        EXPECT_EQ(values, (std::vector<std::string>{"1", "0", "1", "0"}));
        int waited = 0;
        for (long us : times) {
            EXPECT_LT(us, 3500 * 1000L) << "a call waited more than its 2 s bound";
            waited += us > 700 * 1000L;
        }
        EXPECT_LE(waited, 1) << "more than one call waited long";
    }
}

// ---- Files mounted on their names ---------------------------------------------------

// A single file bind-mounted on the settings file's name, as containers mount
// one (docker -v file:file, a Kubernetes subPath), in a mount namespace of the
// test's own: no rename can replace it, so it is written in place, from the
// same file system or another; a read-only mount refuses the write and keeps
// the file. Nothing is left beside the name.
TEST(Writer, BindMountedFileIsWrittenInPlace) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        bool fromTmpfs;
        bool readOnly;
    };
    const Case cases[] = {
        {"same file system", false, false}, {"from a tmpfs", true, false}, {"read-only mount", false, true}};
    const std::string text = "[main]\nDefaultLanguage=0\nNumberLangs=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir sourceDir;
        std::string source = sourceDir.File("mounted.ini");
        char shm[] = "/dev/shm/zlt-mount-XXXXXX";
        if (c.fromTmpfs) {
            ASSERT_NE(mkdtemp(shm), nullptr);
            source = std::string(shm) + "/mounted.ini";
        }
        const std::string target = dir.File("settings.ini");
        WriteText(source, text);
        WriteText(target, "[main]\nDefaultLanguage=5\nNumberLangs=1\n");
        pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWNS) != 0) _exit(3);
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
                _exit(4);
            if (c.readOnly && mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                _exit(4);
            const int written = PlatformProfileWrite("main", "DefaultLanguage", "1", target.c_str());
            const std::string seen = Value(target, "main", "DefaultLanguage");
            _exit(written == 1 && seen == "1" ? 10 : written == 0 && seen == "0" ? 11 : 12);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no mount namespace can be made here (unshare)";
        ASSERT_NE(WEXITSTATUS(status), 4) << "the bind mount failed";
        EXPECT_EQ(WEXITSTATUS(status), c.readOnly ? 11 : 10);
        EXPECT_EQ(Value(source, "main", "DefaultLanguage"), c.readOnly ? "0" : "1");
        EXPECT_EQ(Value(source, "main", "NumberLangs"), "1");
        // The file under the mount, and its directory, are as they were.
        EXPECT_EQ(Value(target, "main", "DefaultLanguage"), "5");
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});
        if (c.fromTmpfs) fs::remove_all(shm);
    }
}

// ---- Temporary files of killed writers -----------------------------------------

TEST(Writer, StaleTemporaryFilesOfTheSameFileAreRemoved) {
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteText(file, "[s]\nk=1\n");
    struct Leftover {
        const char* name;
        bool old;
        bool held;  // locked, as a live writer holds its temporary file
        bool removed;
    };
    const Leftover leftovers[] = {
        {".settings.ini~zltAb3dE9", true, false, true},   {".settings.ini~zltQQQQQQ", true, false, true},
        {".settings.ini~zltFresh2", false, false, true},   // no writer holds it: at once
        {".settings.ini~zltAb3dE9x", true, false, false},  // not the pattern
        {".settings.ini~zltAb3d", true, false, false},     // too short
        {".settings.ini~zltAb-dE9", true, false, false},   // not a letter or digit
        {".settings.ini.Ab3dE9", true, false, false},      // another program's pattern
        {".other.ini~zltAb3dE9", true, false, false},      // another file's
        {".settings.ini~zltFresh1", false, true, false},   // a writer is at work
        {".settings.ini~zltOldOne", true, true, false},    // however long it takes
    };
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    std::vector<int> held;
    for (const Leftover& l : leftovers) {
        WriteText(dir.File(l.name), "partial");
        if (l.old) {
            ASSERT_EQ(utimensat(AT_FDCWD, dir.File(l.name).c_str(), anHourAgo, 0), 0);
        }
        if (l.held) {
            int fd = open(dir.File(l.name).c_str(), O_RDWR);
            struct flock range = {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &range), 0);
            held.push_back(fd);
        }
    }
    // Neither a directory nor a file with another name is touched.
    ASSERT_TRUE(fs::create_directory(dir.File(".settings.ini~zltDirect")));
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(".settings.ini~zltDirect").c_str(), anHourAgo, 0), 0);
    WriteText(dir.File("elsewhere"), "kept");
    ASSERT_EQ(link(dir.File("elsewhere").c_str(), dir.File(".settings.ini~zltLinked").c_str()), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File("elsewhere").c_str(), anHourAgo, 0), 0);

    ASSERT_EQ(PlatformProfileWrite("s", "k", "2", file.c_str()), 1);
    for (int fd : held) close(fd);
    for (const Leftover& l : leftovers) EXPECT_EQ(Exists(dir.File(l.name)), !l.removed) << l.name;
    EXPECT_TRUE(fs::is_directory(dir.File(".settings.ini~zltDirect")));
    EXPECT_TRUE(Exists(dir.File(".settings.ini~zltLinked")));
    EXPECT_EQ(ReadText(dir.File("elsewhere")), "kept");
    EXPECT_EQ(ReadText(file), "[s]\nk=2\n");
}

// Writers killed at random moments leave only temporary files that the next
// write removes at once: however many are killed, at most a handful stays
// at any time, and none after a write that no kill follows.
TEST(Writer, KilledWritersLeaveAtMostAHandfulOfTemporaries) {
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteText(file, "[main]\nDefaultLanguage=0\nPad=" + std::string(1 << 20, 'x') + "\n");
    const char* set = getenv("ZLT_KILLS");  // a longer run takes the same code
    const int kKills = set && atoi(set) > 0 ? atoi(set) : 300;
    size_t most = 0;
    size_t total = 0;
    for (int round = 0; round < kKills; ++round) {
        pid_t child = fork();
        if (child == 0) {
            for (int i = 0;; ++i)
                PlatformProfileWrite("main", "DefaultLanguage", std::to_string(i % 9).c_str(), file.c_str());
        }
        ASSERT_GT(child, 0);
        usleep(300 + 137 * (round % 11));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const size_t left = Listing(dir.path()).size() - 1;
        most = std::max(most, left);
        total += left;
    }
    printf("[ figures ] %d killed writers: at most %zu temporary files at once, %zu counted after the kills\n", kKills,
           most, total);
    EXPECT_LE(most, 4u);
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "9", file.c_str()), 1);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});
}

// Writers killed at random moments leave only names a later write removes.
TEST(Writer, KilledWritersLeaveOnlyRecognisedTemporaries) {
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteText(file, "[main]\nDefaultLanguage=0\nPad=" + std::string(1 << 20, 'x') + "\n");
    int kills = 0;
    for (int round = 0; round < 40; ++round) {
        pid_t child = fork();
        if (child == 0) {
            for (int i = 0;; ++i)
                PlatformProfileWrite("main", "DefaultLanguage", std::to_string(i % 9).c_str(), file.c_str());
        }
        ASSERT_GT(child, 0);
        usleep(1000 + 500 * (round % 7));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ++kills;
    }
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& name : Listing(dir.path())) {
        if (name == "settings.ini") continue;
        EXPECT_EQ(name.rfind(".settings.ini~zlt", 0), 0u) << name;
        utimensat(AT_FDCWD, dir.File(name).c_str(), anHourAgo, 0);
    }
    // A value no writer left there, as setting the value the file holds writes nothing.
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "9", file.c_str()), 1);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"}) << kills << " writers killed";
    EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "9");
}

// ---- In-place rewrites -------------------------------------------------------------
// A file in a directory without write permission is rewritten in place, for
// root too. Its last line has no line break, so that a byte of the old file
// left behind the new end would join the last value.

const std::string kLongDefault = "[main]\nDefaultLanguage=10\nNumberLangs=1\n[Lang000]\nID=0x0409\nACP=1252";
const std::string kShortDefault = "[main]\nDefaultLanguage=9\nNumberLangs=1\n[Lang000]\nID=0x0409\nACP=1252";

// A file in a read-only directory of its own; the directory is made writable
// again when the object goes, so that it can be removed.
struct LockedFile {
    TempDir top;
    fs::path dir = top.path() / "locked";
    std::string file = (dir / "settings.ini").string();
    explicit LockedFile(const std::string& text) {
        fs::create_directory(dir);
        WriteText(file, text);
        chmod(dir.c_str(), 0555);
    }
    ~LockedFile() { chmod(dir.c_str(), 0755); }
};

// The fixture followed by sections up to three pages, so that a change of
// its first value moves bytes across pages; its last line has no line break.
std::string Pages(const std::string& text) {
    std::string pages = text + "\n";
    for (int k = 1; pages.size() < 3 * 4096; ++k) pages += "[Pad" + std::to_string(k) + "]\nID=0x0409\nACP=1252\n";
    return pages + "[Last]\nACP=1252";
}

// 1 when the file reads as one of the two fixtures (or their Pages):
// DefaultLanguage 10 or 9, and every other value as it was.
bool ReadsWhole(const std::string& file) {
    const std::string language = Value(file, "main", "DefaultLanguage");
    const std::string last = Value(file, "Last", "ACP");
    return (language == "10" || language == "9") && Value(file, "main", "NumberLangs") == "1" &&
           Value(file, "Lang000", "ID") == "0x0409" && Value(file, "Lang000", "ACP") == "1252" &&
           (last == "(missing)" || (last == "1252" && Value(file, "Pad1", "ID") == "0x0409"));
}

// Writers rewriting a file in place in turn, and readers in other processes
// reading it meanwhile: every read sees the old or the new file. Also with
// bytes moved across pages and another process holding a lock on the file
// all along, so that writers and readers go on without the lock.
TEST(Writer, ReadersNeverSeeHalfAnInPlaceRewrite) {
    struct Case {
        const char* what;
        bool pages;
        bool lockHeld;
        int writes;
    };
    const Case cases[] = {{"one page, locked", false, false, 150}, {"pages, a lock held by another", true, true, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockedFile locked(c.pages ? Pages(kLongDefault) : kLongDefault);
        const std::string& file = locked.file;
        const int kWriters = 2;
        const int kReaders = 2;
        const int kWrites = c.writes;
        pid_t holder = -1;
        if (c.lockHeld) {
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            holder = fork();
            if (holder == 0) {
                int fd = open(file.c_str(), O_RDWR);
                struct flock range = {};
                range.l_type = F_WRLCK;
                range.l_whence = SEEK_SET;
                if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) _exit(1);
                ssize_t ignored = write(ready[1], "1", 1);
                (void)ignored;
                for (;;) pause();
            }
            close(ready[1]);
            char byte = 0;
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            close(ready[0]);
        }
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w) {
            pid_t child = fork();
            if (child == 0) {
                int failed = 0;
                for (int i = 0; i < kWrites; ++i)
                    failed +=
                        PlatformProfileWrite("main", "DefaultLanguage", (i + w) % 2 ? "10" : "9", file.c_str()) != 1;
                _exit(failed ? 1 : 0);
            }
            ASSERT_GT(child, 0);
            writers.push_back(child);
        }
        // Each reader reads until the writers are done, then reports through its
        // exit status whether any read was torn.
        int pipes[2];
        ASSERT_EQ(pipe(pipes), 0);
        std::vector<pid_t> readers;
        for (int r = 0; r < kReaders; ++r) {
            pid_t child = fork();
            if (child == 0) {
                close(pipes[1]);
                fcntl(pipes[0], F_SETFL, O_NONBLOCK);
                int torn = 0;
                char byte;
                // A pause between reads, as a host's reads have: readers that
                // never pause would hold a read lock at every try of the writers'
                // bounded wait and starve them on a busy machine.
                const struct timespec pause = {0, 1000 * 1000};
                while (read(pipes[0], &byte, 1) < 0 && errno == EAGAIN) {
                    torn += !ReadsWhole(file);
                    nanosleep(&pause, nullptr);
                }
                _exit(torn ? 1 : 0);
            }
            ASSERT_GT(child, 0);
            readers.push_back(child);
        }
        close(pipes[0]);
        for (pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(waitpid(writer, &status, 0), writer);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
        }
        close(pipes[1]);  // the readers' end of input
        for (pid_t reader : readers) {
            int status = 0;
            ASSERT_EQ(waitpid(reader, &status, 0), reader);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw a file neither old nor new";
        }
        EXPECT_TRUE(ReadsWhole(file));
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
    }
}

// Runs write in a child traced by this process and kills the child with
// SIGKILL once it has made stop system calls; 1 when the child was killed
// before write was done, 0 when it finished first, -1 when it cannot be
// traced.
int KillAfterSystemCalls(int stop, const std::function<void()>& write) {
    pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        raise(SIGSTOP);
        write();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    if (!WIFSTOPPED(status)) return -1;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    // Stops alternate between a call's entry and its exit.
    for (int stops = 0;; ++stops) {
        if (stops == 2 * stop) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 1;
        }
        if (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) != 0 || waitpid(child, &status, 0) != child) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return WIFEXITED(status) && WEXITSTATUS(status) == 3 ? -1 : 0;
        if (!(WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80))) --stops;  // a signal, not a call
    }
}

// A rewrite killed after each of its system calls in turn leaves the old or
// the new file, and the next write gives a whole file.
TEST(Writer, InPlaceRewriteKilledAtAnyStepLeavesOldOrNew) {
    struct Case {
        const char* what;
        const std::string& from;
        const char* to;
    };
    const std::string longPages = Pages(kLongDefault);
    const std::string shortPages = Pages(kShortDefault);
    const Case cases[] = {{"shorter", kLongDefault, "9"},
                          {"longer", kShortDefault, "10"},
                          {"shorter, bytes moved across pages", longPages, "9"},
                          {"longer, bytes moved across pages", shortPages, "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int killed = 0;
        for (int stop = 1; stop < 200; ++stop) {
            LockedFile locked(c.from);
            int outcome = KillAfterSystemCalls(
                stop, [&] { PlatformProfileWrite("main", "DefaultLanguage", c.to, locked.file.c_str()); });
            if (outcome < 0) GTEST_SKIP() << "this process cannot trace its children";
            EXPECT_TRUE(ReadsWhole(locked.file)) << "killed after " << stop << " calls: " << ReadText(locked.file);
            // The next write leaves the file as it was with only that value changed.
            EXPECT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "7", locked.file.c_str()), 1);
            std::string expected = c.from;
            const size_t value = expected.find("DefaultLanguage=") + 16;
            expected.replace(value, expected.find('\n', value) - value, "7");
            const std::string after = ReadText(locked.file);
            EXPECT_TRUE(after == expected) << "after " << stop << " calls: " << after.substr(0, 200);
            if (outcome == 0) break;
            ++killed;
        }
        EXPECT_GT(killed, 5);
    }
}

// The journal of a rewrite that moves bytes across pages, as a writer killed
// right after syncing it leaves it: cut at any byte it reads as the old file,
// complete it reads as the new one whatever the bytes before it hold, and in
// both cases the next write leaves exactly the file with its change. A cut
// inside the journal's first line, which a kill makes only where that line
// crosses a page, reads as the old file too; the next write removes it when
// it ends on a page boundary, as a kill leaves it.
TEST(Writer, JournalCutAnywhereOrCompleteReadsOldOrNew) {
    // Contents that end 20 bytes before a page, inside the journal's first line.
    std::string old = Pages(kShortDefault);
    const size_t last = old.rfind("[Last]");
    old.insert(last, "Pad=" + std::string(4 * 4096 - 20 - old.size() - 5, 'x') + "\n");
    ASSERT_EQ(old.size(), 4 * 4096 - 20u);
    LockedFile locked(old);
    std::string journaled;
    for (int stop = 1; stop < 200 && journaled.empty(); ++stop) {
        WriteText(locked.file, old);
        int outcome = KillAfterSystemCalls(
            stop, [&] { PlatformProfileWrite("main", "DefaultLanguage", "10", locked.file.c_str()); });
        if (outcome < 0) GTEST_SKIP() << "this process cannot trace its children";
        ASSERT_EQ(outcome, 1) << "the write ended before its journal was seen";
        const std::string raw = ReadText(locked.file);
        if (raw.find("[~ZLTlang journal end ") != std::string::npos && raw.compare(0, old.size(), old) == 0)
            journaled = raw;
    }
    ASSERT_FALSE(journaled.empty());
    std::string renamed = old;
    renamed.replace(renamed.find("DefaultLanguage=9"), 17, "DefaultLanguage=7");
    const size_t headerEnd = journaled.find("]\n", old.size()) + 2;
    for (size_t cut = old.size(); cut < journaled.size();
         cut += cut < headerEnd + 64 || cut + 200 > journaled.size() ? 1 : 37) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(journaled.size()));
        WriteText(locked.file, journaled.substr(0, cut));
        ASSERT_TRUE(ReadsWhole(locked.file));
        ASSERT_EQ(Value(locked.file, "main", "DefaultLanguage"), "9");
        ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "7", locked.file.c_str()), 1);
        if (cut >= headerEnd || cut == old.size() || (cut % 4096 == 0 && cut >= old.size() + 2)) {
            ASSERT_TRUE(ReadText(locked.file) == renamed);
        }
        ASSERT_EQ(Value(locked.file, "Last", "ACP"), "1252");
    }
    // Complete, over contents torn anywhere.
    std::string updated = old;
    updated.replace(updated.find("DefaultLanguage=9"), 17, "DefaultLanguage=10");
    for (size_t torn = 0; torn < old.size(); torn += 509) {
        SCOPED_TRACE("new bytes up to " + std::to_string(torn));
        std::string raw = journaled;
        raw.replace(0, torn, updated.substr(0, torn));
        WriteText(locked.file, raw);
        ASSERT_EQ(Value(locked.file, "main", "DefaultLanguage"), "10");
        ASSERT_EQ(Value(locked.file, "Last", "ACP"), "1252");
        ASSERT_EQ(Value(locked.file, "Pad100", "ID"), "0x0409");
        ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "10", locked.file.c_str()), 1);
        ASSERT_TRUE(ReadText(locked.file) == updated);
    }
    // A wrong checksum, or a trailer of another length, is no journal: the
    // file reads as its bytes and is left with them.
    std::string forged = journaled;
    forged[journaled.size() - 3] = forged[journaled.size() - 3] == '0' ? '1' : '0';
    WriteText(locked.file, forged);
    EXPECT_EQ(Value(locked.file, "main", "DefaultLanguage"), "9");
}

// ---- What a replacement keeps ------------------------------------------------------

// A POSIX access ACL in the kernel's extended-attribute form: user::rw-,
// user:ID:rw-, group::r--, mask::rw-, other::r--.
std::string AccessAcl(uid_t user) {
    struct Entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    const uint32_t kVersion = 2;
    const uint32_t kNone = 0xFFFFFFFFu;
    const Entry entries[] = {{0x01, 6, kNone}, {0x02, 6, user}, {0x04, 4, kNone}, {0x10, 6, kNone}, {0x20, 4, kNone}};
    std::string acl(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return acl;
}

std::string Attribute(const std::string& file, const char* name) {
    char value[256];
    ssize_t got = getxattr(file.c_str(), name, value, sizeof value);
    return got < 0 ? "(none)" : std::string(value, size_t(got));
}

// ACLs and other extended attributes go over to the replacement; a file with
// more links, or whose ACL the file system keeps, stays whole.
TEST(Writer, ReplacementKeepsAclsAndAttributes) {
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteText(file, "[main]\nDefaultLanguage=0\n");
    ASSERT_EQ(chmod(file.c_str(), 0664), 0);
    const std::string acl = AccessAcl(kOther);
    if (setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        setxattr(file.c_str(), "user.origin", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no ACLs or user attributes";
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()), 1);
    EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "1");
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(file, "user.origin"), "kept");
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0664u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST(Writer, HardLinkedFileStaysOneFile) {
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    WriteText(file, "[main]\nDefaultLanguage=0\n");
    ASSERT_EQ(link(file.c_str(), dir.File("other-name.ini").c_str()), 0);
    ASSERT_EQ(PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()), 1);
    EXPECT_EQ(StatOf(file).st_nlink, 2u);
    EXPECT_EQ(ReadText(dir.File("other-name.ini")), "[main]\nDefaultLanguage=1\n");
}

// The set-group-ID bit stays, also when the replacement could not carry it.
TEST(Writer, SetGroupIdBitStays) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* what;
        Ids writer;
        gid_t fileGroup;
        mode_t directoryMode;
        gid_t directoryGroup;
    };
    const Case cases[] = {
        {"owner in the file's group", {kOwner, kOwner, {kOwner, kGroup}}, kGroup, 0775, kOwner},
        {"owner, file of its own group", {kOwner, kOwner, {kOwner}}, kOwner, 0775, kOwner},
        {"owner, set-group-ID directory of another group", {kOwner, kOwner, {kOwner}}, kOwner, 02777, kOtherGroup},
        {"root", {0, 0, {0}}, kGroup, 0775, kOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        ASSERT_EQ(chmod(top.path().c_str(), 0755), 0);
        const fs::path dir = top.path() / "d";
        fs::create_directory(dir);
        ASSERT_EQ(chown(dir.c_str(), kOwner, c.directoryGroup), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.directoryMode), 0);
        const std::string file = (dir / "settings.ini").string();
        WriteText(file, "[main]\nDefaultLanguage=0\n");
        ASSERT_EQ(chown(file.c_str(), kOwner, c.fileGroup), 0);
        ASSERT_EQ(chmod(file.c_str(), 02664), 0);
        EXPECT_EQ(RunAs(c.writer, [&] { return PlatformProfileWrite("main", "DefaultLanguage", "1", file.c_str()); }),
                  1);
        EXPECT_EQ(StatOf(file).st_mode & 07777, 02664u);
        EXPECT_EQ(StatOf(file).st_gid, c.fileGroup);
        EXPECT_EQ(Value(file, "main", "DefaultLanguage"), "1");
    }
}

// ---- The file-size limit --------------------------------------------------------------

// Under a file-size limit smaller than the result, with SIGXFSZ as it comes
// (it ends the process), a write is refused and leaves the file and its
// directory as they were: replaced or rewritten in place alike.
TEST(Writer, FileSizeLimitRefusesTheWrite) {
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        const std::string text = "[main]\nDefaultLanguage=0\nPad=" + std::string(2300, 'x') + "\n";
        LockedFile locked(text);
        if (!inPlace) chmod(locked.dir.c_str(), 0755);
        pid_t child = fork();
        if (child == 0) {
            signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit = {1024, 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
            _exit(PlatformProfileWrite("main", "DefaultLanguage", "12", locked.file.c_str()));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        EXPECT_EQ(ReadText(locked.file), text);
        EXPECT_EQ(Listing(locked.dir), std::vector<std::string>{"settings.ini"});
    }
}

}  // namespace
#endif
