// Running the zltlang program in a directory of its own, for the tool tests.
#ifndef ZLTLANG_TESTS_TOOL_RUN_H
#define ZLTLANG_TESTS_TOOL_RUN_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// One finished run of the tool. status keeps -1 unless the child ended by a normal exit, so a
// failed fork or a death by signal matches none of the exit codes 0, 1 and 2 that the tests
// expect.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// An unset ZLT_TOOL gives an empty string, because building a std::string from a null pointer is
// undefined; SetUp turns the empty result into a test failure.
inline std::string Tool() {
    const char* tool = std::getenv("ZLT_TOOL");
    return tool ? tool : "";
}

inline bool HaveProgram(const std::string& name) {
    // The name goes into a shell command unquoted, so pass a plain program name such as msgfmt.
    // The shell's exit status 0 means that it found the program.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> Bytes(const std::string& file) {
    const std::string text = ReadText(file);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The table with the source column that import-po adds behind every line:
// cells by id (the first cell of a row), empty for the rest.
inline std::string WithSource(const std::string& table, const std::map<std::string, std::string>& cells) {
    std::string out;
    bool header = true;
    for (size_t start = 0; start < table.size();) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos) end = table.size();
        std::string line = table.substr(start, end - start);
        // The CR is taken off first and put back after the new cell, so a CR LF line becomes
        // "1\tx\tcell\r\n" and not "1\tx\r\tcell\n".
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        if (!line.empty() && line[0] != '#') {
            if (header) {
                line += "\tsource";
                header = false;
            } else {
                // Cells are looked up by the id as it is spelled in the table: a row that starts
                // with 0x10 is not found under the key "16".
                auto cell = cells.find(line.substr(0, line.find('\t')));
                line += "\t" + (cell == cells.end() ? std::string() : cell->second);
            }
        }
        // A last line without a line break gets none here; its start then becomes table.size() +
        // 1, which ends the loop.
        out += line + (cr ? "\r" : "") + (end < table.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_FALSE(Tool().empty()) << "ZLT_TOOL names the zltlang program";
        ResetSharedSettings();
    }
    void TearDown() override { ResetSharedSettings(); }

    // Runs zltlang with args in the work directory; stdout and stderr apart.
    // Standard input comes from input (a file name in the work directory,
    // or /dev/null), standard output goes to output when one is named.
    Result Run(const std::vector<std::string>& args, const std::string& input = "", const std::string& output = "") {
        // Captured output goes to a directory of its own, so that Listing() shows nothing that Run
        // itself created.
        const std::string outFile = output.empty() ? capture.File("out") : output;
        const std::string errFile = capture.File("err");
        const std::string inFile = input.empty() ? "/dev/null" : File(input);
        const pid_t child = fork();
        if (child == 0) {
            // The child leaves with _exit, so that it does not flush stdio buffers or run exit
            // handlers copied from the test process.
            if (chdir(dir.path().c_str()) != 0) _exit(127);
            const int in = open(inFile.c_str(), O_RDONLY);
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            std::vector<std::string> all = {Tool()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers lead into the strings of all, which must not change from here to execv;
            // the null pointer pushed after them ends the list.
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Result r;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) r.status = WEXITSTATUS(status);
        r.out = output.empty() ? ReadText(outFile) : std::string();
        r.err = ReadText(errFile);
        return r;
    }

    std::string File(const std::string& name) const { return dir.File(name); }
    void Write(const std::string& name, const std::string& text) const { WriteText(File(name), text); }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets two listings be compared with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    TempDir capture;
};

}  // namespace

#endif
