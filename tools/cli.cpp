/*
 * Turns the words after a command's name into an Arguments record and reports mistakes in them.
 * Parse sorts each word by the option lists of the given Command. Once it returns kRun,
 * OneInputAndOutput and ParseLanguageIndex check what the lists can't express. Failures are
 * reported through UsageError, so a caller that gets false has nothing left to print.
 */
#include "cli.h"

#include <optional>

#include "text.h"
#include "words.h"

namespace cli {

// The pointer refers into the values map, so it is good only while this Arguments and that entry
// exist. Null means the option was not given, which differs from an empty value.
const std::string* Arguments::Value(const std::string& option) const {
    auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

bool Arguments::Flag(const std::string& option) const { return flags.count(option) != 0; }

int UsageError(const Command* command, const std::string& message) {
    words::Say("zltlang: " + message);
    if (command)
        words::Say(std::string("usage: ") + command->synopsis + "\n(zltlang " + command->name + " --help explains it)");
    else
        words::Say("run zltlang --help for the commands");
    return kUsage;
}

namespace {

bool Listed(const std::vector<std::string>& options, const std::string& option) {
    for (const std::string& o : options)
        if (o == option) return true;
    return false;
}

}  // namespace

int Parse(const Command& command, int argc, char** argv, int first, Arguments& a) {
    // Stored as a pointer, so the Command must outlive a; OneInputAndOutput reads it later.
    a.command = &command;
    bool options = true;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && (arg == "--help" || arg == "-h")) {
            std::printf("usage: %s\n\n%s", command.synopsis, command.help);
            return kOk;
        }
        // A lone "-" and an empty word count as positional, as does everything after "--".
        if (!options || arg.size() <= 1 || arg[0] != '-') {
            a.positional.push_back(arg);
            continue;
        }
        std::string option = arg;
        std::optional<std::string> inlineValue;
        const size_t equals = arg.find('=');
        // Only long options split, at the first equals sign: "--x=a=b" gives option "--x" and
        // value "a=b", and "--x=" gives an empty value that still counts as given.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            option = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        const bool takesValue = Listed(command.valueOptions, option);
        if (!takesValue && !Listed(command.flagOptions, option))
            return UsageError(&command, std::string(command.name) + " has no option " + option);
        if (!takesValue) {
            if (inlineValue) return UsageError(&command, option + " takes no value");
            a.flags.insert(option);
            continue;
        }
        // A repeated flag just lands in the set again, but a second value is refused rather than
        // replacing the first.
        if (a.values.count(option)) return UsageError(&command, option + " is given twice");
        if (inlineValue) {
            a.values[option] = *inlineValue;
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like, so "-o --help" stores "--help" as the
            // value and prints no help.
            a.values[option] = argv[++i];
        } else {
            return UsageError(&command, option + " needs a value");
        }
    }
    return kRun;
}

bool OneInputAndOutput(const Arguments& a, const char* input, const char* output, const std::string*& out) {
    const std::string command = a.command->name;
    if (a.positional.size() != 1) {
        UsageError(a.command, command + " takes one " + input);
        return false;
    }
    out = a.Value("-o");
    if (!out) {
        UsageError(a.command, command + " needs -o " + output);
        return false;
    }
    return true;
}

bool ParseLanguageIndex(const Command* command, const std::string& option, const std::string& value, size_t& index) {
    uint32_t n = 0;
    // index is written only on success, so a caller's default survives a bad value.
    if (!text::ParseUnsigned(value, 65535, n)) {
        UsageError(command, option + " takes a language index from 0 to 65535, not \"" + value + "\"");
        return false;
    }
    index = n;
    return true;
}

void Overview(FILE* to, const std::vector<const Command*>& commands) {
    std::fprintf(to,
                 "zltlang: builds, inspects and translates MLG catalogues\n"
                 "\n"
                 "usage: zltlang COMMAND [ARGUMENTS]\n"
                 "\n");
    for (const Command* c : commands) std::fprintf(to, "  %s\n", c->synopsis);
    std::fprintf(to,
                 "\n"
                 "zltlang COMMAND --help explains a command. Exit status: 0 success, 1 the input has\n"
                 "problems, 2 the command line is wrong.\n");
}

}  // namespace cli
