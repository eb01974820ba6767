/*
 * Implements the tool's system interface with POSIX calls and the dynamic loader. File functions
 * return false with a reason in why instead of throwing it at the caller. A private library copy
 * is built in steps: find the shipped file, make a temporary directory, copy library and settings
 * into it, load the copy and prove that it is the one answering. From the moment the directory
 * exists, a failing step goes through CloseLibraryCopy, which copes with a copy that is only
 * partly set up.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/posix/files.h"
#include "tool_platform.h"

namespace toolplatform {

void Start(int&, char**&) {}

bool ReadWhole(const std::string& path, std::string& bytes, std::string& why) {
    std::error_code ec;
    // Opening a directory for reading can succeed on Linux and fail only at the first read, so it
    // is tested by itself for a clear message.
    if (std::filesystem::is_directory(path, ec)) {
        why = "it is a directory";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        why = "a read failed";
        return false;
    }
    bytes = all.str();
    return true;
}

std::string Absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& why) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path directory = target.parent_path();
    // A bare file name has no parent path. The temporary file must be in the target's own
    // directory because rename cannot cross file systems.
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
    // With a umask of 022 a new file gets 0644.
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
    // The data is synced before the rename, or a crash could leave the new name on a file whose
    // contents never reached the disk.
    const bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    // close may change errno, so the cause of an earlier failure is kept. close comes first in the
    // condition below so that the descriptor is released on both outcomes.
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
    // Syncing the directory makes the rename itself durable. Errors are ignored here because the
    // file has already been replaced.
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
    return true;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &parts);
    return text;
}

// stat follows symbolic links, so a link and its target count as the same. Inode numbers are
// unique only within one device, hence both comparisons.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// The shipped library: beside the tool (in the build tree), in the library
// directory of its installation, or else where the dynamic loader finds it.
bool FindLibrary(const std::string& name, std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path tool = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {tool.parent_path() / name, tool.parent_path() / ".." / ZLTLANG_INSTALL_LIBDIR / name}) {
            if (fs::is_regular_file(candidate, ec)) {
                path = candidate.string();
                return true;
            }
        }
    }
    // Loads the library only to learn its path from the loader's link map. The path is copied
    // before dlclose, since the map belongs to the loader.
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : "the library cannot be loaded";
        return false;
    }
    struct link_map* map = nullptr;
    const bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0];
    if (found) path = map->l_name;
    dlclose(handle);
    if (!found) why = "the loader does not say where it found " + name;
    return found;
}

// O_EXCL makes an existing destination an error instead of overwriting it. A partly written file
// stays behind on failure; the caller removes it with the whole directory.
bool CopyFile(const std::string& from, const std::string& to, mode_t mode, std::string& why) {
    std::ifstream in(from, std::ios::binary);
    std::ostringstream all;
    if (!in || !(all << in.rdbuf()) || in.bad()) {
        why = from + ": cannot read it: " + std::strerror(errno);
        return false;
    }
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    const std::string bytes = all.str();
    const bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (close(fd) != 0 || !ok) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool OpenLibraryCopy(const std::string& libraryName, const std::string& settingsPath, LibraryCopy& copy,
                     std::string& why) {
    namespace fs = std::filesystem;
    std::string shipped;
    if (!FindLibrary(libraryName, shipped, why)) return false;
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp needs the six X at the end and a writable buffer,
    // and makes a directory only its owner can enter.
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/zltlang-get-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        why = "cannot make a temporary directory: " + std::string(std::strerror(errno));
        return false;
    }
    // Recorded before anything is copied, so that CloseLibraryCopy can remove the directory if a
    // later step fails.
    copy.directory = name.data();
    const std::string library = copy.directory + "/" + fs::path(shipped).filename().string();
    copy.settings = copy.directory + "/" + fs::path(settingsPath).filename().string();
    if (!CopyFile(shipped, library, 0700, why) || !CopyFile(settingsPath, copy.settings, 0600, why)) {
        CloseLibraryCopy(copy);
        return false;
    }
    // The loader knows libraries by file, so a copy in a new file gets its own static data.
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the exports out of later lookups by other libraries.
    copy.handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!copy.handle) {
        const char* error = dlerror();
        why = error ? error : "the copy of the library cannot be loaded";
        CloseLibraryCopy(copy);
        return false;
    }
    // Its exports must be its own, not those of another copy in the process.
    Dl_info info;
    // dlsym also searches the copy's dependencies, so finding the name is not enough: dladdr tells
    // which file holds the address, and that must be the copied one.
    void* probe = dlsym(copy.handle, "GetLanguageStringW");
    if (!probe || !dladdr(probe, &info) || !info.dli_fname || !SameFile(info.dli_fname, library)) {
        why = "the copy of the library is not the one that answers";
        CloseLibraryCopy(copy);
        return false;
    }
    return true;
}

void* LibrarySymbol(const LibraryCopy& copy, const char* name) {
    return copy.handle ? dlsym(copy.handle, name) : nullptr;
}

// Unloads before deleting, after which pointers from LibrarySymbol must not be used. Handle and
// directory are reset, so a second call does nothing.
void CloseLibraryCopy(LibraryCopy& copy) {
    if (copy.handle) dlclose(copy.handle);
    copy.handle = nullptr;
    if (!copy.directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(copy.directory, ignored);
    }
    copy.directory.clear();
}

}  // namespace toolplatform
