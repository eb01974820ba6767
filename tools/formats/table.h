// The text table that zltlang compiles into an MLG file and dumps from one.
//
// UTF-8, one row a line (LF or CR LF), cells separated by tabs. The first
// line is the header: "id" first, then one label per language index in
// order; the labels "extra", "name", "comment", "format", "maxlen",
// "plural" and "source" name columns that are not languages. Each further line holds an
// id (0 to 65535, decimal or 0x hexadecimal) and a cell for each column: the
// extra value (empty for 0), a C identifier for the id (unique; empty for
// none), a note for translators, the format mark (empty: decided from the
// base text, "c": a printf format, "no": not one), the longest text allowed
// in UTF-16 units (empty for no limit), the plural message a row is a form
// of (the name of its first form's row; see Plural below), and the text in
// each language, and the base texts the translations were made for (see
// Source below). A label may end with the language's Windows language ID in
// brackets ("Deutsch [0x0407]"). In texts and notes \t, \n, \r,
// \\ and \uXXXX (one UTF-16 unit, so unpaired surrogates can be written) are
// escapes; every other character stands for itself. Empty lines and lines
// that begin with "#" are skipped; a byte-order mark at the start is ignored.
// There is no quoting: a double quote is a character.
//
// Read takes any bytes and never throws on their account: whatever is wrong
// comes back as diagnostics with line and column.
#ifndef ZLTLANG_TOOLS_TABLE_H
#define ZLTLANG_TOOLS_TABLE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"
#include "printf_format.h"
#include "support/mlg_format.h"

namespace table {

using Diagnostic = diag::Diagnostic;

// Byte range of a cell in the text that was read.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

using FormatMark = printf_format::Mark;

struct Row {
    uint16_t id = 0;
    uint16_t extra = 0;
    std::string name;     // C identifier, or empty
    std::string comment;  // UTF-8, escapes resolved
    FormatMark format = FormatMark::kAuto;
    std::string plural;                 // the name of the plural message it is a form of, or empty
    uint16_t maxLength = 0;             // the longest text in UTF-16 units; 0: no limit
    std::vector<std::u16string> texts;  // one per language column
    unsigned line = 0;
    std::vector<Span> cells;  // where each language cell stands in the source
    // The base text (language 0's) that the translation of each language was
    // made for, where the source column records one.
    std::map<size_t, std::u16string> madeFor;
    Span sourceCell;     // where the source cell stands, when there is one
    size_t lineEnd = 0;  // the end of the row's line, before its line break
};

// The source column: per row, the base text each language's translation was
// made for, written by import-po. A cell is a list of records separated by
// "|", each the language indexes it holds for, separated by commas, a colon
// and the text, escaped as texts are and "|" written \u007C:
// "1,3:Line %u, Col %u|2:Line %u, Column %u". A language without a record,
// and every language of a table without the column, has translations made
// for its current base text: hand-edited tables keep working. A translation
// whose record names another text than the row's base text is stale.
std::string SourceCell(const std::map<size_t, std::u16string>& madeFor);
// False with badAt and why set when cell is not such a list.
bool ReadSourceCell(std::string_view cell, size_t languages, std::map<size_t, std::u16string>& madeFor,
                    size_t& badAt, std::string& why);

// A plural message: the rows whose plural cell names it are its forms, form
// f on id base + f, the first of them the row of that name. The MLG file
// holds each form as an ordinary text; a lookup by count adds the form that
// the language's rule gives to the base id.
struct Plural {
    std::string name;
    uint16_t base = 0;
    size_t forms = 0;  // rows, so ids base to base + forms - 1
    unsigned line = 0; // of the base row
};

struct Table {
    bool hasExtra = false;
    bool hasName = false;
    bool hasComment = false;
    bool hasFormat = false;
    bool hasPlural = false;
    bool hasMaxLength = false;
    bool hasSource = false;
    size_t headerEnd = 0;  // the end of the header line, before its line break
    std::vector<std::string> labels;  // one per language column
    // The Windows language ID a label ends with ("Deutsch [0x0407]"), one
    // per language column; -1 where the label names none.
    std::vector<int32_t> languageIds;
    std::vector<Row> rows;            // in the order read
    std::vector<Plural> plurals;      // by base id

    // The plural message that id is a form of, or null; form receives its form.
    const Plural* PluralOf(uint16_t id, size_t* form = nullptr) const;
    // The row of id, or null.
    const Row* RowOf(uint16_t id) const;
    // Whether the translation of id into language k (1 and up) is stale: not
    // empty and made for another base text than the row's, or, for a form of
    // a plural message, any form of the message so.
    bool IsStale(uint16_t id, size_t k) const;
    std::map<uint16_t, size_t> byId;  // index into rows
};

using diag::kMaxDiagnostics;
const size_t kMaxTextUnits = kMlgMaxTextUnits;
const size_t kMaxLanguages = kMlgMaxLanguages;

// False when anything is wrong; errors then lists it (at most
// kMaxDiagnostics entries) and out holds the rows that were good.
bool Read(std::string_view bytes, Table& out, std::vector<Diagnostic>& errors);

// One cell's text: escapes resolved, UTF-8 turned into UTF-16. On failure
// sets badAt to the offending byte offset within cell and why.
bool Unescape(std::string_view cell, std::u16string& out, size_t& badAt, std::string& why);

// A cell that Unescape turns back into text. Backslash, tab, LF and CR become
// \\, \t, \n, \r; unpaired surrogates and characters that are not visible on
// their own become \uXXXX; everything else is written as UTF-8.
std::string Escape(std::u16string_view text);

// A label without the language ID it ends with: "Deutsch" for
// "Deutsch [0x0407]".
std::string LabelName(const std::string& label);

// A name the name column takes: a C identifier that is no C or C++ keyword.
bool IsIdentifier(std::string_view name);

// The Windows language ID that a language label ends with in brackets
// ("Deutsch [0x0407]"); false when it names none.
bool LabelLanguageId(std::string_view label, uint32_t& id);

// The table in the format Read takes, rows in their order: id, then the
// extra, name, comment, format, plural, maxlen and source columns it has,
// then the languages.
std::string Write(const Table& table);

// Empties every stale translation (see IsStale); the number emptied per
// language.
std::vector<size_t> DropStale(Table& table);

}  // namespace table

#endif
