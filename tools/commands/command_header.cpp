// zltlang header: a C header with a constant for every named id of a table.
#include <algorithm>

#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "tool_platform.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

const size_t kShownCharacters = 60;  // of a base text in its comment

// "ids.h" -> "ZLT_IDS_H"
std::string GuardOf(const std::string& fileName) {
    std::string guard = "ZLT_";
    for (char c : fileName) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        guard.push_back((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_');
    }
    return guard;
}

// The base text as the inside of a C comment: escaped as in the table,
// shortened, and never closing or opening a comment.
std::string CommentText(const std::u16string& units) {
    std::string escaped = table::Escape(units);
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < escaped.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(escaped[i]);
        if ((c & 0xC0) != 0x80 && characters++ == kShownCharacters) {
            out += "...";
            break;
        }
        out.push_back(escaped[i]);
        if ((c == '*' && i + 1 < escaped.size() && escaped[i + 1] == '/') ||
            (c == '/' && i + 1 < escaped.size() && escaped[i + 1] == '*'))
            out.push_back(' ');
    }
    return out;
}

std::string HeaderOf(const table::Table& t, const std::string& source, const std::string& guard) {
    std::vector<const table::Row*> named;
    for (const table::Row& row : t.rows)
        if (!row.name.empty()) named.push_back(&row);
    std::sort(named.begin(), named.end(), [](const table::Row* a, const table::Row* b) { return a->id < b->id; });
    size_t width = 0;
    for (const table::Row* row : named) width = std::max(width, row->name.size());
    std::string out = "/* The string ids of " + toolplatform::FileName(source) +
                      ", written by zltlang header; each with its text in language 0. */\n";
    out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
    for (const table::Row* row : named) {
        std::string line =
            "#define " + row->name + std::string(width - row->name.size() + 1, ' ') + std::to_string(row->id);
        std::string note;
        const table::Plural* plural = t.PluralOf(row->id);
        if (plural && plural->base == row->id)
            note = "plural, forms on ids " + std::to_string(plural->base) + " to " +
                   std::to_string(plural->base + plural->forms - 1) + (row->texts.empty() || row->texts[0].empty() ? "" : ": ");
        if (!row->texts.empty() && !row->texts[0].empty()) note += CommentText(row->texts[0]);
        if (!note.empty()) line += " /* " + note + " */";
        out += line + "\n";
    }
    return out + "\n#endif\n";
}

int RunHeader(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "table", "FILE.h", out)) return kUsage;
    const std::string* g = a.Value("--guard");
    if (g && !table::IsIdentifier(*g)) return UsageError(a.command, "--guard takes a C identifier, not \"" + *g + "\"");
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTableFor(out, path, bytes, t)) return kProblem;
    if (!t.hasName) {
        words::Say(path + ":1:1: the table has no name column, so there is nothing to write");
        return kProblem;
    }
    std::string guard;
    if (const std::string* g = a.Value("--guard")) {
        guard = *g;
    } else {
        guard = GuardOf(toolplatform::FileName(*out == "-" ? path : *out));
    }
    return files::WriteOutput(out, HeaderOf(t, path, guard)) ? kOk : kProblem;
}

}  // namespace

extern const Command kHeader = {
    "header",
    "zltlang header TABLE.tsv -o FILE.h [--guard NAME]",
    "Writes a C header with one #define per row of the table that has a name: the name, the string id,\n"
    "and the text of language 0 as a comment. A plural message is named by its base id, the id that\n"
    "GetLanguagePluralString takes. The same table always gives the same bytes.\n"
    "\n"
    "  -o FILE.h      the file to write (- for standard output)\n"
    "  --guard NAME   the include guard (ZLT_ and the file name in capitals, for example ZLT_IDS_H)\n",
    {"-o", "--guard"},
    {},
    RunHeader};

}  // namespace commands
