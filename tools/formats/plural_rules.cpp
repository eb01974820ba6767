/*
 * Finds the plural rule of each language column and holds a table's plural messages against those
 * rules. A rule comes with a description of its source, which the diagnostics quote so that the
 * user sees why a form is wanted or not. The check goes through message, language and form in
 * turn; for a language whose rule is only assumed, it compares directives and leaves the number of
 * forms alone. Questions about a rule itself are answered by trying many counts, not by analysing
 * its expression.
 */
#include "plural_rules.h"

#include <cstring>
#include <map>

#include "printf_format.h"
#include "settings_check.h"
#include "words.h"

namespace plural_rules {

namespace {

// Parsing fills r.rule and decides r.text in one step: a text that does not parse is replaced by
// the default rule's text.
LanguageRule Make(const std::string& text, std::string source, bool known) {
    LanguageRule r;
    r.known = known;
    r.source = std::move(source);
    r.text = PluralParse(text.data(), text.size(), &r.rule) ? text : std::string(kPluralDefaultRule);
    return r;
}

std::string LanguageName(const table::Table& t, size_t k) {
    return "language " + std::to_string(k) + (k < t.labels.size() ? " (" + t.labels[k] + ")" : std::string());
}

}  // namespace

LanguageRule RuleOf(size_t k, const table::Table* t, const std::string* ini) {
    if (ini) {
        const settings::Report report = settings::Check(*ini);
        // A section that is present but not complete is passed over as well, and the label is
        // tried next.
        for (const settings::Language& l : report.languages)
            if (l.index == k && l.complete) return Make(l.pluralRule, l.pluralSource + " in " + *ini, true);
    }
    uint32_t id = 0;
    if (t && k < t->labels.size() && table::LabelLanguageId(t->labels[k], id)) {
        const char* builtIn = PluralBuiltInRule(id);
        // known is true even when the ID has no rule of its own and the default is taken, since
        // the label did name a language. Check then holds the column to the default rule's number
        // of forms.
        return Make(builtIn ? builtIn : kPluralDefaultRule,
                    (builtIn ? "the rule of the language ID " : "the default rule, as the language ID ") +
                        words::Hex4(id) + (builtIn ? " in its label" : " in its label has no rule of its own"),
                    true);
    }
    return Make(kPluralDefaultRule, "the default rule (no settings file and no language ID in its label)", false);
}

// The number of forms is compared last, so a differ of 0 can mean either that count 0 gets
// different forms or that only the declared numbers differ. When the rules agree, differ is left
// untouched.
bool SameForms(const PluralRule& a, const PluralRule& b, uint64_t* differ) {
    for (uint64_t n = 0; n <= 1000000; ++n) {
        if (PluralForm(&a, n) == PluralForm(&b, n)) continue;
        if (differ) *differ = n;
        return false;
    }
    if (a.forms != b.forms) {
        if (differ) *differ = 0;
        return false;
    }
    return true;
}

// Under "n != 1", form 0 is given to the count 1 alone and yields 1, while form 1 yields 1000.
size_t CountsOfForm(const PluralRule& rule, uint32_t form) {
    size_t counts = 0;
    for (uint64_t n = 0; n <= 1000; ++n) counts += PluralForm(&rule, n) == form;
    return counts;
}

// Works for rows in any order: form 0 is only remembered, while a non-empty form 1 ends the search
// at once. Rows without a column for base are skipped.
std::u16string PluralSource(const table::Table& t, const table::Plural& p, size_t base) {
    std::u16string source;
    for (const table::Row& row : t.rows) {
        if (row.id < p.base || row.id >= p.base + p.forms || base >= row.texts.size()) continue;
        if (row.id == p.base && source.empty()) source = row.texts[base];
        if (row.id == p.base + 1 && !row.texts[base].empty()) return row.texts[base];
    }
    return source;
}

std::vector<diag::Diagnostic> Check(const table::Table& t, const std::vector<LanguageRule>& rules,
                                    const std::string& path, bool directivesOnly) {
    std::vector<diag::Diagnostic> found;
    auto add = [&](const table::Row& row, std::string message, diag::Severity severity) {
        diag::Diagnostic d = diag::AtLine(row.line, 0, std::move(message), severity);
        d.file = path;
        found.push_back(std::move(d));
    };
    // The first row wins when an id occurs twice. Every id a plural message covers must have a
    // row, because the at() lookups below throw otherwise.
    std::map<uint16_t, const table::Row*> rows;
    for (const table::Row& row : t.rows) rows.emplace(row.id, &row);
    for (const table::Plural& p : t.plurals) {
        const table::Row& baseRow = *rows.at(p.base);
        const std::u16string source = PluralSource(t, p, 0);
        // The base row's mark decides for all forms of the message; left on automatic, the source
        // text does.
        const bool format = baseRow.format == table::FormatMark::kC ||
                            (baseRow.format == table::FormatMark::kAuto && printf_format::IsFormat(source));
        for (size_t k = 0; k < t.labels.size() && k < rules.size(); ++k) {
            const LanguageRule& r = rules[k];
            const size_t needed = r.rule.forms;
            const std::string message = "the plural message " + p.name + ", " + LanguageName(t, k);
            std::vector<size_t> empty;
            for (size_t f = 0; f < p.forms; ++f) {
                const table::Row& row = *rows.at(static_cast<uint16_t>(p.base + f));
                // A row with fewer texts than there are labels counts as untranslated in the
                // missing columns.
                const std::u16string& text = k < row.texts.size() ? row.texts[k] : std::u16string();
                // Forms past the rule's need are neither compared nor counted as empty. The base
                // language, column 0, gets no warning for them.
                if (f >= needed) {
                    if (r.known && !text.empty() && k != 0 && !directivesOnly)
                        add(row, message + ": form " + std::to_string(f) + " is never used, as " + r.source + " (\"" +
                                     r.text + "\") has " + words::Count(needed, "form"),
                            diag::Severity::kWarning);
                    continue;
                }
                if (text.empty()) {
                    empty.push_back(f);
                    continue;
                }
                if (!format) continue;
                std::string why = printf_format::Mismatch(source, text);
                if (why.empty()) continue;
                // The exemption needs a form with no directives at all, so a wrong directive is
                // still an error. A rule that tests n % 10 == 1 gives that form to 100 of the
                // counts tried, and its directives must stay.
                if (CountsOfForm(r.rule, static_cast<uint32_t>(f)) == 1 && printf_format::Parse(text).directives == 0)
                    continue;  // a form of one count may say it in words
                add(row, message + ", form " + std::to_string(f) + ": " + why + ": base text \"" + table::Escape(source) +
                             "\", form \"" + table::Escape(text) + "\"",
                    diag::Severity::kError);
            }
            if (!r.known || directivesOnly) continue;
            if (needed > p.forms) {
                add(baseRow, message + " needs " + words::Count(needed, "form") + " by " + r.source + " (\"" + r.text +
                                 "\"), but the message has " + std::to_string(p.forms) + " (ids " +
                                 std::to_string(p.base) + " to " + std::to_string(p.base + p.forms - 1) + ")",
                    diag::Severity::kError);
                continue;
            }
            // With three forms needed and only form 2 empty, present is 2 and form 2's row gets an
            // error. With all three empty, present is 0 and the message passes as untranslated.
            const size_t present = needed - empty.size();
            if (present == 0 || empty.empty()) continue;  // untranslated, or whole
            for (size_t f : empty)
                add(*rows.at(static_cast<uint16_t>(p.base + f)),
                    message + ": form " + std::to_string(f) + " is empty while others are translated (" + r.source +
                        " has " + words::Count(needed, "form") + ")",
                    diag::Severity::kError);
        }
    }
    return found;
}

}  // namespace plural_rules
