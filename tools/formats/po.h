// GNU gettext PO files: reading what translators' tools write, and writing
// what msgfmt --check accepts.
//
// Read takes any bytes and never throws on their account: it parses entries
// of comments ("#", "#.", "#:", "#,", "#|"), msgctxt, msgid, msgid_plural and
// msgstr / msgstr[N] with C escapes and continued strings, the previous
// texts of "#|" lines, keeps obsolete entries ("#~", with their comments) as
// written, and reports what is wrong with line and column. Strings
// must be UTF-8, and a header that names a charset must name UTF-8.
#ifndef ZLTLANG_TOOLS_PO_H
#define ZLTLANG_TOOLS_PO_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"

namespace po {

using Diagnostic = diag::Diagnostic;

struct Message {
    unsigned line = 0;                    // of its first keyword
    std::vector<std::string> comments;    // "# ..." translator comments
    std::vector<std::string> extracted;   // "#. ..."
    std::vector<std::string> references;  // "#: ..."
    std::vector<std::string> flags;       // from "#, a, b"
    std::string previousId;               // "#| msgid ...", when not empty
    std::string previousIdPlural;         // "#| msgid_plural ...", when not empty
    bool hasContext = false;
    std::string context;
    std::string id;
    bool hasPlural = false;
    std::string idPlural;
    std::vector<std::string> strings;  // msgstr, or msgstr[0], msgstr[1], ...

    bool IsHeader() const { return !hasContext && id.empty(); }
    bool HasFlag(std::string_view flag) const;
};

struct Catalog {
    std::vector<Message> messages;  // in file order, the header among them
    // The obsolete entries, each its lines as written (its comments and
    // "#~" lines), each line with its line break.
    std::vector<std::string> obsolete;
};

using diag::kMaxDiagnostics;

// False when anything is wrong; errors then lists it.
bool Read(std::string_view bytes, Catalog& out, std::vector<Diagnostic>& errors);

// A PO string literal for value; values with inner line breaks are split
// into one literal per line after an empty one, as gettext's tools write them.
std::string Quote(std::string_view value);

// The messages in their order, then the obsolete entries, separated by
// empty lines.
std::string Write(const Catalog& catalog);

// The value of "Name: value" in a header text, or empty.
std::string HeaderField(std::string_view header, std::string_view name);

}  // namespace po

#endif
