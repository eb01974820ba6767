// The tool's command line: the commands, their options, and how they are read.
#ifndef ZLTLANG_TOOLS_CLI_H
#define ZLTLANG_TOOLS_CLI_H

#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cli {

// Exit status: 0 success, 1 the input has problems, 2 the command line is wrong.
const int kOk = 0;
const int kProblem = 1;
const int kUsage = 2;

struct Arguments;

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    std::vector<std::string> valueOptions;
    std::vector<std::string> flagOptions;
    int (*run)(const Arguments&);
};

struct Arguments {
    const Command* command = nullptr;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    const std::string* Value(const std::string& option) const;
    bool Flag(const std::string& option) const;
};

// Says message and how to call command (or the tool); returns kUsage.
int UsageError(const Command* command, const std::string& message);

// What Parse returns when the command is to run.
const int kRun = -1;
// The arguments after the command name. Returns kRun when the command is to
// run, else the exit status (after --help, or on a usage error).
int Parse(const Command& command, int argc, char** argv, int first, Arguments& out);

// The one input (what it is: "table", "MLG file") and the -o file (named as
// output in the usage error) of a command that writes one file from one input:
// the -o file in out; false after a usage error.
bool OneInputAndOutput(const Arguments& a, const char* input, const char* output, const std::string*& out);

// A language index 0 to 65535 given as option; false after a usage error.
bool ParseLanguageIndex(const Command* command, const std::string& option, const std::string& value, size_t& index);

// The list of commands, for zltlang --help and a bare zltlang.
void Overview(FILE* to, const std::vector<const Command*>& commands);

}  // namespace cli

#endif
