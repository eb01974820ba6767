// zltlang import-po: the translations of a PO file into one column of a table.
#include <algorithm>
#include <map>

#include "catalogue.h"
#include "commands.h"
#include "diagnostic.h"
#include "files.h"
#include "inputs.h"
#include "plural_rules.h"
#include "po.h"
#include "po_export.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;

std::string At(const std::string& file, unsigned line) { return file + ":" + std::to_string(line) + ":1: "; }

// The base language the header names (0 when it names none); false when the
// header says the file holds another language than k.
bool ReadHeader(const po::Catalog& catalog, size_t k, const std::string& path, size_t& base) {
    base = 0;
    for (const po::Message& m : catalog.messages) {
        if (!m.IsHeader() || m.strings.empty()) continue;
        const std::string language = po::HeaderField(m.strings[0], "X-ZLTlang-Language");
        if (!language.empty() && language != std::to_string(k)) {
            Say(At(path, m.line) + "the file holds the texts of language " + language + ", not of language " +
                std::to_string(k));
            return false;
        }
        uint32_t b = 0;
        if (text::ParseUnsigned(po::HeaderField(m.strings[0], "X-ZLTlang-Base"), 65535, b)) base = b;
    }
    return true;
}

struct Replacement {
    table::Span span;
    std::string cell;
};

struct Import {
    std::vector<Replacement> replacements;
    size_t problems = 0;
    size_t untranslated = 0;
    size_t fuzzySkipped = 0;
    size_t same = 0;
    size_t unknown = 0;
};

struct ImportContext {
    const std::string& poPath;
    const std::string& tablePath;
    size_t language;
    size_t base;
    bool takeFuzzy;
    std::map<uint16_t, const table::Row*> rows;
    std::map<uint16_t, unsigned> seen;  // id -> line
    const table::Table* table = nullptr;
    size_t forms = 2;  // of the language's plural rule
};

// The string id of an entry: its msgctxt, or without one (XLIFF and CSV
// converters drop it) its "#:" reference; false (a problem said) when it has
// none or cannot be a text of the table.
bool EntryId(ImportContext& c, const po::Message& m, uint16_t& id) {
    uint32_t value = 0;
    const bool fromContext = m.hasContext && text::ParseUnsigned(m.context, 65535, value);
    if (fromContext) id = static_cast<uint16_t>(value);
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
    const table::Row& baseRow = *c.rows.at(id);
    if (c.base < baseRow.texts.size() && text::Utf16ToUtf8(catalogue::Visible(baseRow.texts[c.base])) != m.id)
        Say(At(c.poPath, m.line) + "warning: the text of id " + std::to_string(id) + " in language " +
            std::to_string(c.base) + " has changed since the export; the translation is taken all the same");
    bool any = false;
    for (size_t f = 0; f < m.strings.size(); ++f) {
        if (m.strings[f].empty()) continue;
        any = true;
        std::u16string units;
        text::Utf8ToUtf16(m.strings[f], units);
        const table::Row& r = *c.rows.at(static_cast<uint16_t>(id + f));
        if (units.size() > table::kMaxTextUnits) {
            Say(At(c.poPath, m.line) + "form " + std::to_string(f) + " of id " + std::to_string(id) +
                " is longer than 65535 UTF-16 units");
            ++result.problems;
            return;
        }
        if (r.texts[c.language] == units) continue;
        result.replacements.push_back({r.cells[c.language], table::Escape(units)});
    }
    if (!any) ++result.untranslated;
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
    if (units.size() > table::kMaxTextUnits) {
        Say(At(c.poPath, m.line) + "the translation of id " + std::to_string(id) +
            " is longer than 65535 UTF-16 units");
        ++result.problems;
        return;
    }
    const table::Row& r = *row->second;
    if (c.base < r.texts.size() && text::Utf16ToUtf8(catalogue::Visible(r.texts[c.base])) != m.id)
        Say(At(c.poPath, m.line) + "warning: the text of id " + std::to_string(id) + " in language " +
            std::to_string(c.base) + " has changed since the export; the translation is taken all the same");
    if (r.texts[c.language] == units) {
        ++result.same;
        return;
    }
    result.replacements.push_back({r.cells[c.language], table::Escape(units)});
}

// The table's bytes with the replaced cells, everything else as it was.
std::string Apply(std::string bytes, std::vector<Replacement> replacements) {
    std::sort(replacements.begin(), replacements.end(),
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
    if (!inputs::ReadPo(poPath, catalog) || !ReadHeader(catalog, k, poPath, base)) return kProblem;
    std::string tableBytes;
    table::Table t;
    inputs::Encoding encoding = inputs::Encoding::kUtf8;
    if (!inputs::ReadTable(*into, tableBytes, t, &encoding)) return kProblem;
    if (k >= t.labels.size()) {
        Say(*into + ":1:1: the table has no column for language " + std::to_string(k) + " (it has 0 to " +
            std::to_string(t.labels.size() - 1) + ")");
        return kProblem;
    }

    // The file's Plural-Forms must give as many forms as the language's rule.
    const plural_rules::LanguageRule rule = plural_rules::RuleOf(k, &t, a.Value("--ini"));
    for (const po::Message& m : catalog.messages) {
        if (!m.IsHeader() || m.strings.empty()) continue;
        const std::string forms = po::HeaderField(m.strings[0], "Plural-Forms");
        if (forms.empty()) continue;
        PluralRule theirs;
        if (!PluralParse(forms.data(), forms.size(), &theirs)) {
            Say(At(poPath, m.line) + "the Plural-Forms \"" + forms + "\" does not parse; nothing was imported");
            return kProblem;
        }
        if (theirs.forms != rule.rule.forms) {
            Say(At(poPath, m.line) + "the file's Plural-Forms \"" + forms + "\" gives " +
                words::Count(theirs.forms, "form") + ", but language " + std::to_string(k) + " has " +
                words::Count(rule.rule.forms, "form") + " by " + rule.source + " (\"" + rule.text +
                "\"); nothing was imported");
            return kProblem;
        }
    }

    ImportContext context{poPath, *into, k, base, a.Flag("--fuzzy"), {}, {}, &t, rule.rule.forms};
    for (const table::Row& row : t.rows) context.rows.emplace(row.id, &row);
    Import result;
    for (const po::Message& m : catalog.messages)
        if (!m.IsHeader()) ImportEntry(context, m, result);
    if (result.problems) {
        Say(poPath + ": nothing was imported");
        return kProblem;
    }
    if (!result.replacements.empty() &&
        !files::WriteFile(*into, inputs::Encode(Apply(tableBytes, result.replacements), encoding)))
        return kProblem;
    using words::Count;
    std::printf("%s: language %zu: %s changed, %zu unchanged, %zu untranslated, %zu fuzzy left out, %s\n",
                into->c_str(), k, Count(result.replacements.size(), "text").c_str(), result.same, result.untranslated,
                result.fuzzySkipped, Count(result.unknown, "unknown id").c_str());
    return kOk;
}

}  // namespace

extern const Command kImportPo = {
    "import-po",
    "zltlang import-po FILE.po --lang K --into TABLE.tsv [--ini SETTINGS] [--fuzzy]",
    "Puts the translations of a PO file into the column of language K of a table. Only the cells of\n"
    "that column change; everything else in the table keeps its bytes. Untranslated and fuzzy entries\n"
    "leave their cells as they are. Ids the table does not have are reported and left out.\n"
    "\n"
    "  --lang K         the table column (language index) to fill\n"
    "  --into TABLE.tsv the table, rewritten in place\n"
    "  --fuzzy          take fuzzy translations too\n"
    "  --ini SETTINGS   the settings file: language K's plural rule (PLURAL, or by its ID); without it\n"
    "                   the language ID in the table's label (\"Русский [0x0419]\") gives it. A file\n"
    "                   whose Plural-Forms gives another number of forms is refused\n",
    {"--lang", "--into", "--ini"},
    {"--fuzzy"},
    RunImportPo};

}  // namespace commands
