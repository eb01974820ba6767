/*
 * Moves whole files and the standard streams in and out as byte strings, with "-" choosing the
 * stream. Two process-wide variables link the calls: one remembers that standard input was used
 * up, the other the first error number seen on standard output. A failed write to standard output
 * gets its message only from CheckStandardOutput, so that call belongs after the last write.
 */
#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool_platform.h"
#include "words.h"

namespace files {

using words::Say;

namespace {

bool g_stdinRead = false;
int g_stdoutError = 0;  // errno of the first failed flush of standard output

bool ReadStandardInput(std::string& bytes) {
    if (g_stdinRead) {
        Say("-: standard input can be read only once");
        return false;
    }
    // Set before reading, so a read that fails uses up the stream as well.
    g_stdinRead = true;
    bytes.clear();
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, stdin)) bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(stdin)) {
        Say(std::string("-: cannot read standard input: ") + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool ReadBytes(const std::string& path, std::string& bytes) {
    if (path == "-") return ReadStandardInput(bytes);
    std::string why;
    if (toolplatform::ReadWhole(path, bytes, why)) return true;
    Say(path + ": cannot read it: " + why);
    return false;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::string why;
    if (toolplatform::WriteReplacing(path, bytes, why)) return true;
    Say(path + ": cannot write it: " + why);
    return false;
}

bool WriteOutput(const std::string* path, const std::string& bytes) {
    if (!path || *path == "-") {
        // The count written is not looked at here: a failure sets the stream's error flag, which
        // FlushStandardOutput tests.
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return FlushStandardOutput();
    }
    return WriteFile(*path, bytes);
}

bool DistinctFromInputs(const std::string* output, const std::vector<const std::string*>& inputs) {
    if (!output || *output == "-") return true;
    for (const std::string* input : inputs) {
        if (!input || *input == "-" || !toolplatform::SameFile(*output, *input)) continue;
        Say(*output + ": this is the input " + *input + "; nothing was written (name another output file)");
        return false;
    }
    return true;
}

bool FlushStandardOutput() {
    // Cleared so that an older, unrelated errno is not recorded as the reason.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    if (!g_stdoutError) g_stdoutError = errno;
    return false;
}

int CheckStandardOutput(int status) {
    if (FlushStandardOutput()) return status;
    Say(std::string("zltlang: cannot write to standard output") +
        (g_stdoutError ? std::string(": ") + std::strerror(g_stdoutError) : ""));
    return 1;
}

}  // namespace files
