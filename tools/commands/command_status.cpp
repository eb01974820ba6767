// zltlang status: where each language of a table stands, as text and as one
// self-contained HTML page.
#include <cstdio>
#include <map>

#include "commands.h"
#include "files.h"
#include "inputs.h"
#include "plural_rules.h"
#include "text.h"
#include "tool_platform.h"
#include "words.h"

namespace commands {

namespace {

using namespace cli;
using words::Count;

// One text of the table as translators see it: a single row, or a plural
// message (its first form's row).
struct Item {
    // For a plural message this is the ID of its first form; the other forms follow it without
    // gaps.
    uint16_t id = 0;
    std::string name;
    std::u16string base;
    std::u16string translation;  // form 0 of a plural message
};

// Each message with a base text lands in exactly one of translated, stale, untranslated and
// shortOfForms, so their sizes add up to the number of texts to translate. overLimit is
// independent: a message there is usually in one of the others too.
struct LanguageStatus {
    size_t k = 0;
    std::string label;
    std::vector<Item> translated, stale, untranslated, overLimit, shortOfForms;
};

// A row may have fewer cells than the table has labels; a missing cell leaves its text empty
// instead of being read out of bounds.
Item ItemOf(const table::Row& row, size_t k) {
    Item item;
    item.id = row.id;
    item.name = row.name;
    if (!row.texts.empty()) item.base = row.texts[0];
    if (k < row.texts.size()) item.translation = row.texts[k];
    return item;
}

// Sorts every message into the lists of each language, starting at column 1 because column 0 holds
// the base texts. ini may be null, when no settings file was given.
std::vector<LanguageStatus> StatusOf(const table::Table& t, const std::string* ini) {
    std::vector<LanguageStatus> out;
    for (size_t k = 1; k < t.labels.size(); ++k) {
        LanguageStatus s;
        s.k = k;
        s.label = t.labels[k];
        const plural_rules::LanguageRule rule = plural_rules::RuleOf(k, &t, ini);
        for (const table::Row& row : t.rows) {
            const table::Plural* p = t.PluralOf(row.id);
            if (p && p->base != row.id) continue;  // counted with the message
            // One form beyond its own row's limit is enough to list the whole message, once. A
            // maxLength of 0 means no limit, and a text of exactly maxLength units still fits.
            // Lengths are in UTF-16 units, not characters.
            const bool over = [&] {
                for (size_t f = 0; f < (p ? p->forms : 1); ++f) {
                    const table::Row* r = t.RowOf(static_cast<uint16_t>(row.id + f));
                    if (r && r->maxLength && k < r->texts.size() && r->texts[k].size() > r->maxLength) return true;
                }
                return false;
            }();
            // Done before the check for an empty base text, so a translation that is too long is
            // reported even where there is nothing to translate.
            if (over) s.overLimit.push_back(ItemOf(row, k));
            if (row.texts.empty() || row.texts[0].empty()) continue;  // nothing to translate
            size_t present = 0;
            // The smaller number keeps the loop within the message's own rows. With a rule of 3
            // forms and a message of 2, needed is 2; the last condition below still finds the
            // message short.
            const size_t needed = p ? std::min<size_t>(rule.rule.forms, p->forms) : 1;
            for (size_t f = 0; f < needed; ++f) {
                const table::Row* r = t.RowOf(static_cast<uint16_t>(row.id + f));
                // The condition adds 1 or 0. A form without a row or without a cell for this
                // language counts as missing, like an empty text.
                present += r && k < r->texts.size() && !r->texts[k].empty();
            }
            // The order decides where a message goes when several conditions hold. With 2 of 3
            // needed forms present it is short of forms, but if it is also stale it is listed only
            // as stale. A single row never gets to the short list, as it needs just one text.
            if (present == 0)
                s.untranslated.push_back(ItemOf(row, k));
            else if (t.IsStale(row.id, k))
                s.stale.push_back(ItemOf(row, k));
            else if (present < needed || (p && rule.rule.forms > p->forms))
                s.shortOfForms.push_back(ItemOf(row, k));
            else
                s.translated.push_back(ItemOf(row, k));
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Works byte by byte on the source, so an "&" it writes itself is not escaped again. The bytes of
// UTF-8 characters beyond ASCII pass through unchanged.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A whole of 0 gives 0.00% instead of a division by zero; 1 of 3 gives 33.33%. The result serves
// both as text and as a CSS width.
std::string Percent(size_t part, size_t whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f%%", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return text;
}

// One section of a language: the number, and behind it the list of texts.
std::string List(const char* what, const char* kind, const std::vector<Item>& items, bool showTranslation) {
    // kind must be one of the class names in Page's style sheet, or the section loses its colour.
    // what and kind go in unescaped, so pass only fixed text. A details element folds without any
    // script.
    std::string out = "<details class=\"" + std::string(kind) + "\"><summary>" + Count(items.size(), "text") + " " +
                      what + "</summary>";
    if (!items.empty()) {
        out += "<table><tr><th>id</th><th>name</th><th>base text</th>";
        if (showTranslation) out += "<th>translation</th>";
        out += "</tr>";
        for (const Item& i : items) {
            // Html is applied last, over the result of Escape, so that no character of a text can
            // act as markup.
            out += "<tr><td>" + std::to_string(i.id) + "</td><td>" + Html(i.name) + "</td><td>" +
                   Html(table::Escape(i.base)) + "</td>";
            if (showTranslation) out += "<td>" + Html(table::Escape(i.translation)) + "</td>";
            out += "</tr>";
        }
        out += "</table>";
    }
    return out + "</details>\n";
}

// texts must be the count that the four exclusive lists add up to; the percentages and bar widths
// are shares of it.
std::string Page(const std::string& path, const std::vector<LanguageStatus>& languages, size_t texts) {
    const std::string name = toolplatform::FileName(path);
    std::string out =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Translation status of " + Html(name) +
        "</title>\n<style>\n"
        "body { font-family: sans-serif; margin: 1.5em; }\n"
        ".bar { display: flex; width: 40em; height: 1.4em; border: 1px solid #555; margin: .3em 0 .5em; }\n"
        ".bar div { height: 100%; }\n"
        ".translated { background: #3a3; } .stale { background: #e90; } .short { background: #c6c; }\n"
        ".untranslated { background: #ccc; } .over { background: #d33; }\n"
        "details { margin-left: 1em; } details.translated, details.stale, details.short, details.untranslated, "
        "details.over { background: none; }\n"
        "summary::before { content: \"\\25A0  \"; } details.translated summary::before { color: #3a3; }\n"
        "details.stale summary::before { color: #e90; } details.short summary::before { color: #c6c; }\n"
        "details.untranslated summary::before { color: #999; } details.over summary::before { color: #d33; }\n"
        "table { border-collapse: collapse; margin: .3em 0 .8em; } td, th { border: 1px solid #bbb; "
        "padding: .1em .4em; text-align: left; }\n"
        "</style></head><body>\n<h1>Translation status of " + Html(name) + "</h1>\n<p>" + Count(texts, "text") +
        " to translate.</p>\n";
    for (const LanguageStatus& s : languages) {
        out += "<h2>" + std::to_string(s.k) + " " + Html(s.label) + ": " + Percent(s.translated.size(), texts) +
               " translated</h2>\n<div class=\"bar\">";
        // Over-limit messages are left out because they overlap the other lists and would push the
        // bar past its full width. With 8 texts, of which 5 are translated, 1 stale and 2
        // untranslated, the parts are 62.50%, 12.50% and 25.00%.
        const std::pair<const char*, size_t> parts[] = {{"translated", s.translated.size()},
                                                        {"stale", s.stale.size()},
                                                        {"short", s.shortOfForms.size()},
                                                        {"untranslated", s.untranslated.size()}};
        for (const auto& [kind, n] : parts)
            if (n) out += "<div class=\"" + std::string(kind) + "\" style=\"width: " + Percent(n, texts) + "\"></div>";
        out += "</div>\n";
        out += List("translated", "translated", s.translated, true);
        out += List("stale (made for an older base text)", "stale", s.stale, true);
        out += List("short of plural forms", "short", s.shortOfForms, true);
        // A translation column would be empty in every row here, so it is left out.
        out += List("untranslated", "untranslated", s.untranslated, false);
        out += List("over their length limit", "over", s.overLimit, true);
    }
    return out + "</body></html>\n";
}

int RunStatus(const Arguments& a) {
    if (a.positional.size() != 1) return UsageError(a.command, "status takes one table");
    const std::string& path = a.positional[0];
    const std::string* html = a.Value("--html");
    // The counts below go to standard output, where a page would be mixed with them.
    if (html && *html == "-") return UsageError(a.command, "--html names the page to write; it cannot be -");
    std::string bytes;
    table::Table t;
    if (!inputs::ReadTableFor(html, path, bytes, t)) return kProblem;
    const std::vector<LanguageStatus> languages = StatusOf(t, a.Value("--ini"));
    size_t texts = 0;
    for (const table::Row& row : t.rows) {
        const table::Plural* p = t.PluralOf(row.id);
        // The same choice as in StatusOf: first forms and single rows with a base text. Change
        // both together, or the lists no longer add up to texts.
        if ((!p || p->base == row.id) && !row.texts.empty() && !row.texts[0].empty()) ++texts;
    }
    std::printf("%s: %s to translate from language 0 (%s)\n", path.c_str(), Count(texts, "text").c_str(),
                t.labels[0].c_str());
    for (const LanguageStatus& s : languages) {
        std::printf("  %zu %s: %zu translated, %zu stale, %zu untranslated, %zu over their length limit",
                    s.k, s.label.c_str(), s.translated.size(), s.stale.size(), s.untranslated.size(),
                    s.overLimit.size());
        // Without plural messages this number is always 0, so it is not printed.
        if (!t.plurals.empty()) std::printf(", %zu plural messages short of forms", s.shortOfForms.size());
        std::printf("\n");
    }
    // The counts are already printed by now, so a page that cannot be written changes only the
    // exit code.
    if (html && !files::WriteOutput(html, Page(path, languages, texts))) return kProblem;
    return kOk;
}

}  // namespace

// RunStatus looks up both options by these exact spellings, so renaming one means changing it
// there as well.
extern const Command kStatus = {
    "status",
    "zltlang status TABLE.tsv [--ini SETTINGS] [--html OUT.html]",
    "Says per language of a table how many texts are translated, stale (made for an older base text,\n"
    "as the source column records), untranslated and over their length limit, and how many plural\n"
    "messages lack forms their language's rule needs. A plural message counts as one text.\n"
    "\n"
    "  --ini SETTINGS  the settings file: each language's plural rule (else the ID in its label)\n"
    "  --html OUT.html also write one self-contained page (no scripts, no other files) with a bar per\n"
    "                  language and, behind each number, the list of its texts\n",
    {"--ini", "--html"},
    {},
    RunStatus};

}  // namespace commands
