/*
 * Turns a tab-separated table of texts into rows and back. Read takes the header first, which
 * fixes the kind of each column, then reads every row cell by cell according to those kinds; rows
 * with problems are reported and left out, and reading goes on to find more. Plural messages are
 * assembled only from a table without errors. Unescape and Escape carry cells between the file's
 * UTF-8 and UTF-16 texts. Each row's madeFor records the base text a translation was made from,
 * and IsStale and DropStale compare it with the present one through byId and the sorted plurals.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "support/ascii.h"
#include "text.h"
#include "words.h"

namespace table {

namespace {

// Shows a cell in a message, shortened.
std::string Quoted(std::string_view cell) {
    // Takes at most 24 characters, not bytes, so a multi-byte character is not split. Bytes that
    // do not decode and invisible characters are shown as "?", which keeps the message readable,
    // and "..." is added when some of the cell is left.
    std::string shown;
    size_t at = 0;
    size_t characters = 0;
    while (at < cell.size() && characters < 24) {
        char32_t c;
        if (!text::DecodeUtf8(cell, at, c)) {
            ++at;
            shown += '?';
        } else if (!text::IsVisible(c)) {
            shown += '?';
        } else {
            text::AppendUtf8(shown, c);
        }
        ++characters;
    }
    if (at < cell.size()) shown += "...";
    return "\"" + shown + "\"";
}

// Carries the table's bytes and the error list through the reading functions. diag::Report is
// handed full, and Read stops taking lines once it is set.
struct Reader {
    std::string_view bytes;
    std::vector<Diagnostic>& errors;
    bool full = false;

    void Report(unsigned line, size_t lineStart, size_t at, std::string message) {
        diag::Report(errors, full, bytes, line, lineStart, at, std::move(message));
    }
};

// One line of the table: its content without the line break, split at tabs.
struct Line {
    unsigned number = 0;
    // Offsets into the whole table, as those of the cells are, so that a problem can be placed
    // without carrying the line's text along.
    size_t start = 0;
    size_t end = 0;  // before the CR LF or LF
    std::vector<Span> cells;
};

// The line at bytes[at]; advances at past its line break.
Line NextLine(std::string_view bytes, size_t& at, unsigned number) {
    // For "a\r\nb" the first call finds the LF at 2, moves at to 3 and, after dropping the CR,
    // sets the end to 1. A last line without a break leaves at on the size of the table, which
    // ends the loop in Read.
    Line line;
    line.number = number;
    line.start = at;
    size_t lineEnd = bytes.find('\n', at);
    if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
    at = lineEnd < bytes.size() ? lineEnd + 1 : lineEnd;
    line.end = lineEnd;
    // Only the one CR before the LF belongs to the line break; any other stays in the line, and
    // Read reports it.
    if (line.end > line.start && bytes[line.end - 1] == '\r') --line.end;
    return line;
}

// A line with n tabs gives n + 1 cells, empty ones included, so there is at least one and cell 0
// can be read without a test. "1\t\tx" at offset 0 gives [0,1), [2,2) and [3,4); a tab at the end
// gives an empty last cell.
void SplitCells(std::string_view bytes, Line& line) {
    const std::string_view content = bytes.substr(line.start, line.end - line.start);
    for (size_t from = line.start;;) {
        size_t tab = content.find('\t', from - line.start);
        tab = tab == std::string_view::npos ? line.end : line.start + tab;
        line.cells.push_back({from, tab});
        if (tab == line.end) break;
        from = tab + 1;
    }
}

// The result is a view into bytes, which must be the same table that the line was split from.
std::string_view CellOf(std::string_view bytes, const Line& line, size_t i) {
    return bytes.substr(line.cells[i].begin, line.cells[i].end - line.cells[i].begin);
}

// kId is set by ReadHeader for the first column only. KindOf does not return it, so a later column
// labelled "id" counts as a language.
enum class Column { kId, kExtra, kName, kComment, kFormat, kPlural, kMaxLength, kSource, kLanguage };

// Labels match exactly, case included: "Name" is a language label, not the name column.
Column KindOf(std::string_view label) {
    if (label == "plural") return Column::kPlural;
    if (label == "extra") return Column::kExtra;
    if (label == "name") return Column::kName;
    if (label == "comment") return Column::kComment;
    if (label == "format") return Column::kFormat;
    if (label == "maxlen") return Column::kMaxLength;
    if (label == "source") return Column::kSource;
    return Column::kLanguage;
}

// The language ID at the end of a label: " [0x0407]" (or decimal); -1 when
// the label ends with no brackets, or with brackets that hold no number
// ("English [UK]"). False when they hold a number that is no language ID.
bool LabelId(std::string_view label, int32_t& id, size_t& at) {
    id = -1;
    if (label.empty() || label.back() != ']') return true;
    const size_t open = label.rfind('[');
    // Empty brackets, or a first character that is no digit, mean that the brackets belong to the
    // name, so the label is fine and has no ID.
    if (open == std::string_view::npos || open + 2 >= label.size() || label[open + 1] < '0' ||
        label[open + 1] > '9')
        return true;
    // Set before the number is parsed, so that the caller can point at the bracket when parsing
    // fails.
    at = open;
    uint32_t value = 0;
    // In "German [0x0407]" the bracket is at 7 and the length is 15, so 6 characters from 8 on are
    // parsed, giving 1031. "[70000]" is over the limit and returns false.
    if (!text::ParseUnsigned(label.substr(open + 1, label.size() - open - 2), 65535, value)) return false;
    id = static_cast<int32_t>(value);
    return true;
}

// The header line: "id", the other columns, the language labels. False when
// the table cannot be read on.
bool ReadHeader(Reader& reader, const Line& line, Table& out, std::vector<Column>& columns) {
    auto cell = [&](size_t i) { return CellOf(reader.bytes, line, i); };
    if (cell(0) != "id") {
        reader.Report(line.number, line.start, line.start,
                      "the header must start with the column \"id\", not " + Quoted(cell(0)));
        return false;
    }
    columns = {Column::kId};
    for (size_t i = 1; i < line.cells.size(); ++i) {
        const Column kind = KindOf(cell(i));
        // Points at the table's flag for this kind of column, or is null for a language. The flag
        // serves both to refuse a second column of the kind and to tell Write which columns to put
        // out.
        bool* has = kind == Column::kExtra     ? &out.hasExtra
                    : kind == Column::kName    ? &out.hasName
                    : kind == Column::kComment ? &out.hasComment
                    : kind == Column::kFormat     ? &out.hasFormat
                    : kind == Column::kPlural     ? &out.hasPlural
                    : kind == Column::kMaxLength  ? &out.hasMaxLength
                    : kind == Column::kSource     ? &out.hasSource
                                                  : nullptr;
        if (has && *has) {
            reader.Report(line.number, line.start, line.cells[i].begin,
                          "the header has a second column " + Quoted(cell(i)));
            return false;
        }
        if (has) *has = true;
        columns.push_back(kind);
        if (kind != Column::kLanguage) continue;
        // Tested before the label is added, so exactly kMaxLanguages columns are still accepted.
        if (out.labels.size() == kMaxLanguages) {
            reader.Report(line.number, line.start, line.cells[i].begin,
                          "more than 65536 language columns (an MLG file holds language indexes 0 to 65535)");
            return false;
        }
        // The conversion is made only to find bad UTF-8; the label is stored as the bytes of the
        // cell.
        std::u16string ignored;
        size_t badAt = 0;
        if (!text::Utf8ToUtf16(cell(i), ignored, &badAt)) {
            reader.Report(line.number, line.start, line.cells[i].begin + badAt, "invalid UTF-8 in a language label");
            return false;
        }
        int32_t id = -1;
        size_t idAt = 0;
        if (!LabelId(cell(i), id, idAt)) {
            reader.Report(line.number, line.start, line.cells[i].begin + idAt,
                          "the brackets at the end of the label " + Quoted(cell(i)) +
                              " hold no language ID from 0 to 0xFFFF");
            return false;
        }
        // Both lists grow together, so one index k means the same language in labels, in
        // languageIds and in the texts of a row.
        out.labels.emplace_back(cell(i));
        out.languageIds.push_back(id);
    }
    if (out.labels.empty()) {
        reader.Report(line.number, line.start, line.end, "the header names no language column");
        return false;
    }
    return true;
}

}  // namespace

// Removes an ID at the end together with the spaces before it: "German [0x0407]" gives "German".
// "English [UK]" and labels with an unusable number come back whole, and a label that is nothing
// but "[0x0407]" gives an empty name.
std::string LabelName(const std::string& label) {
    int32_t id = -1;
    size_t at = 0;
    if (!LabelId(label, id, at) || id < 0) return label;
    while (at > 0 && label[at - 1] == ' ') --at;
    return label.substr(0, at);
}

namespace {

// The comparison is exact, so "int" is refused as a name while "Int" is accepted.
bool IsCKeyword(std::string_view word) {
    static const char* const kKeywords[] = {
        "auto",   "break",    "case",      "char",     "const",  "continue", "default", "do",     "double",
        "else",   "enum",     "extern",    "float",    "for",    "goto",     "if",      "inline", "int",
        "long",   "register", "restrict",  "return",   "short",  "signed",   "sizeof",  "static", "struct",
        "switch", "typedef",  "union",     "unsigned", "void",   "volatile", "while",   "bool",   "true",
        "false",  "class",    "namespace", "new",      "delete", "template", "this",    "nullptr"};
    for (const char* k : kKeywords)
        if (word == k) return true;
    return false;
}

// Empty when name is a usable C identifier, else why not.
std::string NameProblem(std::string_view name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // Reads the first character without a test, so name must not be empty. ReadNameCell and
    // IsIdentifier both check that beforehand.
    if (!letter(name[0])) return "must begin with a letter or \"_\"";
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return "may hold only letters, digits and \"_\"";
    if (IsCKeyword(name)) return "is a C or C++ keyword";
    return "";
}

// Filled by Read from accepted rows only, so a row that was refused does not claim its id or name,
// and a later row may use them without being called a repeat.
struct Seen {
    std::map<uint16_t, unsigned> ids;       // id -> line
    std::map<std::string, unsigned> names;  // name -> line
};

// The id cell of a row.
bool ReadId(Reader& reader, const Line& line, std::string_view cell, const Seen& seen, Row& row) {
    uint32_t value = 0;
    if (!text::ParseUnsigned(cell, 65535, value)) {
        reader.Report(line.number, line.start, line.cells[0].begin,
                      "the id " + Quoted(cell) + " is not a number from 0 to 65535 (decimal or 0x hexadecimal)");
        return false;
    }
    // The cast loses nothing, since the parser was limited to 65535.
    row.id = static_cast<uint16_t>(value);
    auto earlier = seen.ids.find(row.id);
    if (earlier != seen.ids.end()) {
        reader.Report(line.number, line.start, line.cells[0].begin,
                      "the id " + std::to_string(row.id) + " is repeated (first given on line " +
                          std::to_string(earlier->second) + ")");
        return false;
    }
    return true;
}

// A number cell from low to 65535 (what: "the extra value"), empty for
// none (unchanged); false, after saying so, when it is no such number.
bool ReadNumberCell(Reader& reader, const Line& line, size_t i, std::string_view cell, const char* what, uint32_t low,
                    const char* suffix, uint16_t& into) {
    uint32_t value = 0;
    if (cell.empty()) return true;
    // low separates the two uses: the extra value may be 0, while a length limit must be 1 or more
    // because a row's maxLength of 0 means no limit.
    if (!text::ParseUnsigned(cell, 65535, value) || value < low) {
        reader.Report(line.number, line.start, line.cells[i].begin,
                      std::string(what) + " " + Quoted(cell) + " is not a number from " + std::to_string(low) +
                          " to 65535" + suffix);
        return false;
    }
    into = static_cast<uint16_t>(value);
    return true;
}

// A name cell (what: "the name"), empty for none (unchanged); false, after
// saying so, when it is no name.
bool ReadNameCell(Reader& reader, const Line& line, size_t i, std::string_view cell, const char* what,
                  std::string& into) {
    if (cell.empty()) return true;
    const std::string why = NameProblem(cell);
    if (!why.empty()) {
        reader.Report(line.number, line.start, line.cells[i].begin, std::string(what) + " " + Quoted(cell) + " " + why);
        return false;
    }
    into = std::string(cell);
    return true;
}

// One cell of a column that is not a language.
bool ReadMetaCell(Reader& reader, const Line& line, size_t i, Column kind, const Seen& seen, Row& row) {
    const std::string_view cell = CellOf(reader.bytes, line, i);
    const size_t begin = line.cells[i].begin;
    if (kind == Column::kExtra) return ReadNumberCell(reader, line, i, cell, "the extra value", 0, "", row.extra);
    if (kind == Column::kName) {
        // Read into a local first, so that a repeated name does not reach the row.
        std::string name;
        if (!ReadNameCell(reader, line, i, cell, "the name", name)) return false;
        auto earlier = seen.names.find(name);
        if (!name.empty() && earlier != seen.names.end()) {
            reader.Report(
                line.number, line.start, begin,
                "the name " + name + " is repeated (first given on line " + std::to_string(earlier->second) + ")");
            return false;
        }
        if (!name.empty()) row.name = name;
        return true;
    }
    // No test for repeats here: the rows of all forms of one message carry the same name in this
    // column, and ReadPlurals judges them together.
    if (kind == Column::kPlural) return ReadNameCell(reader, line, i, cell, "the plural message", row.plural);
    if (kind == Column::kSource) {
        // Only the place is kept. Reading the records needs the number of languages, and language
        // columns may still follow this one.
        row.sourceCell = line.cells[i];
        return true;  // read once the row's languages are known
    }
    if (kind == Column::kMaxLength)
        return ReadNumberCell(reader, line, i, cell, "the length limit", 1, " (empty for none)", row.maxLength);
    if (kind == Column::kFormat) {
        if (cell.empty()) {
            row.format = FormatMark::kAuto;
        } else if (cell == "c") {
            row.format = FormatMark::kC;
        } else if (cell == "no") {
            row.format = FormatMark::kNone;
        } else {
            reader.Report(line.number, line.start, begin,
                          "the format mark " + Quoted(cell) + " is not \"c\", \"no\" or empty");
            return false;
        }
        return true;
    }
    // Only a comment column gets this far. It uses the same escapes as a text, but is kept as
    // UTF-8.
    std::u16string units;
    size_t badAt = 0;
    std::string why;
    if (!Unescape(cell, units, badAt, why)) {
        reader.Report(line.number, line.start, begin + badAt, why);
        return false;
    }
    row.comment = text::Utf16ToUtf8(units);
    return true;
}

// One row; false (with every problem reported) when it is not good.
bool ReadRow(Reader& reader, const Line& line, const std::vector<Column>& columns, const Seen& seen, Row& row) {
    row.line = line.number;
    // A bad id does not end the row, and neither does a bad cell below, so one run reports the
    // problems of the whole row.
    bool good = ReadId(reader, line, CellOf(reader.bytes, line, 0), seen, row);
    for (size_t i = 1; i < line.cells.size(); ++i) {
        if (columns[i] != Column::kLanguage) {
            if (!ReadMetaCell(reader, line, i, columns[i], seen, row)) good = false;
            continue;
        }
        std::u16string units;
        size_t badAt = 0;
        std::string why;
        if (!Unescape(CellOf(reader.bytes, line, i), units, badAt, why)) {
            reader.Report(line.number, line.start, line.cells[i].begin + badAt, why);
            good = false;
        } else if (units.size() > kMaxTextUnits) {
            reader.Report(
                line.number, line.start, line.cells[i].begin,
                "the text has " + std::to_string(units.size()) + " UTF-16 units; an MLG text holds at most 65535");
            good = false;
        }
        // Added even when the text was bad, so that the later texts keep their language index and
        // texts.size() is the true number of languages for ReadSourceCell.
        row.texts.push_back(std::move(units));
        row.cells.push_back(line.cells[i]);
    }
    row.lineEnd = line.end;
    if (row.sourceCell.end > row.sourceCell.begin) {
        size_t badAt = 0;
        std::string why;
        // The offsets index the whole table, so badAt, which counts from the start of the cell, is
        // added to its begin when a problem is reported.
        const std::string_view cell = reader.bytes.substr(row.sourceCell.begin, row.sourceCell.end - row.sourceCell.begin);
        if (!ReadSourceCell(cell, row.texts.size(), row.madeFor, badAt, why)) {
            reader.Report(line.number, line.start, row.sourceCell.begin + badAt, "the source cell: " + why);
            good = false;
        }
    }
    return good;
}

// The plural messages of a table read without errors: each named by the
// rows of its forms, its first form the row of that name, its forms on
// consecutive ids.
void ReadPlurals(Reader& reader, Table& table) {
    // Both maps hold pointers into table.rows, so rows must not be added or moved while this
    // function runs.
    std::map<std::string, std::vector<const Row*>> forms;
    std::map<std::string, const Row*> named;
    for (const Row& row : table.rows) {
        if (!row.plural.empty()) forms[row.plural].push_back(&row);
        if (!row.name.empty()) named.emplace(row.name, &row);
    }
    auto report = [&](const Row& row, const std::string& message) {
        reader.Report(row.line, 0, 0, message);
    };
    for (auto& [name, rows] : forms) {
        // The ids decide the order of the forms; the rows may stand in any order in the table.
        std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return a->id < b->id; });
        auto base = named.find(name);
        if (base == named.end()) {
            report(*rows[0], "the plural message " + name + " has no row named " + name +
                                 " (the row of its first form, whose id the lookups take)");
            continue;
        }
        // Also catches a row of that name which is not among the forms at all, for instance
        // because its own plural cell is empty.
        if (base->second != rows[0]) {
            report(*base->second, "the row named " + name + " (id " + std::to_string(base->second->id) +
                                      ") must be the first form of the plural message " + name + ", whose forms start at id " +
                                      std::to_string(rows[0]->id));
            continue;
        }
        bool consecutive = true;
        // Stops at the first gap, as every later form would be off as well. With ids 10, 11 and
        // 13, form 2 is reported as id 13, not 12.
        for (size_t f = 1; f < rows.size() && consecutive; ++f) {
            if (rows[f]->id != rows[0]->id + f) {
                report(*rows[f], "the forms of the plural message " + name +
                                     " must stand on consecutive ids: form " + std::to_string(f) + " is id " +
                                     std::to_string(rows[f]->id) + ", not " + std::to_string(rows[0]->id + f));
                consecutive = false;
            }
        }
        if (consecutive) table.plurals.push_back({name, rows[0]->id, rows.size(), rows[0]->line});
    }
    // The map gave the messages in the order of their names, but PluralOf searches by base and
    // needs them sorted by it.
    std::sort(table.plurals.begin(), table.plurals.end(),
              [](const Plural& a, const Plural& b) { return a.base < b.base; });
}

}  // namespace

// Decodes a cell into UTF-16 until the first problem. badAt is then the offset within the cell, of
// the backslash for a bad escape, and out holds only the part before it, so it is of use only
// after true.
bool Unescape(std::string_view cell, std::u16string& out, size_t& badAt, std::string& why) {
    out.clear();
    size_t at = 0;
    while (at < cell.size()) {
        if (cell[at] != '\\') {
            char32_t c;
            if (!text::DecodeUtf8(cell, at, c)) {
                badAt = at;
                why = "invalid UTF-8";
                return false;
            }
            text::AppendUtf16(out, c);
            continue;
        }
        if (at + 1 >= cell.size()) {
            badAt = at;
            why = "a backslash ends the cell (write \\\\ for a backslash)";
            return false;
        }
        const char next = cell[at + 1];
        switch (next) {
            case 't':
            case 'n':
            case 'r':
            case '\\':
                out.push_back(next == 't' ? u'\t' : next == 'n' ? u'\n' : next == 'r' ? u'\r' : u'\\');
                at += 2;
                continue;
            case 'u': {
                unsigned value = 0;
                for (size_t k = 0; k < 4; ++k) {
                    const int digit = at + 2 + k < cell.size() ? HexDigitValue(cell[at + 2 + k]) : -1;
                    if (digit < 0) {
                        badAt = at;
                        why = "\\u must be followed by four hexadecimal digits";
                        return false;
                    }
                    value = value * 16 + static_cast<unsigned>(digit);
                }
                // Stored as one unit without looking at surrogates. A character beyond U+FFFF
                // written this way takes two escapes, and a lone surrogate can be kept in a text.
                out.push_back(static_cast<char16_t>(value));
                at += 6;
                continue;
            }
            default: {
                badAt = at;
                std::string shown(1, next);
                // Control bytes and bytes from 0x7F up are shown as "?"; a single byte of a
                // multi-byte character would make the message invalid UTF-8.
                if (static_cast<unsigned char>(next) < 0x20 || static_cast<unsigned char>(next) >= 0x7F) shown = "?";
                why = "\\" + shown + " is not an escape (the escapes are \\t, \\n, \\r, \\\\ and \\uXXXX)";
                return false;
            }
        }
    }
    return true;
}

// The reverse of Unescape. Tabs and line breaks must be escaped because they separate cells and
// rows, and the backslash because it starts an escape.
std::string Escape(std::u16string_view units) {
    std::string out;
    for (size_t at = 0; at < units.size();) {
        size_t length;
        const char32_t c = text::CharacterAt(units, at, length);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (!text::IsVisible(c)) {
            for (size_t k = 0; k < length; ++k) {
                // Six characters and the terminator fit, because a 16-bit unit has at most four
                // hexadecimal digits.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(units[at + k]));
                out += escape;
            }
        } else {
            text::AppendUtf8(out, c);
        }
        at += length;
    }
    return out;
}

bool Read(std::string_view bytes, Table& out, std::vector<Diagnostic>& errors) {
    out = Table();
    errors.clear();
    Reader reader{bytes, errors};
    Seen seen;
    std::vector<Column> columns;
    size_t at = 0;
    // Skips the byte order mark but keeps it in bytes, so that offsets still count from the start
    // of the file.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    bool haveHeader = false;
    unsigned number = 0;

    while (at < bytes.size() && !reader.full) {
        // The number goes up for each line taken, blank and "#" lines included, so the reported
        // numbers match the file.
        Line line = NextLine(bytes, at, ++number);
        if (line.end == line.start || bytes[line.start] == '#') continue;
        const size_t carriage = bytes.substr(line.start, line.end - line.start).find('\r');
        if (carriage != std::string_view::npos) {
            reader.Report(line.number, line.start, line.start + carriage,
                          "a carriage return inside a line (write \\r in a text)");
            continue;
        }
        SplitCells(bytes, line);
        if (!haveHeader) {
            haveHeader = true;
            // Without a good header the kinds of the columns are unknown and no row could be read,
            // so this is the one problem that ends the reading at once.
            if (!ReadHeader(reader, line, out, columns)) return false;
            out.headerEnd = line.end;
            continue;
        }
        // The counts must be equal, because ReadRow uses the position of a cell as the index into
        // columns.
        if (line.cells.size() != columns.size()) {
            reader.Report(line.number, line.start, line.start,
                          "the row has " + words::Count(line.cells.size(), "cell") + ", the header has " +
                              std::to_string(columns.size()));
            continue;
        }
        Row row;
        // A refused row leaves no trace in out or seen, only its errors.
        if (!ReadRow(reader, line, columns, seen, row)) continue;
        seen.ids.emplace(row.id, line.number);
        if (!row.name.empty()) seen.names.emplace(row.name, line.number);
        out.rows.push_back(std::move(row));
    }
    if (!haveHeader && !reader.full)
        reader.Report(number ? number : 1, at, at, "the table is empty: the first line must be the header");
    // Maps each id to an index rather than a pointer, so the entries do not depend on where the
    // rows lie in memory. Code that adds, removes or reorders rows must bring byId up to date,
    // since RowOf relies on it.
    for (size_t i = 0; i < out.rows.size(); ++i) out.byId.emplace(out.rows[i].id, i);
    // Skipped after any error: a row that was left out would look like a gap in its message or
    // like an absent first form.
    if (errors.empty()) ReadPlurals(reader, out);
    return errors.empty();
}

const Plural* Table::PluralOf(uint16_t id, size_t* form) const {
    // Finds the first message whose base is above id; the one before it is the only candidate.
    // With bases 10 (three forms) and 20, id 12 is form 2 of the first, and id 13 belongs to none.
    auto after = std::upper_bound(plurals.begin(), plurals.end(), id,
                                  [](uint16_t i, const Plural& p) { return i < p.base; });
    if (after == plurals.begin()) return nullptr;
    const Plural& p = *(after - 1);
    // The difference of two 16-bit values is an int and not negative here, since the candidate's
    // base is at most id; the cast keeps the comparison between signed numbers.
    if (id - p.base >= static_cast<int>(p.forms)) return nullptr;
    // form is written only on success, and a caller that needs only the message may pass null.
    if (form) *form = id - p.base;
    return &p;
}

// Gives false both for a label without an ID and for one whose brackets hold a number out of
// range; id is then left as it was.
bool LabelLanguageId(std::string_view label, uint32_t& id) {
    int32_t value = -1;
    size_t at = 0;
    if (!LabelId(label, value, at) || value < 0) return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// The test for empty must come first, as NameProblem reads the first character.
bool IsIdentifier(std::string_view name) { return !name.empty() && NameProblem(name).empty(); }

// Puts the columns out in one fixed order, whatever order they were read in, and does not bring
// back blank or "#" lines. The order must be the same in the header and in the rows below.
std::string Write(const Table& table) {
    // ReadHeader takes labels as they stand, without escapes, so a tab or line break in one cannot
    // be escaped and is replaced with a space.
    auto label = [](const std::string& text) {
        std::string clean = text;
        for (char& c : clean)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return clean;
    };
    std::string out = "id";
    if (table.hasExtra) out += "\textra";
    if (table.hasName) out += "\tname";
    if (table.hasComment) out += "\tcomment";
    if (table.hasFormat) out += "\tformat";
    if (table.hasPlural) out += "\tplural";
    if (table.hasMaxLength) out += "\tmaxlen";
    if (table.hasSource) out += "\tsource";
    for (const std::string& l : table.labels) out += "\t" + label(l);
    out += "\n";
    for (const Row& row : table.rows) {
        out += std::to_string(row.id);
        if (table.hasExtra) out += "\t" + std::to_string(row.extra);
        if (table.hasName) out += "\t" + row.name;
        if (table.hasComment) {
            std::u16string units;
            text::Utf8ToUtf16(row.comment, units);
            out += "\t" + Escape(units);
        }
        if (table.hasFormat)
            out += row.format == FormatMark::kC ? "\tc" : row.format == FormatMark::kNone ? "\tno" : "\t";
        if (table.hasPlural) out += "\t" + row.plural;
        // No limit is written as an empty cell, because ReadNumberCell refuses 0 in this column.
        if (table.hasMaxLength) out += "\t" + (row.maxLength ? std::to_string(row.maxLength) : std::string());
        if (table.hasSource) out += "\t" + SourceCell(row.madeFor);
        // Runs over the labels, not the row's texts, so that a row with fewer texts still gets as
        // many cells as the header.
        for (size_t k = 0; k < table.labels.size(); ++k) {
            out += "\t";
            if (k < row.texts.size()) out += Escape(row.texts[k]);
        }
        out += "\n";
    }
    return out;
}

// The pointer leads into rows and holds only until that vector changes.
const Row* Table::RowOf(uint16_t id) const {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : &rows[it->second];
}

namespace {

// Language 0 is the base and cannot be stale; neither can an empty text or one without a record.
// Otherwise the recorded text must equal the present base exactly: a translation made for "Open
// file" is stale once the base reads "Open".
bool RowIsStale(const Row& row, size_t k) {
    if (k == 0 || k >= row.texts.size() || row.texts[k].empty()) return false;
    auto made = row.madeFor.find(k);
    return made != row.madeFor.end() && made->second != row.texts[0];
}

}  // namespace

bool Table::IsStale(uint16_t id, size_t k) const {
    const Row* row = RowOf(id);
    if (!row) return false;
    const Plural* p = PluralOf(id);
    // A row outside any plural message stands for itself. For a form, the whole message is judged,
    // so every form gives the same answer.
    if (!p) return RowIsStale(*row, k);
    for (size_t f = 0; f < p->forms; ++f) {
        const Row* form = RowOf(static_cast<uint16_t>(p->base + f));
        // A form left empty was not translated; the message counts as stale
        // when any translated form is.
        if (form && RowIsStale(*form, k)) return true;
    }
    return false;
}

std::vector<size_t> DropStale(Table& table) {
    std::vector<size_t> dropped(table.labels.size(), 0);
    // Collected first and cleared afterwards, because the forms of a message are judged together.
    // If only form 0 is stale and it were cleared at once, the test for form 1 would find nothing
    // stale and leave its text standing.
    std::vector<std::pair<size_t, size_t>> stale;  // row, language
    for (size_t i = 0; i < table.rows.size(); ++i)
        for (size_t k = 1; k < table.rows[i].texts.size(); ++k)
            if (!table.rows[i].texts[k].empty() && table.IsStale(table.rows[i].id, k)) stale.emplace_back(i, k);
    for (auto [i, k] : stale) {
        // The record in madeFor stays; RowIsStale passes over a language whose text is empty.
        table.rows[i].texts[k].clear();
        // dropped has one entry for each label, so no row may have more texts than there are
        // labels, which holds for rows from ReadRow. Entry 0 stays 0, as the base is not dropped.
        ++dropped[k];
    }
    return dropped;
}

// Languages made from the same text share one record. For 1 and 2 made from "Open" and 3 from
// "Close" the cell is "1,2:Open|3:Close". The map runs in order of the index, so the same records
// give the same cell each time.
std::string SourceCell(const std::map<size_t, std::u16string>& madeFor) {
    std::vector<std::pair<std::u16string, std::vector<size_t>>> groups;  // by their first language
    for (const auto& made : madeFor) {
        const size_t k = made.first;
        const std::u16string& text = made.second;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == text; });
        if (group == groups.end()) groups.push_back({text, {k}});
        else group->second.push_back(k);
    }
    std::string out;
    for (const auto& [text, languages] : groups) {
        if (!out.empty()) out += "|";
        for (size_t i = 0; i < languages.size(); ++i) out += (i ? "," : "") + std::to_string(languages[i]);
        out += ":";
        const std::string escaped = Escape(text);
        // A bar inside a text must not appear as itself, because ReadSourceCell splits at bars
        // before it undoes the escapes.
        for (char c : escaped) out += c == '|' ? std::string("\\u007C") : std::string(1, c);
    }
    return out;
}

bool ReadSourceCell(std::string_view cell, size_t languages, std::map<size_t, std::u16string>& madeFor,
                    size_t& badAt, std::string& why) {
    madeFor.clear();
    size_t at = 0;
    // The test includes the end of the cell, so a bar at the end yields an empty last record,
    // which is refused for its lack of a colon. An empty cell would be refused in the same way;
    // ReadRow does not pass one.
    while (at <= cell.size()) {
        size_t end = cell.find('|', at);
        if (end == std::string_view::npos) end = cell.size();
        const std::string_view record = cell.substr(at, end - at);
        // The first colon ends the list of indexes; further colons belong to the text.
        const size_t colon = record.find(':');
        if (colon == std::string_view::npos) {
            badAt = at;
            why = "a record must be language indexes, a colon and a text (\"1,2:Open\")";
            return false;
        }
        std::u16string text;
        size_t textBad = 0;
        if (!Unescape(record.substr(colon + 1), text, textBad, why)) {
            // Unescape counts from the start of the text, so the record's start and the part up to
            // the colon are added to get an offset within the cell.
            badAt = at + colon + 1 + textBad;
            return false;
        }
        // For "1,2:Open" the colon is at 3: the rounds start at 0 and 2, and the next start, 4,
        // ends the loop. The test includes the colon, so that an empty list still makes one round
        // and is refused.
        for (size_t from = 0; from <= colon;) {
            size_t comma = record.substr(0, colon).find(',', from);
            if (comma == std::string_view::npos) comma = colon;
            uint32_t k = 0;
            // languages counts the base too, so with three languages only 1 and 2 are accepted; 0
            // is the base itself.
            if (!text::ParseUnsigned(record.substr(from, comma - from), 65535, k) || k == 0 || k >= languages) {
                badAt = at + from;
                why = "\"" + std::string(record.substr(from, comma - from)) +
                      "\" is no language index of a translation (1 to " + std::to_string(languages - 1) + ")";
                return false;
            }
            // emplace does not replace an entry, so a language named twice is found whether it
            // stands in one record or in two.
            if (!madeFor.emplace(k, text).second) {
                badAt = at + from;
                why = "language " + std::to_string(k) + " has two records";
                return false;
            }
            from = comma + 1;
        }
        at = end + 1;
    }
    return true;
}

}  // namespace table
