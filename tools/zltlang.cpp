// zltlang: builds, inspects and translates MLG catalogues.
//
// Exit status: 0 success, 1 the input has problems, 2 the command line is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "ZLTlang.h"
#include "cli.h"
#include "commands.h"
#include "files.h"
#include "tool_platform.h"

// Picks the command named by the first argument and turns its result into the exit status. The
// toolplatform::Start call must come first because it may replace argc and argv. Help and version
// are answered before the command table is searched, and an unknown name is a usage error.
int main(int argc, char** argv) {
    toolplatform::Start(argc, argv);
    const std::vector<const cli::Command*> all = {&commands::kCompile,  &commands::kDump,     &commands::kCheck,
                                                  &commands::kGet,      &commands::kExportPo, &commands::kExportPot,
                                                  &commands::kImportPo, &commands::kHeader,
                                                  &commands::kIni,      &commands::kPseudo,
                                                  &commands::kStatus};
    if (argc < 2) {
        cli::Overview(stderr, all);
        return cli::kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        cli::Overview(stdout, all);
        return files::CheckStandardOutput(cli::kOk);
    }
    if (name == "--version") {
        std::printf("zltlang %s\n", ZLTLANG_VERSION_STRING);
        return cli::kOk;
    }
    for (const cli::Command* command : all) {
        if (name != command->name) continue;
        cli::Arguments arguments;
        // Parsing starts at index 2, past the program and command names. Only kRun lets the
        // command run; any other status is final. Either way the status passes through the check
        // of standard output.
        const int status = cli::Parse(*command, argc, argv, 2, arguments);
        return files::CheckStandardOutput(status != cli::kRun ? status : command->run(arguments));
    }
    return cli::UsageError(nullptr, "there is no command \"" + name + "\"");
}
