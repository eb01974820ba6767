// zltlang export-po: one language of an MLG file as a PO file to translate.
#include <map>

#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "locale_names.h"
#include "plural_rules.h"
#include "po_export.h"
#include "printf_format.h"
#include "text.h"
#include "tool_platform.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Say;

struct Tally {
    size_t translated = 0;
    size_t fuzzy = 0;
    size_t untranslated = 0;
};

// What the translator's previous PO file said about one id.
struct Previous {
    std::string id;
    std::string translation;
    bool fuzzy = false;
    bool plural = false;
    std::vector<std::string> forms;     // of a plural message
    std::vector<std::string> comments;  // the translator's "# ..." lines
    std::string previousId;             // its own "#| msgid", of an entry still fuzzy
    std::string previousIdPlural;
    po::Message message;                // as read, for an obsolete entry
    bool used = false;                  // its id is exported
};

// The translator's previous file: its entries by id, what its header says of
// the translator, and its obsolete entries.
struct PreviousFile {
    std::map<uint16_t, Previous> entries;
    std::vector<std::string> obsolete;
    std::string lastTranslator;
    std::string languageTeam;
    std::string language;
};

bool ReadPrevious(const std::string& path, PreviousFile& previous) {
    po::Catalog catalog;
    if (!inputs::ReadPo(path, catalog)) return false;
    for (const po::Message& m : catalog.messages) {
        uint16_t id = 0;
        if (m.IsHeader()) {
            if (m.strings.empty()) continue;
            previous.lastTranslator = po::HeaderField(m.strings[0], "Last-Translator");
            previous.languageTeam = po::HeaderField(m.strings[0], "Language-Team");
            previous.language = po::HeaderField(m.strings[0], "Language");
            continue;
        }
        if (m.hasContext ? !po_export::IdFromContext(m.context, id) : !po_export::IdFromReferences(m, id)) continue;
        previous.entries.emplace(id, Previous{m.id, m.strings.empty() ? std::string() : m.strings[0],
                                              m.HasFlag("fuzzy"), m.hasPlural, m.strings, m.comments, m.previousId,
                                              m.previousIdPlural, m});
    }
    previous.obsolete = catalog.obsolete;
    return true;
}

// An entry of the previous file whose id is gone, as msgmerge keeps it: its
// translator comments, then its lines behind "#~ ".
std::string Obsolete(const po::Message& m) {
    po::Message bare = m;
    bare.comments.clear();
    bare.extracted.clear();
    bare.references.clear();
    bare.previousId.clear();
    bare.previousIdPlural.clear();
    bare.flags.clear();
    if (m.HasFlag("fuzzy")) bare.flags.push_back("fuzzy");
    po::Catalog one;
    one.messages.push_back(bare);
    const std::string lines = po::Write(one);
    std::string out;
    for (const std::string& c : m.comments) out += c.empty() ? "#\n" : "# " + c + "\n";
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        out += (line.rfind("#,", 0) == 0 ? line : "#~ " + line) + "\n";
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    return out;
}

// msgfmt --check wants both texts to begin and end alike with a line break.
bool LineBreaksAlike(const std::string& source, const std::string& translation) {
    return (source.front() == '\n') == (translation.front() == '\n') &&
           (source.back() == '\n') == (translation.back() == '\n');
}

void MarkFuzzy(po::Message& m, const std::string& why) {
    if (!m.HasFlag("fuzzy")) m.flags.insert(m.flags.begin(), "fuzzy");
    if (!why.empty()) m.extracted.push_back(why);
}

// The translation of one entry: language k's text unless it is missing or
// only the base text again, else the previous file's; fuzzy where the base
// text changed since the previous file, or where msgfmt --check would refuse
// the translation.
void Translate(po::Message& m, const std::u16string& base, const std::u16string* target, const Previous* previous,
               Tally& tally) {
    std::string translation;
    if (target) translation = text::Utf16ToUtf8(*target);
    bool fuzzy = false;
    if (previous) {
        m.comments = previous->comments;
        if (translation.empty()) translation = previous->translation;
        if (previous->id != m.id && !translation.empty()) {
            m.previousId = previous->id;
            MarkFuzzy(m, "");
            fuzzy = true;
        } else if (previous->fuzzy && translation == previous->translation && !translation.empty()) {
            m.previousId = previous->previousId;
            MarkFuzzy(m, "");
            fuzzy = true;
        }
    }
    m.strings = {translation};
    if (translation.empty()) {
        ++tally.untranslated;
        return;
    }
    // msgfmt --check wants both texts to begin and end alike with a line
    // break, and a c-format translation to convert the same arguments.
    if (!LineBreaksAlike(m.id, translation)) {
        MarkFuzzy(m, "The translation and the source differ in leading or trailing line breaks.");
        fuzzy = true;
    }
    if (po_export::IsFormatEntry(m)) {
        std::u16string units;
        text::Utf8ToUtf16(translation, units);
        const std::string why = printf_format::Mismatch(base, units);
        if (!why.empty()) {
            MarkFuzzy(m, "The printf directives differ: " + why + ".");
            fuzzy = true;
        }
    }
    ++(fuzzy ? tally.fuzzy : tally.translated);
}


// The text compile gives an untranslated form f of p: language 0's form f,
// or its last form before f where it has fewer.
std::u16string FillOf(const po_export::Sources& sources, const table::Plural& p, size_t f) {
    const std::map<uint16_t, std::u16string> base = po_export::TextsOf(*sources.file.blocks[0]);
    for (size_t g = f + 1; g-- > 0;) {
        auto it = base.find(static_cast<uint16_t>(p.base + g));
        if (it != base.end() && !it->second.empty()) return it->second;
    }
    return std::u16string();
}

// The forms of a plural message in language k, as many as its rule has:
// each the text of its id when it is a translation (as for single texts),
// else the previous file's forms when language k has none; fuzzy where the
// base text changed since the previous file, where forms are missing, or
// where msgfmt --check would refuse a form.
void TranslatePlural(po::Message& m, const table::Plural& p, const plural_rules::LanguageRule& rule,
                     const po_export::Sources& sources, size_t k, const std::map<uint16_t, std::u16string>& target,
                     const Previous* previous, Tally& tally) {
    std::vector<std::string> forms(rule.rule.forms);
    size_t present = 0;
    for (size_t f = 0; f < forms.size() && f < p.forms; ++f) {
        const uint16_t id = static_cast<uint16_t>(p.base + f);
        auto it = target.find(id);
        if (it == target.end() || it->second.empty() || po_export::HasUnpaired(it->second)) continue;
        auto row = sources.rows.find(id);
        if (row != sources.rows.end() && k < row->second.texts.size() && row->second.texts[k].empty()) continue;
        if (sources.rows.empty() && k != 0 && it->second == FillOf(sources, p, f)) continue;  // as compile fills
        forms[f] = text::Utf16ToUtf8(it->second);
        ++present;
    }
    bool fuzzy = false;
    if (previous) m.comments = previous->comments;
    if (previous && previous->plural) {
        if (present == 0 && previous->forms.size() == forms.size()) {
            forms = previous->forms;
            for (const std::string& f : forms) present += !f.empty();
        }
        if (present && (previous->id != m.id || previous->message.idPlural != m.idPlural)) {
            m.previousId = previous->id;
            m.previousIdPlural = previous->message.idPlural;
            MarkFuzzy(m, "");
            fuzzy = true;
        } else if (present && previous->fuzzy && forms == previous->forms) {
            m.previousId = previous->previousId;
            m.previousIdPlural = previous->previousIdPlural;
            MarkFuzzy(m, "");
            fuzzy = true;
        }
    }
    m.strings = forms;
    if (present == 0) {
        ++tally.untranslated;
        return;
    }
    if (present < forms.size()) {
        MarkFuzzy(m, "Some plural forms are not translated yet.");
        fuzzy = true;
    }
    std::u16string plural;
    text::Utf8ToUtf16(m.idPlural, plural);
    for (size_t f = 0; f < forms.size(); ++f) {
        if (forms[f].empty()) continue;
        if (!LineBreaksAlike(m.id, forms[f]) || !LineBreaksAlike(m.idPlural, forms[f])) {
            MarkFuzzy(m, "Form " + std::to_string(f) + " and the source differ in leading or trailing line breaks.");
            fuzzy = true;
        }
        if (!po_export::IsFormatEntry(m)) continue;
        std::u16string units;
        text::Utf8ToUtf16(forms[f], units);
        const std::string why = printf_format::Mismatch(plural, units);
        if (why.empty()) continue;
        if (plural_rules::CountsOfForm(rule.rule, static_cast<uint32_t>(f)) == 1 &&
            printf_format::Parse(units).directives == 0)
            continue;  // a form of one count may say it in words, as msgfmt allows
        MarkFuzzy(m, "The printf directives of form " + std::to_string(f) + " differ: " + why + ".");
        fuzzy = true;
    }
    ++(fuzzy ? tally.fuzzy : tally.translated);
}

// A stale translation (the table records it as made for an older base
// text) is fuzzy, with that text as the previous msgid.
void MarkStale(po::Message& m, const po_export::Sources& sources, uint16_t id, size_t k, Tally& tally) {
    if (m.strings.empty() || !sources.table.IsStale(id, k)) return;
    bool any = false;
    for (const std::string& s : m.strings) any = any || !s.empty();
    if (!any) return;
    auto recorded = [&](uint16_t row, const std::string& now) {
        const table::Row* r = sources.table.RowOf(row);
        if (!r) return std::string();
        auto made = r->madeFor.find(k);
        return made == r->madeFor.end() ? now : text::Utf16ToUtf8(made->second);
    };
    m.previousId = recorded(id, m.id);
    if (m.hasPlural) m.previousIdPlural = recorded(static_cast<uint16_t>(id + 1), m.idPlural);
    if (!m.HasFlag("fuzzy")) {
        --tally.translated;
        ++tally.fuzzy;
    }
    MarkFuzzy(m, "");
}

// Whether language k's text of id is a translation: the table says so by a
// cell that is not empty; without the table, a text that is only the base
// text again (as compile fills empty cells) is taken for none.
bool IsTranslation(const po_export::Sources& sources, uint16_t id, size_t k, size_t base, const std::u16string& text,
                   const std::u16string& baseText) {
    auto row = sources.rows.find(id);
    if (row != sources.rows.end() && k < row->second.texts.size()) return !row->second.texts[k].empty();
    return k == base || text != baseText;
}

int RunExportPo(const Arguments& a) {
    const std::string* out = nullptr;
    if (!OneInputAndOutput(a, "MLG file", "FILE.po", out)) return kUsage;
    const std::string* lang = a.Value("--lang");
    if (!lang) return UsageError(a.command, "export-po needs --lang K, the language index to translate");
    size_t k = 0;
    size_t base = 0;
    if (!ParseLanguageIndex(a.command, "--lang", *lang, k)) return kUsage;
    if (const std::string* b = a.Value("--base"))
        if (!ParseLanguageIndex(a.command, "--base", *b, base)) return kUsage;
    if (!files::DistinctFromInputs(out, {&a.positional[0], a.Value("--table"), a.Value("--previous"), a.Value("--ini")})) return kProblem;
    po_export::Sources sources;
    if (!po_export::Read(a, {base, k}, sources)) return kProblem;
    PreviousFile old;
    if (const std::string* p = a.Value("--previous"))
        if (!ReadPrevious(*p, old)) return kProblem;
    std::map<uint16_t, Previous>& previous = old.entries;
    const std::string& path = sources.path;
    const std::map<uint16_t, std::u16string> source = po_export::Translatable(sources, base);
    std::map<uint16_t, std::u16string> target = po_export::TextsOf(*sources.file.blocks[k]);
    // A stale translation, which compile leaves out, comes from the table,
    // fuzzy, with the base text it was made for as the previous msgid.
    for (const table::Row& row : sources.table.rows)
        if (k < row.texts.size() && sources.table.IsStale(row.id, k)) target[row.id] = row.texts[k];

    po::Catalog catalog;
    po::Message header;
    header.comments = {"Texts of " + toolplatform::FileName(path) + ", language " + std::to_string(k) +
                           ", translated from language " + std::to_string(base) + ".",
                       "msgctxt is the string id; zltlang import-po puts the translations back into the table."};
    std::string code = a.Value("--language") ? *a.Value("--language") : old.language;
    if (code.empty()) {
        uint32_t id = 0;
        if (k < sources.table.labels.size() && table::LabelLanguageId(sources.table.labels[k], id))
            code = locale_names::GettextCode(id);
    }
    const plural_rules::LanguageRule rule = plural_rules::RuleOf(k, &sources.table, a.Value("--ini"));
    std::string pluralForms;
    if (!sources.table.plurals.empty()) {
        pluralForms = "Plural-Forms: " + rule.text + "\n";
        if (!rule.known && !a.Value("--table")) {
            Say(path + ": the file has plural messages, but language " + std::to_string(k) +
                "'s plural rule is not known, so the forms it needs are not either: --table TABLE.tsv (a label "
                "with its language ID) or --ini SETTINGS gives it; nothing written");
            return kProblem;
        }
        if (!rule.known)
            Say(path + ": warning: language " + std::to_string(k) + " has " + rule.source +
                "; --ini or a language ID in its label (\"Name [0x0419]\") gives it its own");
    }
    header.strings = {po_export::HeaderFields(path, code, old.lastTranslator, old.languageTeam) + pluralForms +
                      "X-ZLTlang-Language: " + std::to_string(k) + "\n" + "X-ZLTlang-Base: " + std::to_string(base) +
                      "\n"};
    catalog.messages.push_back(header);

    const std::map<uint16_t, std::u16string> baseTexts = po_export::TextsOf(*sources.file.blocks[base]);
    Tally tally;
    for (const auto& [id, units] : source) {
        if (po_export::IsLaterForm(sources, id)) continue;
        po::Message m = po_export::Entry(id, units, sources);
        auto p = previous.find(id);
        if (const table::Plural* plural = po_export::PluralAt(sources, id)) {
            po_export::MakePlural(m, *plural, baseTexts, sources);
            TranslatePlural(m, *plural, rule, sources, k, target, p == previous.end() ? nullptr : &p->second, tally);
            MarkStale(m, sources, id, k, tally);
            if (p != previous.end()) p->second.used = true;
            catalog.messages.push_back(std::move(m));
            continue;
        }
        const std::u16string* translation = nullptr;
        auto it = target.find(id);
        if (it != target.end() && !it->second.empty() && IsTranslation(sources, id, k, base, it->second, units)) {
            if (po_export::HasUnpaired(it->second)) {
                Say(path + ": warning: id " + std::to_string(id) + " is exported untranslated: its text in language " +
                    std::to_string(k) + " holds an unpaired surrogate, which a PO file cannot carry");
            } else {
                translation = &it->second;
            }
        }
        if (p != previous.end()) p->second.used = true;
        if (p != previous.end() && p->second.plural) p = previous.end();
        Translate(m, units, translation, p == previous.end() ? nullptr : &p->second, tally);
        MarkStale(m, sources, id, k, tally);
        catalog.messages.push_back(std::move(m));
    }
    // What msgmerge keeps of the previous file: its obsolete entries, and
    // its translated entries whose ids are gone, made obsolete.
    for (const auto& [id, p] : previous)
        if (!p.used && !p.translation.empty() && !source.count(id) && !po_export::IsLaterForm(sources, id))
            catalog.obsolete.push_back(Obsolete(p.message));
    for (const std::string& o : old.obsolete) catalog.obsolete.push_back(o);
    if (!files::WriteOutput(out, po::Write(catalog))) return kProblem;
    std::fprintf(*out == "-" ? stderr : stdout, "%s: %zu translated, %zu fuzzy, %zu untranslated\n", out->c_str(),
                 tally.translated, tally.fuzzy, tally.untranslated);
    return kOk;
}

}  // namespace

extern const Command kExportPo = {
    "export-po",
    "zltlang export-po FILE.mlg --lang K [--base B] [--language CODE] [--table TABLE.tsv] [--ini SETTINGS] "
    "[--previous OLD.po] -o FILE.po",
    "Writes one PO file for translating language K: msgctxt is the string id, msgid the text in the\n"
    "base language (block 0 unless --base), msgstr the text in language K (empty when missing, or when\n"
    "it is only the base text again, as compile fills empty cells). Texts that are empty in the base\n"
    "language are left out. A text whose base form holds printf directives is marked c-format, so that\n"
    "msgfmt --check compares the directives of its translation. Translations whose leading or trailing\n"
    "line breaks or whose directives differ from the source are marked fuzzy, so that msgfmt --check\n"
    "accepts the file.\n"
    "\n"
    "  --lang K            the language index to translate\n"
    "  --base B            the language index of the source texts (0)\n"
    "  --language CODE     the Language header (also written as X-Language, which lconvert reads), for\n"
    "                      example ru or pt_BR; without it the previous file's, else the code of the\n"
    "                      language ID in the table's label\n"
    "  --table TABLE.tsv   the table the file was compiled from: its comments reach translators as #.\n"
    "                      lines, its format column overrides the c-format guess, its cells tell\n"
    "                      translations that are the same as the base text from filled ones, and its\n"
    "                      plural messages become msgid_plural entries with one msgstr[N] per form;\n"
    "                      translations made for an older base text (stale) are exported fuzzy with\n"
    "                      that text as #| msgid. Without it, the plural index compile stores in the\n"
    "                      file gives the plural messages\n"
    "  --ini SETTINGS      the settings file: language K's plural rule (PLURAL, or by its ID); without\n"
    "                      it the language ID in the table's label (\"Русский [0x0419]\") gives it\n"
    "  --previous OLD.po   the translator's previous file: where a base text has changed since, the\n"
    "                      translation is exported fuzzy with the old base text as #| msgid; its\n"
    "                      translations fill what language K lacks; as msgmerge does, its comments,\n"
    "                      Last-Translator and Language-Team, the #| lines of entries still fuzzy and\n"
    "                      its obsolete entries are kept, and entries of ids now gone become obsolete\n"
    "  -o FILE.po          the file to write (- for standard output)\n",
    {"--lang", "--base", "--language", "--table", "--previous", "--ini", "-o"},
    {},
    RunExportPo};

}  // namespace commands
