// zltlang check: an MLG file read with the loader's checks, its coverage,
// and optionally the settings file against it. The analysis gathers
// findings; the report prints them.
#include <map>
#include <optional>
#include <set>

#include "catalogue.h"
#include "commands.h"
#include "diagnostic.h"
#include "files.h"
#include "inputs.h"
#include "printf_format.h"
#include "plural_rules.h"
#include "settings_check.h"
#include "text.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using diag::Diagnostic;
using diag::Severity;
using words::Count;
using words::SectionName;

// How one language's texts fit its code page.
struct CodePageFit {
    // Section and code page are set even when nothing is lost, because PrintCheck then uses them
    // for its line saying that every character fits.
    std::string section;
    int32_t codePage = 0;
    std::optional<Diagnostic> loss;  // none: every character fits
};

// CheckSettings fills this. When the settings cannot be read, give no positive NumberLangs, or the
// MLG header was not read, the last three members stay empty and only the findings about the
// settings file itself are reported.
struct SettingsFindings {
    std::string path;
    std::vector<settings::Language> languages;  // the complete sections
    std::vector<Diagnostic> findings;           // the settings file on its own
    std::vector<Diagnostic> missingBlocks;      // languages without a block
    std::optional<Diagnostic> unreadBlocks;     // blocks NumberLangs leaves out
    std::vector<CodePageFit> fits;
};

// Analyse fills this and PrintCheck prints it without changing it. In between, RunCheck appends
// the plural and stale findings to formats. settings has no value when --ini was not given, which
// differs from a settings file without findings.
struct CheckFindings {
    std::string path;
    size_t size = 0;
    catalogue::FileReading file;
    size_t baseIds = 0;
    size_t baseTexts = 0;  // that are not empty
    std::vector<catalogue::Coverage> coverage;
    std::vector<Diagnostic> formats;  // directives, lengths and accelerators that do not fit
    std::optional<SettingsFindings> settings;
};

// Escaping turns a line break inside a text into a visible \n, so a diagnostic that quotes it
// stays on one line.
std::string Shown(const std::u16string& text) { return "\"" + table::Escape(text) + "\""; }

// What --table tells about the texts: format marks and length limits by id,
// and the language IDs its labels name.
struct TableFacts {
    // A default-constructed object switches the checks that depend on it off: no marks means that
    // MarkOf answers kAuto, no limits makes CheckLengths return at once, and no language IDs makes
    // CheckLanguageIds pass over each section.
    std::string path;
    std::map<uint16_t, table::FormatMark> marks;
    std::map<uint16_t, uint16_t> limits;
    std::vector<std::string> labels;
    std::vector<int32_t> languageIds;
};

// Whether the "&" at text[at] stands inside a URL: a run of characters
// without spaces that holds "://" or starts with "www.".
bool InUrl(const std::u16string& text, size_t at) {
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    size_t begin = at;
    while (begin > 0 && !space(text[begin - 1])) --begin;
    size_t end = at;
    while (end < text.size() && !space(text[end])) ++end;
    const std::u16string_view run(text.data() + begin, end - begin);
    return run.find(u"://") != std::u16string_view::npos || run.substr(0, 4) == u"www.";
}

// Whether text[at] begins a character reference ("&amp;", "&#38;").
bool IsEntity(const std::u16string& text, size_t at) {
    // For "&#38;" with at = 0, the # moves i to 2, the digits move it to 4, and the semicolon
    // there makes it a reference. For "&File" the scan reaches the end without a semicolon, so it
    // remains an accelerator. At least one letter or digit is required, and the bound of 32 keeps
    // the scan short.
    size_t i = at + 1;
    if (i < text.size() && text[i] == u'#') ++i;
    const size_t first = i;
    while (i < text.size() && i - first < 32 &&
           ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z') ||
            (text[i] >= u'0' && text[i] <= u'9')))
        ++i;
    return i > first && i < text.size() && text[i] == u';';
}

// The accelerators of a menu or dialog text: "&" before a character that is
// no "&" and no space ("&&" is a literal ampersand), outside URLs and
// character references.
size_t Accelerators(const std::u16string& text) {
    size_t n = 0;
    // The bound i + 1 < size keeps text[i + 1] in range, handles an empty text without wrapping,
    // and means that an ampersand at the very end is not counted.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            // The second ampersand is stepped over too; otherwise "&&File" would count it as the
            // accelerator of F. In "Save && &Exit" the pair at 5 and 6 is skipped and the one at 8
            // counts, giving 1.
            ++i;
            continue;
        }
        if (text[i + 1] == u' ' || text[i + 1] == u'\t' || text[i + 1] == u'\n') continue;
        if (IsEntity(text, i) || InUrl(text, i)) continue;
        ++n;
    }
    return n;
}

// An id that the table does not mention gets kAuto, the same as when there is no table at all, so
// callers need no separate case for either.
table::FormatMark MarkOf(const std::map<uint16_t, table::FormatMark>& marks, uint16_t id) {
    auto mark = marks.find(id);
    return mark == marks.end() ? table::FormatMark::kAuto : mark->second;
}

// Calls each(k, entry, its offset) for the first entry of each id of every
// block k.
template <typename Each>
void ForEachEntry(const catalogue::FileReading& file, Each each) {
    // Blocks below present are dereferenced without a test, so this relies on each of them having
    // been read.
    for (size_t k = 0; k < file.present; ++k) {
        std::set<uint16_t> done;
        uint64_t at = uint64_t(file.blockAt[k]) + kMlgBlockHeaderSize;
        for (const mlg::Entry& e : file.blocks[k]->entries) {
            const uint64_t entryAt = at;
            // The offset moves on before the duplicate test, so that skipped entries still count
            // towards the positions of later ones. An entry takes its header plus two bytes per
            // stored unit: a text of 5 units adds 10 bytes. The stored length must be used here,
            // not that of the visible text.
            at += kMlgEntryHeaderSize + 2ull * e.text.size();
            if (done.insert(e.id).second) each(k, e, entryAt);
        }
    }
}

// The base language's visible text of each id.
std::map<uint16_t, std::u16string> BaseTexts(const catalogue::FileReading& file) {
    // Block 0 must exist; the callers return before this when fewer than two blocks are present.
    // As in the other lookups, emplace keeps the first entry of a repeated id.
    std::map<uint16_t, std::u16string> base;
    for (const mlg::Entry& e : file.blocks[0]->entries) base.emplace(e.id, catalogue::Visible(e.text));
    return base;
}

// Translations that begin or end with a line break where their base text
// does not, or the other way round, as msgfmt --check refuses them.
std::vector<Diagnostic> CheckLineBreaks(const catalogue::FileReading& file) {
    std::vector<Diagnostic> out;
    if (file.present < 2) return out;
    const std::map<uint16_t, std::u16string> base = BaseTexts(file);
    ForEachEntry(file, [&](size_t k, const mlg::Entry& e, uint64_t entryAt) {
        auto b = base.find(e.id);
        // The test for an empty base text also protects the front and back calls below, which are
        // undefined on an empty string. Forms of plural messages are left out here, since an id of
        // the base block is not necessarily the counterpart of the same form in another language.
        if (k == 0 || b == base.end() || b->second.empty() || file.PluralOf(e.id)) return;
        const std::u16string translation = catalogue::Visible(e.text);
        if (translation.empty()) return;
        // front and back are true where the two texts differ, not where a line break is present.
        // Which side has the break is worked out afterwards by says.
        const bool front = (b->second.front() == u'\n') != (translation.front() == u'\n');
        const bool back = (b->second.back() == u'\n') != (translation.back() == u'\n');
        if (!front && !back) return;
        // "the base text ends with a line break, the translation does not"
        auto says = [](bool inBase, const char* verb) {
            return std::string(inBase ? "the base text " : "the translation ") + verb + "s with a line break, " +
                   (inBase ? "the translation" : "the base text") + " does not";
        };
        std::string why;
        if (front) why = says(b->second.front() == u'\n', "begin");
        // Both differences go into one diagnostic. For base "\nName\n" and translation "Nom" the
        // message says that the base text begins with a line break and the translation does not,
        // then after a semicolon the same for the end.
        if (back) why += (why.empty() ? "" : "; ") + says(b->second.back() == u'\n', "end");
        out.push_back(diag::AtOffset(entryAt, "id " + std::to_string(e.id) + ", language " + std::to_string(k) + ": " +
                                                  why + ": base text " + Shown(b->second) + ", translation " +
                                                  Shown(translation)));
    });
    return out;
}

// Texts longer than the table's limit for their id, in any language.
std::vector<Diagnostic> CheckLengths(const catalogue::FileReading& file, const std::map<uint16_t, uint16_t>& limits) {
    std::vector<Diagnostic> out;
    if (limits.empty()) return out;
    // Block 0 is checked as well, since a limit holds for the base text too. The limit is
    // inclusive: with a limit of 10, a text of 10 units passes and one of 11 is reported. A
    // character outside the Basic Multilingual Plane counts as two units.
    ForEachEntry(file, [&](size_t k, const mlg::Entry& e, uint64_t entryAt) {
        auto limit = limits.find(e.id);
        if (limit == limits.end()) return;
        const std::u16string text = catalogue::Visible(e.text);
        if (text.size() <= limit->second) return;
        out.push_back(diag::AtOffset(entryAt, "id " + std::to_string(e.id) + ", language " + std::to_string(k) +
                                                  ": the text has " + std::to_string(text.size()) +
                                                  " UTF-16 units, more than its limit of " +
                                                  std::to_string(limit->second) + ": " + Shown(text)));
    });
    return out;
}

// Translations of a text with one accelerator ("&File") that have none or
// several: warnings.
std::vector<Diagnostic> CheckAccelerators(const catalogue::FileReading& file) {
    std::vector<Diagnostic> out;
    if (file.present < 2) return out;
    const std::map<uint16_t, std::u16string> base = BaseTexts(file);
    ForEachEntry(file, [&](size_t k, const mlg::Entry& e, uint64_t entryAt) {
        auto b = base.find(e.id);
        // Only a base text with exactly one accelerator sets an expectation; with none or several
        // there is nothing definite to compare.
        if (k == 0 || b == base.end() || Accelerators(b->second) != 1) return;
        const std::u16string translation = catalogue::Visible(e.text);
        const size_t n = Accelerators(translation);
        // An empty translation is not reported here, as the coverage lists already show it. For
        // "&File" translated as "Datei" n is 0 and the message says none.
        if (translation.empty() || n == 1) return;
        out.push_back(diag::AtOffset(entryAt,
                                     "id " + std::to_string(e.id) + ", language " + std::to_string(k) +
                                         ": the base text has one accelerator (&), the translation " +
                                         (n == 0 ? std::string("none") : std::to_string(n)) + ": base text " +
                                         Shown(b->second) + ", translation " + Shown(translation),
                                     Severity::kWarning));
    });
    return out;
}

// Translations whose printf directives differ from their base text's, placed
// at their entries. marks: the table's format column, by id.
std::vector<Diagnostic> CheckFormats(const catalogue::FileReading& file,
                                     const std::map<uint16_t, table::FormatMark>& marks) {
    std::vector<Diagnostic> out;
    if (file.present < 2) return out;
    const std::map<uint16_t, std::u16string> base = BaseTexts(file);
    // The base texts are judged once each, before the translations, so a text wrongly marked as a
    // format gets a finding of its own even if no language translates it. The map holds no
    // offsets, hence a diagnostic without a place.
    for (const auto& [id, text] : base) {
        std::string problem;
        if (printf_format::BaseFits(text, MarkOf(marks, id), problem)) continue;
        out.push_back(diag::Unplaced("id " + std::to_string(id) + " is marked as a format, but its base text " +
                                     Shown(text) + " is not one" + (problem.empty() ? "" : ": " + problem)));
    }
    ForEachEntry(file, [&](size_t k, const mlg::Entry& e, uint64_t entryAt) {
        auto b = base.find(e.id);
        if (k == 0 || b == base.end()) return;
        const std::u16string translation = catalogue::Visible(e.text);
        // The mark of the id goes along with both texts, so the table's format column decides for
        // the translation in the same way as for the base text above. An empty answer means that
        // the two fit.
        const std::string why = printf_format::Problem(b->second, translation, MarkOf(marks, e.id));
        if (why.empty()) return;
        out.push_back(diag::AtOffset(entryAt, "id " + std::to_string(e.id) + ", language " + std::to_string(k) +
                                                  ": " + why + ": base text " + Shown(b->second) +
                                                  ", translation " + Shown(translation)));
    });
    return out;
}

std::vector<Diagnostic> MissingBlocks(const settings::Report& report, const catalogue::FileReading& file,
                                      const std::string& ini, const std::string& path) {
    std::vector<Diagnostic> missing;
    // The caller has made sure that numberLangs is positive, so the cast cannot wrap a negative
    // value. The bound of 65536 in the loop keeps an absurd NumberLangs from producing endless
    // findings. With NumberLangs 4 and blocks 0 to 2 loaded, only index 3 is reported.
    const size_t languages = static_cast<size_t>(report.numberLangs);
    for (size_t k = 0; k < languages && k < 65536; ++k) {
        // The size is tested first, as the index may lie beyond the list; a slot within it can
        // also be empty, and that counts as no block too.
        if (k < file.blocks.size() && file.blocks[k]) continue;
        Diagnostic d = diag::Unplaced(SectionName(k) + " has no block in " + path + ": its lookups find nothing");
        d.file = ini;
        missing.push_back(std::move(d));
    }
    return missing;
}

// Adds up the characters that do not fit over the whole block and keeps one example id for each
// distinct character. Without a loss the early return leaves loss unset.
CodePageFit FitOf(const settings::Language& l, const mlg::Block& block, const std::string& ini) {
    CodePageFit fit;
    fit.section = l.section;
    fit.codePage = l.codePage;
    size_t count = 0;
    size_t texts = 0;
    std::map<char32_t, uint16_t> examples;  // character -> first id
    for (const mlg::Entry& e : block.entries) {
        std::vector<char32_t> found;
        const size_t n = settings::CountUnrepresentable(l.codePage, e.text, &found);
        if (n == 0) continue;
        count += n;
        ++texts;
        // emplace keeps the first id in which a character was met. Because the map is ordered by
        // character, the examples in the message come in code point order, not in the order of the
        // texts.
        for (char32_t c : found) examples.emplace(c, e.id);
    }
    if (count == 0) return fit;
    std::string shown;
    size_t listed = 0;
    for (const auto& [c, id] : examples) {
        // listed is compared before it is raised, so five characters are shown and a sixth only
        // adds the dots. After the increment it is 1 for the first character, which is why that
        // one gets no comma.
        if (listed++ == 5) {
            shown += ", ...";
            break;
        }
        shown += (listed > 1 ? ", " : "") + text::CodePointName(c) + " (id " + std::to_string(id) + ")";
    }
    Diagnostic d = diag::Unplaced(l.section + " (" + l.name + ", code page " + std::to_string(l.codePage) +
                                      "): " + Count(count, "character") + " in " + Count(texts, "text") +
                                      " cannot be represented and become the default character in "
                                      "GetLanguageStringA: " +
                                      shown,
                                  Severity::kWarning);
    d.file = ini;
    fit.loss = std::move(d);
    return fit;
}

// Languages whose settings section has another ID than the table's label
// names for the same index.
std::vector<Diagnostic> CheckLanguageIds(const settings::Report& report, const TableFacts& t, const std::string& ini) {
    std::vector<Diagnostic> out;
    for (const settings::Language& l : report.languages) {
        // A negative ID stands for a label that names none, and must be passed over before the
        // cast to unsigned below, which would turn it into a huge value. The size test covers
        // settings with more languages than the table has columns.
        if (!l.complete || l.index >= t.languageIds.size() || t.languageIds[l.index] < 0) continue;
        const uint32_t want = static_cast<uint32_t>(t.languageIds[l.index]);
        if (l.id == want) continue;
        Diagnostic d = diag::Unplaced(l.section + " (" + l.name + ") has the ID " + words::Hex4(l.id) + ", but " +
                                      t.path + " labels language " + std::to_string(l.index) + " \"" +
                                      t.labels[l.index] + "\" with " + words::Hex4(want));
        d.file = ini;
        out.push_back(std::move(d));
    }
    return out;
}

// The settings file is first judged on its own and against the table's labels, then against the
// blocks of the MLG file. The second part needs a usable NumberLangs and a header that was read,
// so the function returns between the two when either is lacking.
SettingsFindings CheckSettings(const std::string& ini, const catalogue::FileReading& file, const std::string& path,
                               const TableFacts& t) {
    SettingsFindings s;
    s.path = ini;
    const settings::Report report = settings::Check(ini);
    for (const settings::Language& l : report.languages)
        if (l.complete) s.languages.push_back(l);
    s.findings = report.findings;
    for (Diagnostic& d : CheckLanguageIds(report, t, ini)) s.findings.push_back(std::move(d));
    if (!report.readable || report.numberLangs <= 0 || !file.headerRead) return s;
    s.missingBlocks = MissingBlocks(report, file, ini, path);
    const size_t languages = static_cast<size_t>(report.numberLangs);
    // With NumberLangs 2 and three blocks, block 2 is unread. This is one warning for all surplus
    // blocks, while each language without a block is a finding of its own.
    if (file.present > languages) {
        Diagnostic d = diag::Unplaced("NumberLangs is " + std::to_string(languages) + ", but " + path + " has " +
                                          std::to_string(file.present) + " blocks; the blocks from " +
                                          std::to_string(languages) + " on are never read",
                                      Severity::kWarning);
        d.file = ini;
        s.unreadBlocks = std::move(d);
    }
    for (const settings::Language& l : report.languages) {
        // The code page comparison needs all of these: a complete section, a known code page and a
        // loaded block at the section's index. A section that fails a test gets no fit entry, so
        // the report does not claim that its characters fit.
        if (!l.complete || !l.codePageKnown || l.index >= file.blocks.size() || !file.blocks[l.index]) continue;
        s.fits.push_back(FitOf(l, *file.blocks[l.index], ini));
    }
    return s;
}

// Translations made for an older base text than their row's, as the
// table's source column records: warnings at their cells.
std::vector<Diagnostic> StaleCells(const table::Table& t, std::string_view bytes, const std::string& path) {
    std::vector<Diagnostic> out;
    for (const table::Row& row : t.rows) {
        // Column 0 is the base text, which the others are measured against, so it cannot be stale
        // itself. An empty cell holds no translation to warn about.
        for (size_t k = 1; k < row.texts.size(); ++k) {
            if (row.texts[k].empty() || !t.IsStale(row.id, k)) continue;
            const size_t at = row.cells[k].begin;
            // The column is counted from the start of the line, found by searching back for a line
            // break. With a break at offset 40 and the cell at 52, lineStart is 41 and the cell
            // starts 11 bytes into its line. At offset 0, at - 1 would wrap round and search the
            // whole file, hence the separate case.
            const size_t newline = at == 0 ? std::string_view::npos : bytes.rfind('\n', at - 1);
            const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
            auto made = row.madeFor.find(k);
            // If the recorded source differs from the present base text, both are shown. Otherwise
            // the row itself gives no reason, and the staleness comes from another form of the
            // same plural message.
            const std::string why =
                made != row.madeFor.end() && made->second != row.texts[0]
                    ? "the translation was made for the base text \"" + table::Escape(made->second) +
                          "\", which is now \"" + table::Escape(row.texts[0]) + "\""
                    : std::string("another form of its plural message was translated from an older base text");
            Diagnostic d = diag::AtLine(row.line, text::ColumnOf(bytes, lineStart, at),
                                        "id " + std::to_string(row.id) + ", language " + std::to_string(k) + " (" +
                                            t.labels[k] + "): stale: " + why +
                                            "; compile ships the base text in its place",
                                        Severity::kWarning);
            d.file = path;
            out.push_back(std::move(d));
        }
    }
    return out;
}

// Gathers everything without printing. The file is read first, as the later checks work on its
// blocks; the coverage needs block 0 and is left out when no block is present.
CheckFindings Analyse(const std::string& path, const std::vector<uint8_t>& bytes, const std::string* ini,
                      const TableFacts& t) {
    CheckFindings c;
    c.path = path;
    c.size = bytes.size();
    c.file = catalogue::Read(bytes);
    diag::InFile(c.file.findings, path);
    if (c.file.present > 0) {
        std::set<uint16_t> baseIds;
        // insert comes first in the condition so that each id is recorded even when its text is
        // empty. Only the first entry of an id can count: if that one is empty, a later duplicate
        // with a text does not raise baseTexts.
        for (const mlg::Entry& e : c.file.blocks[0]->entries)
            if (baseIds.insert(e.id).second && !catalogue::Visible(e.text).empty()) ++c.baseTexts;
        c.baseIds = baseIds.size();
        c.coverage = catalogue::Cover(c.file);
    }
    c.formats = CheckFormats(c.file, t.marks);
    for (Diagnostic& d : CheckLengths(c.file, t.limits)) c.formats.push_back(std::move(d));
    for (Diagnostic& d : CheckAccelerators(c.file)) c.formats.push_back(std::move(d));
    for (Diagnostic& d : CheckLineBreaks(c.file)) c.formats.push_back(std::move(d));
    diag::InFile(c.formats, path);
    if (ini) c.settings = CheckSettings(*ini, c.file, path, t);
    return c;
}

// Prints the findings; returns the number of errors, counting warnings too
// when strict.
size_t PrintCheck(const CheckFindings& c, bool strict) {
    size_t errors = 0;
    size_t warnings = 0;
    // Findings that are printed one by one go through this lambda, so the totals in the last line
    // match what was shown. The one exception is the shortened list of missing blocks, which
    // raises errors itself.
    auto print = [&](const Diagnostic& d) {
        if (d.severity == Severity::kError) ++errors;
        if (d.severity == Severity::kWarning) ++warnings;
        diag::Print(stdout, d);
    };
    const catalogue::FileReading& file = c.file;
    std::printf("%s: %zu bytes", c.path.c_str(), c.size);
    if (file.headerRead)
        std::printf(", maxLanguage %u, %zu language blocks", static_cast<unsigned>(file.maxLanguage), file.present);
    std::printf("\n");
    for (const Diagnostic& d : file.findings) print(d);

    if (file.present > 0) {
        std::printf("Coverage against block 0 (%zu ids, %zu texts that are not empty):\n", c.baseIds, c.baseTexts);
        for (const catalogue::Coverage& k : c.coverage) {
            std::printf("  %s: %zu translated, ", SectionName(k.language).c_str(), k.translated);
            if (!k.same.empty()) std::printf("%zu same as the base language, ", k.same.size());
            std::printf("%zu empty, %zu missing", k.empty.size(), k.missing.size());
            if (!k.notInBase.empty()) std::printf("; %zu not in block 0", k.notInBase.size());
            std::printf("\n");
            if (!k.same.empty()) std::printf("    same as the base language: %s\n", words::IdList(k.same).c_str());
            if (!k.empty.empty()) std::printf("    empty: %s\n", words::IdList(k.empty).c_str());
            if (!k.missing.empty()) std::printf("    missing: %s\n", words::IdList(k.missing).c_str());
            if (!k.notInBase.empty())
                std::printf("    not in block 0 or empty there: %s\n", words::IdList(k.notInBase).c_str());
        }
        if (file.present == 1) std::printf("  (no other block)\n");
    }
    for (const Diagnostic& d : c.formats) print(d);

    if (c.settings) {
        const SettingsFindings& s = *c.settings;
        std::printf("Settings %s:\n", s.path.c_str());
        for (const settings::Language& l : s.languages)
            std::printf("  %s  %s  ID %s  code page %d%s\n", l.section.c_str(), l.name.c_str(),
                        words::Hex4(l.id).c_str(), static_cast<int>(l.codePage), l.codePageKnown ? "" : " (unknown)");
        for (const Diagnostic& d : s.findings) print(d);
        for (size_t i = 0; i < s.missingBlocks.size(); ++i) {
            if (i < words::kMaxListed) {
                print(s.missingBlocks[i]);
            } else {
                // Past kMaxListed a missing block is no longer printed but still counts as an
                // error, so shortening the list changes neither the total nor the exit status. The
                // line after the loop says how many were held back.
                ++errors;
            }
        }
        if (s.missingBlocks.size() > words::kMaxListed)
            std::printf("%s: and %zu more languages without a block\n", s.path.c_str(),
                        s.missingBlocks.size() - words::kMaxListed);
        if (s.unreadBlocks) print(*s.unreadBlocks);
        for (const CodePageFit& fit : s.fits) {
            if (fit.loss)
                print(*fit.loss);
            else
                std::printf("  %s: every character fits code page %d\n", fit.section.c_str(),
                            static_cast<int>(fit.codePage));
        }
    }
    std::printf("%s, %s%s\n", Count(errors, "error").c_str(), Count(warnings, "warning").c_str(),
                strict && warnings ? " (--strict: warnings fail the check)" : "");
    // RunCheck only asks whether this is zero. With 0 errors and 2 warnings it is 0, or 2 when
    // strict, and the second makes the command fail.
    return strict ? errors + warnings : errors;
}

// Collects facts about the texts from --table or, without it, from the plural index inside the MLG
// file, then lets Analyse gather the findings and PrintCheck report them. An MLG file or table
// that cannot be read ends the command before any report.
int RunCheck(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "check takes one MLG file");
    const std::string& path = a.positional[0];
    std::string raw;
    if (!files::ReadBytes(path, raw)) return kProblem;
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    std::vector<Diagnostic> plurals;
    TableFacts facts;
    if (const std::string* tablePath = a.Value("--table")) {
        std::string tableBytes;
        table::Table t;
        if (!inputs::ReadTable(*tablePath, tableBytes, t)) return kProblem;
        facts.path = *tablePath;
        for (const table::Row& row : t.rows) {
            facts.marks.emplace(row.id, row.format);
            // A maxLength of 0 means that the row has no limit; entering it would make
            // CheckLengths report every text of that id that is not empty.
            if (row.maxLength) facts.limits.emplace(row.id, row.maxLength);
        }
        facts.labels = t.labels;
        facts.languageIds = t.languageIds;
        // The forms of plural messages are compared with their plural
        // source, by each language's rule, instead of id by id.
        std::vector<plural_rules::LanguageRule> rules;
        // There is one rule per label, pushed in index order, so that rules[k] belongs to language
        // k. The settings path is a null pointer when --ini was not given.
        for (size_t k = 0; k < t.labels.size(); ++k) rules.push_back(plural_rules::RuleOf(k, &t, a.Value("--ini")));
        plurals = plural_rules::Check(t, rules, *tablePath);
        for (diag::Diagnostic& d : StaleCells(t, tableBytes, *tablePath)) plurals.push_back(std::move(d));
        for (const table::Plural& p : t.plurals)
            for (size_t f = 0; f < p.forms; ++f)
                facts.marks[static_cast<uint16_t>(p.base + f)] = table::FormatMark::kNone;
    }
    if (!a.Value("--table")) {
        // Without the table, the plural index compile stores says which ids
        // form plural messages; their forms are compared with the base
        // language's plural form, by each language's rule.
        const catalogue::FileReading file = catalogue::Read(bytes);
        // Plural messages are rebuilt only from a file that has an index and was read without
        // errors. Otherwise facts stays empty and the forms are treated like ordinary texts; the
        // reading errors themselves are reported by Analyse, which reads the bytes again.
        if (file.index && !file.HasErrors()) {
            std::vector<std::string> lost;
            const table::Table t = catalogue::ToTable(file, bytes, lost);
            // The path is that of the MLG file here, since its own labels serve as the table's and
            // CheckLanguageIds names this path in its messages.
            facts.path = path;
            facts.labels = t.labels;
            facts.languageIds = t.languageIds;
            std::vector<plural_rules::LanguageRule> rules;
            for (size_t k = 0; k < t.labels.size(); ++k)
                rules.push_back(plural_rules::RuleOf(k, &t, a.Value("--ini")));
            for (diag::Diagnostic& d : plural_rules::Check(t, rules, path, true)) {
                d.line = 0;  // the dump's rows have no lines in the file
                plurals.push_back(std::move(d));
            }
            for (const table::Plural& p : t.plurals)
                for (size_t f = 0; f < p.forms; ++f)
                    facts.marks[static_cast<uint16_t>(p.base + f)] = table::FormatMark::kNone;
        }
    }
    CheckFindings findings = Analyse(path, bytes, a.Value("--ini"), facts);
    // These are added only after Analyse has run InFile over formats with the path of the MLG
    // file, because the stale findings belong to the table and already carry its path. They are
    // printed with the format findings and count towards the exit status.
    findings.formats.insert(findings.formats.end(), plurals.begin(), plurals.end());
    return PrintCheck(findings, a.Flag("--strict")) ? kProblem : kOk;
}

}  // namespace

// RunCheck reads --ini and --table with Value and --strict with Flag, so a new option has to go
// into the list that matches the way it is read.
extern const Command kCheck = {
    "check",
    "zltlang check FILE.mlg [--ini SETTINGS] [--table TABLE.tsv] [--strict]",
    "Reads every block of an MLG file with the library loader's own checks and reports each problem\n"
    "with its offset, then how well every block covers the ids of block 0: texts translated, the same\n"
    "as the base language (as compile fills empty cells), empty and missing. A translation of a text\n"
    "whose block 0 form holds printf directives must convert the same arguments (count, order, types,\n"
    "%n$ positions), and one of a text without directives must convert none; each one that does not is\n"
    "an error that shows both texts. A translation of a text with one accelerator (&File; && is a\n"
    "literal &; an & in a URL or a character reference such as &amp; is none) that has none or several\n"
    "is a warning. A translation that begins or ends with a line break where its base text does not, or\n"
    "the other way round, is an error, as msgfmt --check makes it.\n"
    "\n"
    "  --ini SETTINGS  also check the settings file as the library reads it: NumberLangs against the\n"
    "                  blocks, DefaultLanguage in range, each section complete, IDs unique, code pages\n"
    "                  known, and per language the characters its code page cannot represent; values\n"
    "                  that are no number (read as 0), values over 255 bytes (cut), broken section\n"
    "                  headers\n"
    "  --table TABLE.tsv  the table the file was compiled from: its format column says which texts are\n"
    "                  printf formats (c) and which are not (no) where the base text alone would mislead;\n"
    "                  its plural messages are checked against each language's plural rule (from\n"
    "                  --ini, else the language ID in the column label): every form the rule needs,\n"
    "                  and each form's directives against the base text's plural form;\n"
    "                  every text longer than its maxlen is an error; with --ini, a language whose\n"
    "                  label ends with a language ID ([0x0407]) must have that ID in the settings file;\n"
    "                  each stale translation (made for an older base text, as its source column\n"
    "                  records) is a warning\n"
    "  --strict        warnings are errors too\n"
    "\n"
    "Exit status 1 when there is an error (or with --strict a warning); warnings alone leave it 0.\n",
    {"--ini", "--table"},
    {"--strict"},
    RunCheck};

}  // namespace commands
