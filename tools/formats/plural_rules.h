// The plural rule of a table's language, as the tool learns it: from the
// settings file (--ini, read as the library reads it), else from the
// language ID at the end of the column's label ("Русский [0x0419]"), else
// the default rule; and the checks of a table's plural messages against
// those rules.
#ifndef ZLTLANG_TOOLS_PLURAL_RULES_H
#define ZLTLANG_TOOLS_PLURAL_RULES_H

#include <cstddef>
#include <string>
#include <vector>

#include "diagnostic.h"
#include "support/plural.h"
#include "table.h"

namespace plural_rules {

struct LanguageRule {
    bool known = false;  // from the settings or the label, not the default for want of either
    std::string text;    // the Plural-Forms value
    std::string source;  // where it comes from, for messages
    PluralRule rule;
};

// The rule of language k. ini names a settings file or is null; a settings
// file that cannot be read (or lacks section k) leaves the label's ID.
LanguageRule RuleOf(size_t k, const table::Table* t, const std::string* ini);

// For every plural message and language whose rule is known: the forms the
// rule needs all there or all empty (untranslated), none past them, and the
// printf directives of each form as msgfmt compares them, against the base
// text's plural form (language 0's form 1, its form 0 when it has one form).
// A form that the rule gives to one count only may leave its directives out,
// as "one file" for 1 does. With directivesOnly, only the directives are
// compared (what compile refuses).
std::vector<diag::Diagnostic> Check(const table::Table& t, const std::vector<LanguageRule>& rules,
                                    const std::string& path, bool directivesOnly = false);

// Whether two rules give every count from 0 to 1,000,000 the same form (and
// have as many forms); differ receives the first count they disagree on.
// Every remainder and quotient a rule can take on in practice repeats
// within that range.
bool SameForms(const PluralRule& a, const PluralRule& b, uint64_t* differ = nullptr);

// The number of counts among 0 to 1000 that the rule gives form to.
size_t CountsOfForm(const PluralRule& rule, uint32_t form);

// The text of the base language that msgid_plural carries: form 1 of the
// message, or form 0 when it has only one non-empty form.
std::u16string PluralSource(const table::Table& t, const table::Plural& p, size_t base);

}  // namespace plural_rules

#endif
