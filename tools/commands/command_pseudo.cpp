// zltlang pseudo: a pseudo-language column, for seeing clipped and
// untranslated texts in an application before any translator starts.
#include <algorithm>
#include <map>

#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "printf_format.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;

const char kLabel[] = "Pseudo [0x0501]";
const int32_t kPseudoId = 0x0501;  // the Windows pseudo-locale qps-ploc

// Characters of code page 1252 beyond Latin-1's: its bytes 0x80 to 0x9F.
const char16_t kCp1252Extra[] = u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
                                u"\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178";

bool InCp1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    for (char16_t e : std::u16string_view(kCp1252Extra))
        if (c == e) return true;
    return false;
}

// An accented letter of code page 1252 for an ASCII letter; c itself when
// there is none.
char16_t Accented(char16_t c) {
    static const std::map<char16_t, char16_t> kAccents = {
        {u'a', u'\u00E5'}, {u'c', u'\u00E7'}, {u'd', u'\u00F0'}, {u'e', u'\u00E9'}, {u'i', u'\u00EE'},
        {u'n', u'\u00F1'}, {u'o', u'\u00F6'}, {u's', u'\u0161'}, {u'u', u'\u00FC'}, {u'y', u'\u00FD'},
        {u'z', u'\u017E'}, {u'A', u'\u00C5'}, {u'C', u'\u00C7'}, {u'D', u'\u00D0'}, {u'E', u'\u00C9'},
        {u'I', u'\u00CE'}, {u'N', u'\u00D1'}, {u'O', u'\u00D6'}, {u'S', u'\u0160'}, {u'U', u'\u00DC'},
        {u'Y', u'\u00DD'}, {u'Z', u'\u017D'}};
    auto it = kAccents.find(c);
    return it == kAccents.end() ? c : it->second;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The pseudo-translation of a text: accented letters, printf directives and
// the character after an & (an accelerator key) as they are, characters
// outside code page 1252 as "?", about 40 % longer with "~", and marked with
// "[" and "]" inside the leading and trailing white space; at most
// maxLength units (0: no limit), giving up the lengthening first and then
// the marks.
std::u16string PseudoText(const std::u16string& base, size_t maxLength) {
    if (base.empty()) return base;
    size_t first = 0;
    size_t last = base.size();
    while (first < last && IsSpace(base[first])) ++first;
    while (last > first && IsSpace(base[last - 1])) --last;
    std::u16string inner;
    const auto directives = printf_format::Directives(base);
    size_t next = 0;  // the next directive
    for (size_t i = first; i < last; ++i) {
        while (next < directives.size() && directives[next].second <= i) ++next;
        if (next < directives.size() && directives[next].first <= i) {
            inner.push_back(base[i]);
            continue;
        }
        const char16_t c = base[i];
        if (c == u'&' && i + 1 < last) {
            inner.push_back(c);
            inner.push_back(InCp1252(base[i + 1]) ? base[i + 1] : u'?');
            ++i;
            continue;
        }
        // A surrogate pair is one character outside code page 1252.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < last && base[i + 1] >= 0xDC00 && base[i + 1] <= 0xDFFF) ++i;
        inner.push_back(InCp1252(c) ? Accented(c) : u'?');
    }
    const size_t fixed = base.size() - (last - first) + inner.size();
    size_t padding = (inner.size() * 2 + 4) / 5;
    size_t marks = 2;
    if (maxLength) {
        if (fixed + marks > maxLength) marks = 0;
        padding = fixed + marks >= maxLength ? 0 : std::min(padding, maxLength - fixed - marks);
    }
    std::u16string out = base.substr(0, first);
    if (marks) out += u'[';
    out += inner + std::u16string(padding, u'~');
    if (marks) out += u']';
    return out + base.substr(last);
}

struct Insertion {
    size_t at;
    std::string text;
};

// Where the header line of a table ends (before its line break): the first
// line that is not empty and no comment.
size_t HeaderEnd(const std::string& bytes) {
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        size_t lineEnd = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
        if (lineEnd > start && bytes[start] != '#') return lineEnd;
        if (end == bytes.size()) return end;
        start = end + 1;
    }
}

size_t LineEnd(const std::string& bytes, size_t from) {
    size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    return end > from && bytes[end - 1] == '\r' ? end - 1 : end;
}

int RunPseudo(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "table", "OUT.tsv", out)) return kUsage;
    const std::string& path = a.positional[0];
    std::string bytes;
    table::Table t;
    inputs::Encoding encoding = inputs::Encoding::kUtf8;
    if (!inputs::ReadTableFor(out, path, bytes, t, &encoding)) return kProblem;
    // A pseudo-language column already there is written anew; else one is added.
    size_t column = t.labels.size();
    for (size_t k = 1; k < t.labels.size(); ++k)
        if (t.languageIds[k] == kPseudoId) column = k;
    std::vector<Insertion> edits;
    std::vector<table::Span> replaced;
    if (column == t.labels.size()) edits.push_back({HeaderEnd(bytes), std::string("\t") + kLabel});
    for (const table::Row& row : t.rows) {
        const std::string cell = table::Escape(PseudoText(row.texts[0], row.maxLength));
        if (column < t.labels.size()) {
            replaced.push_back(row.cells[column]);
            edits.push_back({row.cells[column].begin, cell});
        } else {
            edits.push_back({LineEnd(bytes, row.cells.front().begin), "\t" + cell});
        }
    }
    std::string result;
    size_t from = 0;
    for (size_t i = 0; i < edits.size(); ++i) {
        result.append(bytes, from, edits[i].at - from);
        result += edits[i].text;
        from = edits[i].at;
        if (column < t.labels.size()) from = replaced[i].end;
    }
    result.append(bytes, from, std::string::npos);
    if (!files::WriteOutput(out, inputs::Encode(result, encoding))) return kProblem;
    words::Say(path + ": language " + std::to_string(column) + " (" + kLabel + "): " +
               words::Count(t.rows.size(), "text") + " pseudo-translated");
    return kOk;
}

}  // namespace

extern const Command kPseudo = {
    "pseudo",
    "zltlang pseudo TABLE.tsv -o OUT.tsv",
    "Writes the table with a pseudo-language column \"Pseudo [0x0501]\" (the Windows pseudo-locale), or\n"
    "with that column written anew where the table has one. Each of its texts is the base text with\n"
    "accented letters, about 40 % longer and marked with [ and ], so that clipped texts, texts that\n"
    "are not translated and texts built from pieces show in the application. printf directives, line\n"
    "breaks and & accelerators stay as they are, every text stays within its maxlen, and every\n"
    "character is one of code page 1252 (others become ?). Every other byte of the table stays.\n"
    "\n"
    "  -o OUT.tsv   the table to write (- for standard output)\n",
    {"-o"},
    {},
    RunPseudo};

}  // namespace commands
