#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tool_platform.h"
#include "words.h"

namespace files {

using words::Say;

bool ReadBytes(const std::string& path, std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Say(path + ": cannot read it: it is a directory");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Say(path + ": cannot read it: " + std::strerror(errno));
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) {
        Say(path + ": cannot read it");
        return false;
    }
    bytes = all.str();
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::string why;
    if (toolplatform::WriteReplacing(path, bytes, why)) return true;
    Say(path + ": cannot write it: " + why);
    return false;
}

bool WriteOutput(const std::string* path, const std::string& bytes) {
    if (!path || *path == "-") {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    return WriteFile(*path, bytes);
}

}  // namespace files
