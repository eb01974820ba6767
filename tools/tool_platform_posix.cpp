#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tool_platform.h"

namespace toolplatform {

namespace {

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    mode_t mask = 022;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return mask;
    char status[4096];
    const ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    if (got <= 0) return mask;
    status[got] = 0;
    const char* line = std::strstr(status, "\nUmask:");
    if (line) mask = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
    return mask;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& why) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    const std::string pattern = (directory / ("." + target.filename().string() + ".zltlang-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private: keep the permissions of the file it
    // replaces, or give a new one the usual ones.
    struct stat existing;
    const mode_t mode =
        stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    const bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
    const int saved = errno;
    if (close(fd) != 0 || !ok) {
        why = std::strerror(ok ? errno : saved);
        unlink(name.data());
        return false;
    }
    if (rename(name.data(), path.c_str()) != 0) {
        why = std::strerror(errno);
        unlink(name.data());
        return false;
    }
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return true;
}

}  // namespace toolplatform
