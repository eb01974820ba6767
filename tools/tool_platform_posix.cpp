#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/posix_files.h"
#include "tool_platform.h"

namespace toolplatform {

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
    const bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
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
