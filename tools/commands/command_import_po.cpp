// zltlang import-po: the translations of a PO file into one column of a table.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "catalogue.h"
#include "commands.h"
#include "diagnostic.h"
#include "files.h"
#include "inputs.h"
#include "locale_names.h"
#include "plural_rules.h"
#include "po.h"
#include "po_export.h"
#include "settings_check.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;

std::string At(const std::string& file, unsigned line) { return file + ":" + std::to_string(line) + ":1: "; }

const po::Message* HeaderOf(const po::Catalog& catalog) {
    for (const po::Message& m : catalog.messages)
        if (m.IsHeader() && !m.strings.empty()) return &m;
    return nullptr;
}

// The base language the header names (0 when it names none); false when the
// header says the file holds another language index than k.
bool ReadHeader(const po::Message* header, size_t k, const std::string& path, size_t& base) {
    base = 0;
    if (!header) return true;
    const std::string language = po::HeaderField(header->strings[0], "X-ZLTlang-Language");
    if (!language.empty() && language != std::to_string(k)) {
        Say(At(path, header->line) + "the file holds the texts of language " + language + ", not of language " +
            std::to_string(k) + "; nothing was imported");
        return false;
    }
    uint32_t b = 0;
    if (text::ParseUnsigned(po::HeaderField(header->strings[0], "X-ZLTlang-Base"), 65535, b)) base = b;
    return true;
}

// The Windows language ID of column k: its label's, else its settings
// section's; -1 when neither names one.
int32_t ColumnLanguageId(const table::Table& t, size_t k, const std::string* ini) {
    if (k < t.languageIds.size() && t.languageIds[k] >= 0) return t.languageIds[k];
    if (ini)
        for (const settings::Language& l : settings::Check(*ini).languages)
            if (l.index == k && l.complete) return static_cast<int32_t>(l.id & 0xFFFF);
    return -1;
}

// The header's Language (or, as Qt's tools write it, X-Language) against the
// language ID of column k, compared by Windows language ID: false, after
// saying so, when the file is of another language.
bool SameLanguage(const po::Message* header, const table::Table& t, size_t k, const std::string* ini,
                  const std::string& path) {
    if (!header) return true;
    std::string code = po::HeaderField(header->strings[0], "Language");
    if (code.empty()) code = po::HeaderField(header->strings[0], "X-Language");
    if (code.empty()) return true;
    const int32_t column = ColumnLanguageId(t, k, ini);
    const std::vector<uint16_t> ids = locale_names::IdsOf(code);
    if (column < 0) {
        Say(At(path, header->line) + "warning: the file is of the language \"" + code + "\", but language " +
            std::to_string(k) + " has no language ID (in its label or with --ini) to compare it with");
        return true;
    }
    if (ids.empty()) {
        Say(At(path, header->line) + "warning: the language \"" + code +
            "\" of the file is none that Windows names; it is not compared with language " + std::to_string(k));
        return true;
    }
    const uint16_t want = static_cast<uint16_t>(column);
    for (uint16_t id : ids) {
        if (id == want) return true;
        // A neutral ID (a language alone) takes every country of its language.
        if (want <= 0x3FF && (id & 0x3FF) == want) return true;
    }
    const char* name = locale_names::NameOf(want);
    Say(At(path, header->line) + "the file is of the language \"" + code + "\" (" + words::Hex4(ids[0]) +
        (ids.size() > 1 ? " and others" : "") + "), but language " + std::to_string(k) + " (" +
        (k < t.labels.size() ? t.labels[k] : std::string()) + ") is " + words::Hex4(want) +
        (name ? std::string(" (") + name + ")" : std::string()) +
        "; nothing was imported (--any-language imports it all the same)");
    return false;
}

// The file's Plural-Forms must give every count the form that the language's
// rule gives it.
bool SamePluralRule(const po::Message* header, const plural_rules::LanguageRule& rule, size_t k,
                    const std::string& path) {
    if (!header) return true;
    const std::string forms = po::HeaderField(header->strings[0], "Plural-Forms");
    if (forms.empty()) return true;
    PluralRule theirs;
    if (!PluralParse(forms.data(), forms.size(), &theirs)) {
        Say(At(path, header->line) + "the Plural-Forms \"" + forms + "\" does not parse; nothing was imported");
        return false;
    }
    const std::string ours = "language " + std::to_string(k) + " has " + words::Count(rule.rule.forms, "form") +
                             " by " + rule.source + " (\"" + rule.text + "\")";
    if (theirs.forms != rule.rule.forms) {
        Say(At(path, header->line) + "the file's Plural-Forms \"" + forms + "\" gives " +
            words::Count(theirs.forms, "form") + ", but " + ours + "; nothing was imported");
        return false;
    }
    uint64_t n = 0;
    if (!plural_rules::SameForms(theirs, rule.rule, &n)) {
        Say(At(path, header->line) + "the file's Plural-Forms \"" + forms + "\" gives the count " +
            std::to_string(n) + " form " + std::to_string(PluralForm(&theirs, n)) + ", but " + ours +
            " gives it form " + std::to_string(PluralForm(&rule.rule, n)) + "; nothing was imported");
        return false;
    }
    return true;
}

struct Replacement {
    table::Span span;
    std::string cell;
};

struct Import {
    std::vector<Replacement> replacements;
    std::map<uint16_t, std::u16string> records;  // row id -> the base text its translation was made for
    size_t problems = 0;
    size_t changedEntries = 0;
    size_t same = 0;
    size_t untranslated = 0;
    size_t fuzzySkipped = 0;
    size_t unknown = 0;
};

struct ImportContext {
    const std::string& poPath;
    const std::string& tablePath;
    std::string_view tableBytes;
    size_t language;
    size_t base;
    bool takeFuzzy;
    bool takeStale;
    std::map<uint16_t, const table::Row*> rows;
    std::map<uint16_t, unsigned> seen;  // id -> line
    const table::Table* table = nullptr;
    size_t forms = 2;  // of the language's plural rule
};

// The string id of an entry: its msgctxt (the id, or "NAME:ID" / "id:ID" as
// the references read, which translate-toolkit's converters turn into a
// msgctxt where two entries share a text), or without one (the XLIFF and
// CSV converters may drop it) its "#:" reference; false (a problem said)
// when it has none or cannot be a text of the table.
bool EntryId(ImportContext& c, const po::Message& m, uint16_t& id) {
    const bool fromContext = m.hasContext && po_export::IdFromContext(m.context, id);
    if (!fromContext && (m.hasContext || !po_export::IdFromReferences(m, id))) {
        Say(At(c.poPath, m.line) + (m.hasContext ? "the msgctxt \"" + m.context + "\" is not a string id"
                                                 : std::string("an entry without msgctxt or a reference naming its "
                                                               "string id")));
        return false;
    }
    auto [earlier, added] = c.seen.emplace(id, m.line);
    if (!added) {
        Say(At(c.poPath, m.line) + "id " + std::to_string(id) + " is given a second time (first on line " +
            std::to_string(earlier->second) + ")");
        return false;
    }
    return true;
}

// A cell for units that writes as \uXXXX every unit that its row (the cell
// it replaces among them) writes so: a no-break space kept visible as
// \u00A0 stays so.
std::string EscapeLike(const std::u16string& units, std::string_view old) {
    std::set<char16_t> escaped;
    for (size_t at = old.find("\\u"); at != std::string_view::npos; at = old.find("\\u", at + 2)) {
        if (at > 0 && old[at - 1] == '\\') continue;
        std::u16string one;
        size_t bad = 0;
        std::string why;
        if (at + 6 <= old.size() && table::Unescape(old.substr(at, 6), one, bad, why)) escaped.insert(one[0]);
    }
    if (escaped.empty()) return table::Escape(units);
    std::string out;
    std::u16string run;
    for (char16_t u : units) {
        if (!escaped.count(u)) {
            run.push_back(u);
            continue;
        }
        out += table::Escape(run);
        run.clear();
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(u));
        out += hex;
    }
    return out + table::Escape(run);
}

// Whether the entry's msgid is language base's current text of row r; a
// problem when it is not, unless --stale takes such translations.
bool CurrentSource(ImportContext& c, const po::Message& m, const table::Row& r, uint16_t id, Import& result) {
    if (c.base >= r.texts.size()) return true;
    const std::string now = text::Utf16ToUtf8(catalogue::Visible(r.texts[c.base]));
    if (now == m.id) return true;
    if (c.takeStale) {
        Say(At(c.poPath, m.line) + "warning: the translation of id " + std::to_string(id) +
            " was made for another base text; taken as stale (check reports it)");
        return false;
    }
    Say(At(c.poPath, m.line) + "id " + std::to_string(id) + ": the entry translates \"" + m.id +
        "\", but the base text (language " + std::to_string(c.base) + ") is now \"" + now +
        "\" (--stale takes such translations, recorded as made for the older text)");
    ++result.problems;
    return false;
}

// The longest translation the entry allows: its flag max-length:N, or the
// note export-po writes beside it, which gettext's tools keep; 0 for none.
size_t LimitOf(const po::Message& m) {
    uint32_t n = 0;
    for (const std::string& f : m.flags)
        if (f.rfind("max-length:", 0) == 0 && text::ParseUnsigned(f.substr(11), 65535, n)) return n;
    for (const std::string& e : m.extracted)
        if (po_export::LimitFromNote(e, n)) return n;
    return 0;
}

void TakeCell(ImportContext& c, const table::Row& r, const std::u16string& units, const std::u16string& madeFor,
              bool& changed, Import& result) {
    if (r.texts[c.language] != units) {
        const table::Span span = r.cells[c.language];
        const size_t newline = span.begin == 0 ? std::string_view::npos : c.tableBytes.rfind('\n', span.begin - 1);
        const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        result.replacements.push_back(
            {span, EscapeLike(units, c.tableBytes.substr(lineStart, r.lineEnd - lineStart))});
        changed = true;
    }
    result.records[r.id] = madeFor;
}

bool Fits(ImportContext& c, const po::Message& m, uint16_t id, const std::u16string& units, size_t form,
          Import& result) {
    const std::string what = form == size_t(-1) ? "the translation of id " + std::to_string(id)
                                                : "form " + std::to_string(form) + " of id " + std::to_string(id);
    if (units.size() > table::kMaxTextUnits) {
        Say(At(c.poPath, m.line) + what + " is longer than 65535 UTF-16 units");
        ++result.problems;
        return false;
    }
    const size_t limit = LimitOf(m);
    if (limit && units.size() > limit)
        Say(At(c.poPath, m.line) + "warning: " + what + " has " + std::to_string(units.size()) +
            " UTF-16 units, more than its limit of " + std::to_string(limit));
    return true;
}

// A plural entry: msgstr[f] into the cell of form f, one per form of the
// language's rule, onto a plural message of the table with that base id.
void ImportPlural(ImportContext& c, const po::Message& m, uint16_t id, Import& result) {
    const table::Plural* p = c.table->PluralOf(id);
    if (!p || p->base != id) {
        Say(At(c.poPath, m.line) + "id " + std::to_string(id) + " has plural forms, but in " + c.tablePath +
            " it is no plural message's first form");
        ++result.problems;
        return;
    }
    if (m.strings.size() != c.forms || c.forms > p->forms) {
        Say(At(c.poPath, m.line) + "the plural message " + p->name + " (id " + std::to_string(id) + ") has " +
            words::Count(m.strings.size(), "form") + " here, language " + std::to_string(c.language) +
            "'s rule " + std::to_string(c.forms) + " and the table " + std::to_string(p->forms));
        ++result.problems;
        return;
    }
    if (m.HasFlag("fuzzy") && !c.takeFuzzy) {
        ++result.fuzzySkipped;
        return;
    }
    bool any = false;
    for (const std::string& s : m.strings) any = any || !s.empty();
    if (!any) {
        ++result.untranslated;
        return;
    }
    const table::Row& baseRow = *c.rows.at(id);
    const size_t problems = result.problems;
    bool current = CurrentSource(c, m, baseRow, id, result);
    if (result.problems != problems) return;
    // msgid_plural is the base language's form 1, or form 0 where it has no other.
    const std::u16string pluralSource = plural_rules::PluralSource(*c.table, *p, c.base);
    if (current && text::Utf16ToUtf8(catalogue::Visible(pluralSource)) != m.idPlural) {
        po::Message plural = m;
        plural.id = m.idPlural;
        table::Row source = baseRow;
        source.texts[c.base] = pluralSource;
        current = CurrentSource(c, plural, source, static_cast<uint16_t>(id + 1), result);
        if (result.problems != problems) return;
    }
    bool changed = false;
    for (size_t f = 0; f < m.strings.size(); ++f) {
        if (m.strings[f].empty()) continue;
        std::u16string units;
        text::Utf8ToUtf16(m.strings[f], units);
        if (!Fits(c, m, id, units, f, result)) return;
        const table::Row& r = *c.rows.at(static_cast<uint16_t>(id + f));
        // Made for the base text of its row; a stale one for the entry's
        // msgid (form 0) or msgid_plural (the others).
        std::u16string madeFor = r.texts.empty() ? std::u16string() : r.texts[0];
        if (!current) text::Utf8ToUtf16(f == 0 ? m.id : m.idPlural, madeFor);
        TakeCell(c, r, units, madeFor, changed, result);
    }
    ++(changed ? result.changedEntries : result.same);
}

// One entry of the PO file against the table.
void ImportEntry(ImportContext& c, const po::Message& m, Import& result) {
    uint16_t id = 0;
    if (!EntryId(c, m, id)) {
        ++result.problems;
        return;
    }
    if (m.hasPlural && c.rows.count(id)) {
        ImportPlural(c, m, id, result);
        return;
    }
    auto row = c.rows.find(id);
    if (const table::Plural* p = c.table->PluralOf(id); p && !m.hasPlural && m.strings.size() == 1) {
        Say(At(c.poPath, m.line) + "id " + std::to_string(id) + " is " +
            (p->base == id ? "" : "a form of ") + "the plural message " + p->name + " in " + c.tablePath +
            ", but the entry has no plural forms (po2csv and csv2po, for one, split them and drop the rest)");
        ++result.problems;
        return;
    }
    if (row == c.rows.end()) {
        ++result.unknown;
        Say(At(c.poPath, m.line) + "warning: id " + std::to_string(id) + " is not in " + c.tablePath +
            "; it is left out");
        return;
    }
    if (m.HasFlag("fuzzy") && !c.takeFuzzy) {
        ++result.fuzzySkipped;
        return;
    }
    const std::string& translation = m.strings.empty() ? std::string() : m.strings[0];
    if (translation.empty()) {
        ++result.untranslated;
        return;
    }
    std::u16string units;
    text::Utf8ToUtf16(translation, units);  // the reader has checked it
    if (!Fits(c, m, id, units, size_t(-1), result)) return;
    const table::Row& r = *row->second;
    const size_t problems = result.problems;
    const bool current = CurrentSource(c, m, r, id, result);
    if (result.problems != problems) return;
    std::u16string madeFor = r.texts[0];
    if (!current) text::Utf8ToUtf16(m.id, madeFor);
    bool changed = false;
    TakeCell(c, r, units, madeFor, changed, result);
    ++(changed ? result.changedEntries : result.same);
}

// The source cells of the rows whose records change. A table without the
// column gets it at the end of every line, but only when some cell changes.
void Record(const ImportContext& c, const table::Table& t, Import& result) {
    bool recordsChange = false;
    std::vector<Replacement> cells;
    std::vector<std::string> added(t.rows.size());
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const table::Row& r = t.rows[i];
        std::map<size_t, std::u16string> madeFor = r.madeFor;
        auto record = result.records.find(r.id);
        if (record != result.records.end() && c.language > 0) madeFor[c.language] = record->second;
        std::string cell = table::SourceCell(madeFor);
        if (madeFor != r.madeFor) recordsChange = true;
        if (t.hasSource) {
            if (madeFor != r.madeFor) cells.push_back({r.sourceCell, cell});
        } else {
            added[i] = std::move(cell);
        }
    }
    if (t.hasSource) {
        for (Replacement& r : cells) result.replacements.push_back(std::move(r));
        return;
    }
    if (!recordsChange || result.replacements.empty()) return;
    result.replacements.push_back({{t.headerEnd, t.headerEnd}, "\tsource"});
    for (size_t i = 0; i < t.rows.size(); ++i)
        result.replacements.push_back({{t.rows[i].lineEnd, t.rows[i].lineEnd}, "\t" + added[i]});
}

// The table's bytes with the replaced cells, everything else as it was.
// Of two at the same place (an empty last cell and the source column added
// behind it), the later is applied first, so that it ends up behind.
std::string Apply(std::string bytes, std::vector<Replacement> replacements) {
    std::reverse(replacements.begin(), replacements.end());
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement& x, const Replacement& y) { return x.span.begin > y.span.begin; });
    for (const Replacement& r : replacements) bytes.replace(r.span.begin, r.span.end - r.span.begin, r.cell);
    return bytes;
}

int RunImportPo(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "import-po takes one PO file");
    const std::string* lang = a.Value("--lang");
    const std::string* into = a.Value("--into");
    if (!lang) return UsageError(a.command, "import-po needs --lang K, the table column to fill");
    if (!into) return UsageError(a.command, "import-po needs --into TABLE.tsv");
    size_t k = 0;
    if (!ParseLanguageIndex(a.command, "--lang", *lang, k)) return kUsage;
    const std::string& poPath = a.positional[0];
    if (*into == "-") return UsageError(a.command, "--into names the table to rewrite in place; it cannot be -");
    if (!files::DistinctFromInputs(into, {&poPath, a.Value("--ini")})) return kProblem;

    po::Catalog catalog;
    size_t base = 0;
    if (!inputs::ReadPo(poPath, catalog)) return kProblem;
    const po::Message* header = HeaderOf(catalog);
    if (!ReadHeader(header, k, poPath, base)) return kProblem;
    std::string tableBytes;
    table::Table t;
    inputs::Encoding encoding = inputs::Encoding::kUtf8;
    if (!inputs::ReadTable(*into, tableBytes, t, &encoding)) return kProblem;
    if (k >= t.labels.size()) {
        Say(*into + ":1:1: the table has no column for language " + std::to_string(k) + " (it has 0 to " +
            std::to_string(t.labels.size() - 1) + ")");
        return kProblem;
    }
    if (base >= t.labels.size()) {
        Say(At(poPath, header ? header->line : 1) + "the file was made from language " + std::to_string(base) +
            ", which the table does not have; nothing was imported");
        return kProblem;
    }
    if (!a.Flag("--any-language") && !SameLanguage(header, t, k, a.Value("--ini"), poPath)) return kProblem;
    const plural_rules::LanguageRule rule = plural_rules::RuleOf(k, &t, a.Value("--ini"));
    if (!SamePluralRule(header, rule, k, poPath)) return kProblem;

    ImportContext context{poPath, *into, tableBytes, k, base, a.Flag("--fuzzy"), a.Flag("--stale"),
                          {}, {}, &t, rule.rule.forms};
    for (const table::Row& row : t.rows) context.rows.emplace(row.id, &row);
    Import result;
    for (const po::Message& m : catalog.messages)
        if (!m.IsHeader()) ImportEntry(context, m, result);
    if (result.problems) {
        Say(poPath + ": " + words::Count(result.problems, "problem") + "; nothing was imported");
        return kProblem;
    }
    const size_t cells = result.replacements.size();
    Record(context, t, result);
    if (!result.replacements.empty() &&
        !files::WriteFile(*into, inputs::Encode(Apply(tableBytes, result.replacements), encoding)))
        return kProblem;
    using words::Count;
    std::printf("%s: language %zu: %s changed (%s), %zu unchanged, %zu untranslated, %zu fuzzy left out, %s\n",
                into->c_str(), k, Count(result.changedEntries, "entry", "entries").c_str(), Count(cells, "text").c_str(),
                result.same, result.untranslated, result.fuzzySkipped, Count(result.unknown, "unknown id").c_str());
    return kOk;
}

}  // namespace

extern const Command kImportPo = {
    "import-po",
    "zltlang import-po FILE.po --lang K --into TABLE.tsv [--ini SETTINGS] [--fuzzy] [--stale] [--any-language]",
    "Puts the translations of a PO file into the column of language K of a table. Only the cells of\n"
    "that column change, and the source cells that record which base text each translation was made\n"
    "for (a table without that column gets it at the end of its lines); everything else in the table\n"
    "keeps its bytes. Untranslated and fuzzy entries leave their cells as they are. Ids the table does\n"
    "not have are reported and left out. The id of an entry is its msgctxt (the id, NAME:ID or id:ID),\n"
    "or without one its #: reference.\n"
    "\n"
    "Refused, with nothing written: an entry whose msgid is not the current base text of its id, a\n"
    "file whose Language header names another language than language K's ID, a Plural-Forms that gives\n"
    "any count another form than language K's rule, entries without an id, ids given twice.\n"
    "\n"
    "  --lang K         the table column (language index) to fill\n"
    "  --into TABLE.tsv the table, rewritten in place\n"
    "  --fuzzy          take fuzzy translations too\n"
    "  --stale          take translations made for another base text; they are recorded as made for\n"
    "                   it, so check reports them stale and compile ships the base text instead\n"
    "  --any-language   take a file whatever language its Language header names\n"
    "  --ini SETTINGS   the settings file: language K's plural rule (PLURAL, or by its ID) and its ID;\n"
    "                   without it the language ID in the table's label (\"Русский [0x0419]\") gives them\n",
    {"--lang", "--into", "--ini"},
    {"--fuzzy", "--stale", "--any-language"},
    RunImportPo};

}  // namespace commands
