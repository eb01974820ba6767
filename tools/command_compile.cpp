// zltlang compile: a table into an MLG file.
#include "catalogue.h"
#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

// The arguments are checked first, then the table is read, empty cells are filled, the whole file
// image is built in memory and only then is anything written. Each failing step returns at once,
// so a bad table leaves no output file behind.
int RunCompile(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "compile takes one table");
    const std::string* out = a.Value("-o");
    if (!out) return UsageError(a.command, "compile needs -o FILE.mlg");
    const std::string& path = a.positional[0];
    // This stands before any reading or writing, so that an output name matching the table is
    // refused while the table is still intact.
    if (!files::DistinctFromInputs(out, {&path})) return kProblem;
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTable(path, bytes, t)) return kProblem;
    if (!a.Flag("--keep-empty")) {
        // FillFromBase changes t itself, so it has to run before Compile. It returns one count per
        // language, and the loop starts at 1 because language 0 is the source of the filling.
        const std::vector<size_t> filled = catalogue::FillFromBase(t);
        for (size_t k = 1; k < filled.size(); ++k) {
            if (filled[k] == 0) continue;
            words::Say(path + ": language " + std::to_string(k) + " (" + t.labels[k] +
                       "): " + words::Count(filled[k], "empty text") + " filled with the text of language 0 (" +
                       t.labels[0] + ")");
        }
    }
    std::vector<uint8_t> image;
    std::string error;
    if (!catalogue::Compile(t, image, error)) {
        words::Say(path + ": " + error);
        return kProblem;
    }
    // The string is built from an iterator range, which keeps zero bytes; a construction from a C
    // string would stop at the first one.
    return files::WriteOutput(out, std::string(image.begin(), image.end())) ? kOk : kProblem;
}

}  // namespace

// A const object at namespace scope has internal linkage by default, so extern is what lets other
// sources link to it. RunCompile asks for -o with Value and for --keep-empty with Flag, matching
// the two option lists at the end.
extern const Command kCompile = {
    "compile",
    "zltlang compile TABLE.tsv -o FILE.mlg [--keep-empty]",
    "Compiles a text table into an MLG file: one block per language column, maxLanguage = blocks - 1,\n"
    "bytes 2 to 5 zero, entries sorted by id. The same table always gives the same bytes.\n"
    "\n"
    "The table is UTF-8, tab-separated. The first line is the header: id, optionally extra, then one\n"
    "label per language index in order. Each further line: an id (0 to 65535, decimal or 0x hex), its\n"
    "extra value if the header has that column (empty for 0), and its text in each language. In texts\n"
    "\\t, \\n, \\r, \\\\ and \\uXXXX (one UTF-16 unit, also an unpaired surrogate) are escapes. Every\n"
    "id gets an entry in every block; an empty cell gets the text of language 0, so that an untranslated\n"
    "text shows in the base language rather than as nothing (compile says how many it filled).\n"
    "\n"
    "The columns extra, name (a C identifier for zltlang header), comment (a note that export-po passes\n"
    "to translators) and format (empty: decided from the text of language 0; c: a printf format; no:\n"
    "not one) may stand anywhere after id and are not languages. Lines beginning with # are comments.\n"
    "A table saved as UTF-16 with a byte-order mark is read too.\n"
    "\n"
    "  -o FILE.mlg    the file to write (written whole or not at all; - for standard output)\n"
    "  --keep-empty   leave empty cells empty texts\n",
    {"-o"},
    {"--keep-empty"},
    RunCompile};

}  // namespace commands
