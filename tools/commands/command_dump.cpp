// zltlang dump: the table of an MLG file.
#include "catalogue.h"
#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;

int RunDump(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "dump takes one MLG file");
    const std::string& path = a.positional[0];
    // Checked before anything is read, so that the dump cannot replace the MLG file it comes from.
    // The value of -o is null when the option is absent, and the table then goes to standard
    // output.
    if (!files::DistinctFromInputs(a.Value("-o"), {&path})) return kProblem;
    std::vector<uint8_t> bytes;
    catalogue::FileReading file;
    if (!inputs::ReadMlg(path, bytes, file)) return kProblem;
    std::vector<std::string> lost;
    // ToTable always yields a table and puts into lost what that table cannot express; an empty
    // lost is what lets the dump pass without any warning.
    const table::Table t = catalogue::ToTable(file, bytes, lost);
    const bool strict = a.Flag("--strict");
    // At most kMaxListed differences are spelled out and the rest only counted: were the limit 20,
    // 23 differences would give 20 lines and "and 3 more".
    for (size_t i = 0; i < lost.size() && i < words::kMaxListed; ++i)
        Say(path + ": " + (strict ? "" : "warning: ") + "the table cannot hold this: " + lost[i]);
    if (lost.size() > words::kMaxListed)
        Say(path + ": and " + std::to_string(lost.size() - words::kMaxListed) + " more such differences");
    if (!lost.empty()) {
        // Strict mode returns before WriteOutput, so no table appears. Without it the loss is only
        // a warning, and the exit code is still kOk once the table is written.
        if (strict) {
            Say(path + ": compiling the dump would not give this file back");
            return kProblem;
        }
        Say(path + ": warning: compiling the dump gives a different file");
    }
    return files::WriteOutput(a.Value("-o"), table::Write(t)) ? kOk : kProblem;
}

}  // namespace

// Here -o stands in the list of options with a value and --strict in the list of flags, matching
// how RunDump asks for them through Value and Flag.
extern const Command kDump = {
    "dump",
    "zltlang dump FILE.mlg [-o TABLE.tsv] [--strict]",
    "Writes the table of an MLG file in the format compile reads, every block side by side: one row\n"
    "per id found in any block, ids ascending, column labels Lang000, Lang001, ... Characters that are\n"
    "not visible or not valid on their own (control characters, unpaired surrogates) are escaped.\n"
    "compile of the dump of any file that compile wrote gives that file back byte for byte: its plural\n"
    "index gives the plural messages back (named PLURAL_ID) and the labels their language IDs.\n"
    "\n"
    "A table cannot hold everything that other tools may write into an MLG file: an id missing from\n"
    "some blocks (the dump gives it an empty text there), different extra values of one id in\n"
    "different blocks (the dump keeps the lowest block's), an id repeated within a block (the dump\n"
    "keeps the first), unsorted entries, other bytes 2 to 5, another maxLanguage, blocks in another\n"
    "place and bytes no block uses. Each such difference is reported as a warning.\n"
    "\n"
    "  -o TABLE.tsv  write to a file instead of standard output\n"
    "  --strict      refuse (exit 1, nothing written) when compiling the dump would not give the file back\n",
    {"-o"},
    {"--strict"},
    RunDump};

}  // namespace commands
