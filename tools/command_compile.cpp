// zltlang compile: a table into an MLG file.
#include "catalogue.h"
#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

int RunCompile(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "compile takes one table");
    const std::string* out = a.Value("-o");
    if (!out) return UsageError(a.command, "compile needs -o FILE.mlg");
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTable(path, bytes, t)) return kProblem;
    std::vector<uint8_t> image;
    std::string error;
    if (!catalogue::Compile(t, image, error)) {
        words::Say(path + ": " + error);
        return kProblem;
    }
    return files::WriteFile(*out, std::string(image.begin(), image.end())) ? kOk : kProblem;
}

}  // namespace

extern const Command kCompile = {
    "compile", "zltlang compile TABLE.tsv -o FILE.mlg",
    "Compiles a text table into an MLG file: one block per language column, maxLanguage = blocks - 1,\n"
    "bytes 2 to 5 zero, entries sorted by id. The same table always gives the same bytes.\n"
    "\n"
    "The table is UTF-8, tab-separated. The first line is the header: id, optionally extra, then one\n"
    "label per language index in order. Each further line: an id (0 to 65535, decimal or 0x hex), its\n"
    "extra value if the header has that column (empty for 0), and its text in each language. In texts\n"
    "\\t, \\n, \\r, \\\\ and \\uXXXX (one UTF-16 unit, also an unpaired surrogate) are escapes. An empty\n"
    "cell is an empty text; every id gets an entry in every block.\n"
    "\n"
    "  -o FILE.mlg   the file to write (written whole or not at all)\n",
    {"-o"}, {}, RunCompile};

}  // namespace commands
