// zltlang compile: a table into an MLG file.
#include "catalogue.h"
#include "commands.h"
#include "diagnostic.h"
#include "files.h"
#include "inputs.h"
#include "plural_rules.h"
#include "printf_format.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

// Cells whose printf directives do not fit their base text, as check finds
// them, placed at the cells: bytes is the table as read. The forms of plural
// messages are compared with their plural source, by each language's rule
// from its label.
std::vector<diag::Diagnostic> FormatProblems(const table::Table& t, std::string_view bytes, const std::string& path) {
    std::vector<diag::Diagnostic> out;
    // One flag for the whole run: each call of place hands the same out and full to diag::Report,
    // so it has to live outside the lambda.
    bool full = false;
    // Turns row and column into a byte offset in the table as read. A column the row has no cell
    // for gets offset 0, so only row.line still tells where the problem is.
    auto place = [&](const table::Row& row, size_t k, std::string message) {
        const size_t at = k < row.cells.size() ? row.cells[k].begin : 0;
        // The search starts one byte before the cell and finds the line break that ends the
        // previous line. Offset 0 is handled apart, because at - 1 would wrap round to the largest
        // size_t and search the whole buffer. For "id\tA\n5\tHi" the cell Hi begins at 7, the line
        // break is at 4, and lineStart becomes 5.
        const size_t newline = at == 0 ? std::string_view::npos : bytes.rfind('\n', at - 1);
        const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        diag::Report(out, full, bytes, row.line, lineStart, at, std::move(message));
    };
    for (const table::Row& row : t.rows) {
        // Rows belonging to a plural message are skipped here, since plural_rules::Check below
        // compares them with their plural source instead of with their own language 0 text.
        if (row.texts.empty() || t.PluralOf(row.id)) continue;
        const std::u16string& base = row.texts[0];
        std::string problem;
        // A base text that does not fit its format mark is reported at column 0, and the
        // translations are still compared after that, so one row can add several diagnostics.
        if (!printf_format::BaseFits(base, row.format, problem))
            place(row, 0,
                  "id " + std::to_string(row.id) + " is marked as a format, but its base text \"" +
                      table::Escape(base) + "\" is not one" + (problem.empty() ? "" : ": " + problem));
        // Starts at 1 because text 0 is the base the others are measured against; an empty answer
        // from Problem means that the translation fits.
        for (size_t k = 1; k < row.texts.size(); ++k) {
            const std::string why = printf_format::Problem(base, row.texts[k], row.format);
            if (why.empty()) continue;
            place(row, k,
                  "id " + std::to_string(row.id) + ", language " + std::to_string(k) + " (" + t.labels[k] +
                      "): " + why + ": base text \"" + table::Escape(base) + "\", translation \"" +
                      table::Escape(row.texts[k]) + "\"");
        }
    }
    if (t.plurals.empty()) return out;
    std::vector<plural_rules::LanguageRule> rules;
    // One rule per label, pushed in column order so that rules[k] belongs to language k. The null
    // argument is where export-po passes its --ini settings, so compile has only the table to go
    // by.
    for (size_t k = 0; k < t.labels.size(); ++k) rules.push_back(plural_rules::RuleOf(k, &t, nullptr));
    // Only errors are kept: RunCompile refuses to write as soon as this list holds anything, so a
    // milder diagnostic added here would stop the compile too.
    for (diag::Diagnostic& d : plural_rules::Check(t, rules, path, true))
        if (d.severity == diag::Severity::kError) out.push_back(std::move(d));
    return out;
}

// The order of the steps matters. Stale translations go first, so that they cannot fail the format
// check; the check then sees the translators' own texts, before empty cells are filled; writing
// comes last, so every earlier return leaves the output unwritten.
int RunCompile(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "table", "FILE.mlg", out)) return kUsage;
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTableFor(out, path, bytes, t)) return kProblem;
    // A stale translation ships as its base text, as gettext leaves fuzzy
    // entries out of a .mo file.
    std::vector<size_t> stale(t.labels.size(), 0);
    // With --keep-stale the vector keeps its zeros, so the loop below reports nothing and the
    // subtraction after FillFromBase changes nothing.
    if (!a.Flag("--keep-stale")) stale = table::DropStale(t);
    for (size_t k = 1; k < stale.size(); ++k) {
        if (stale[k] == 0) continue;
        words::Say(path + ": language " + std::to_string(k) + " (" + t.labels[k] +
                   "): " + words::Count(stale[k], "stale translation") +
                   " left out, made for an older base text; the base text ships instead (--keep-stale ships them)");
    }
    if (!a.Flag("--no-format-check")) {
        // Needs the same bytes the table was read from, because the cells hold offsets into them.
        std::vector<diag::Diagnostic> problems = FormatProblems(t, bytes, path);
        if (!problems.empty()) {
            diag::InFile(problems, path);
            diag::Print(stderr, problems);
            words::Say(path + ": " + words::Count(problems.size(), "text") +
                       " whose printf directives do not fit the base text; nothing written "
                       "(--no-format-check compiles anyway)");
            return kProblem;
        }
    }
    if (!a.Flag("--keep-empty")) {
        std::vector<size_t> filled = catalogue::FillFromBase(t);
        for (size_t k = 1; k < filled.size(); ++k) {
            // Cells emptied by DropStale are among those filled here and were reported above, so
            // they are taken off: 7 filled with 3 stale is reported as 4 empty texts.
            filled[k] -= stale[k];
            if (filled[k] == 0) continue;
            words::Say(path + ": language " + std::to_string(k) + " (" + t.labels[k] +
                       "): " + words::Count(filled[k], "empty text") + " filled with the text of language 0 (" +
                       t.labels[0] + ")");
        }
    }
    std::vector<uint8_t> image;
    std::string error;
    // The whole image is built in memory first, so a table that cannot be compiled ends here with
    // its reason and no output.
    if (!catalogue::Compile(t, image, error)) {
        words::Say(path + ": " + error);
        return kProblem;
    }
    // Built from iterators, the string keeps zero bytes of the binary image, which a C string
    // would cut short.
    return files::WriteOutput(out, std::string(image.begin(), image.end())) ? kOk : kProblem;
}

}  // namespace

// A const object at namespace scope is local to its file unless declared extern, which lets other
// files refer to this one. After the help text come the option that takes a value, then the plain
// flags; the flag names must match those RunCompile asks for.
extern const Command kCompile = {
    "compile",
    "zltlang compile TABLE.tsv -o FILE.mlg [--keep-empty] [--keep-stale] [--no-format-check]",
    "Compiles a text table into an MLG file: one block per language column, maxLanguage = blocks - 1,\n"
    "entries sorted by id. The same table always gives the same bytes.\n"
    "\n"
    "The table is UTF-8, tab-separated. The first line is the header: id, optionally extra, then one\n"
    "label per language index in order. Each further line: an id (0 to 65535, decimal or 0x hex), its\n"
    "extra value if the header has that column (empty for 0), and its text in each language. In texts\n"
    "\\t, \\n, \\r, \\\\ and \\uXXXX (one UTF-16 unit, also an unpaired surrogate) are escapes. Every\n"
    "id gets an entry in every block; an empty cell gets the text of language 0, so that an untranslated\n"
    "text shows in the base language rather than as nothing (compile says how many it filled).\n"
    "\n"
    "The columns extra, name (a C identifier for zltlang header), comment (a note that export-po passes\n"
    "to translators), format (empty: decided from the text of language 0; c: a printf format; no: not\n"
    "one) and maxlen (the longest text in UTF-16 units, for zltlang check) may stand anywhere after id\n"
    "and are not languages. A label may end with its language ID: Deutsch [0x0407]. Lines beginning\n"
    "with # are comments.\n"
    "A table saved as UTF-16 with a byte-order mark is read too.\n"
    "\n"
    "Every translation must convert the printf arguments of its base text, as zltlang check demands:\n"
    "a mismatch (%d in the base text, %s in the translation; a directive added to a text without any)\n"
    "is an error, and nothing is written.\n"
    "\n"
    "  -o FILE.mlg         the file to write (written whole or not at all; - for standard output)\n"
    "  --keep-empty        leave empty cells empty texts\n"
    "  --keep-stale        ship stale translations (made for an older base text, as the table's source\n"
    "                      column records) instead of the base text\n"
    "  --no-format-check   compile even when printf directives do not fit\n",
    {"-o"},
    {"--keep-empty", "--keep-stale", "--no-format-check"},
    RunCompile};

}  // namespace commands
