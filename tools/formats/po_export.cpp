/*
 * Turns the texts of one language of an MLG file into PO entries, and gets ids and length limits
 * back out of such entries. Read comes first and fills the Sources that the other steps take as
 * const. Translatable then picks the texts, and its map supplies both the base text for Entry and
 * the plural text for MakePlural. Entry has to run before MakePlural, which builds on the msgid
 * and the flags already set. The writers and readers of references, contexts and limit notes form
 * pairs, so a change to one spelling needs the same change on the other side.
 */
#include "po_export.h"

#include "inputs.h"
#include "printf_format.h"
#include "text.h"
#include "tool_platform.h"
#include "words.h"

namespace po_export {

bool Read(const cli::Arguments& a, const std::vector<size_t>& wanted, Sources& s) {
    s.path = a.positional[0];
    if (!inputs::ReadMlg(s.path, s.bytes, s.file)) return false;
    for (size_t k : wanted) {
        if (k >= s.file.present) {
            words::Say(s.path + ": there is no block for language " + std::to_string(k) +
                       " (the file has blocks 0 to " + std::to_string(s.file.present - 1) + ")");
            return false;
        }
    }
    if (const std::string* tablePath = a.Value("--table")) {
        std::string bytes;
        table::Table t;
        if (!inputs::ReadTable(*tablePath, bytes, t)) return false;
        // When rows share an id the first one wins, as emplace leaves an existing key alone.
        for (const table::Row& row : t.rows) s.rows.emplace(row.id, row);
        s.table = std::move(t);
    } else if (s.file.index) {
        // The plural messages and language IDs that compile recorded.
        std::vector<std::string> lost;
        // On this path rows stays empty, so Entry finds no name, comment, mark or limit:
        // references become "id:ID" and the format is judged from the text alone.
        const table::Table t = catalogue::ToTable(s.file, std::vector<uint8_t>(s.bytes), lost);
        s.table.labels = t.labels;
        s.table.languageIds = t.languageIds;
        s.table.plurals = t.plurals;
    }
    return true;
}

std::map<uint16_t, std::u16string> TextsOf(const mlg::Block& block) {
    std::map<uint16_t, std::u16string> texts;
    for (const mlg::Entry& e : block.entries) texts.emplace(e.id, catalogue::Visible(e.text));
    return texts;
}

bool HasUnpaired(const std::u16string& units) {
    bool lossy = false;
    text::Utf16ToUtf8(units, &lossy);
    return lossy;
}

// The block of base is dereferenced unchecked, so base must be among the languages that Read was
// given as wanted.
std::map<uint16_t, std::u16string> Translatable(const Sources& sources, size_t base) {
    std::map<uint16_t, std::u16string> texts;
    for (auto& [id, units] : TextsOf(*sources.file.blocks[base])) {
        if (units.empty()) continue;  // nothing to translate
        if (HasUnpaired(units)) {
            words::Say(sources.path + ": warning: id " + std::to_string(id) + " is left out: its text in language " +
                       std::to_string(base) + " holds an unpaired surrogate, which a PO file cannot carry");
            continue;
        }
        texts.emplace(id, std::move(units));
    }
    return texts;
}

std::string HeaderFields(const std::string& path, const std::string& language, const std::string& lastTranslator,
                         const std::string& languageTeam) {
    const std::string name = toolplatform::FileName(path);
    return "Project-Id-Version: " + name + "\n" + "PO-Revision-Date: " + toolplatform::UtcNow() + "\n" +
           "Last-Translator: " + lastTranslator + "\n" + "Language-Team: " + languageTeam + "\n" +
           "Language: " + language + "\n" + "MIME-Version: 1.0\n" + "Content-Type: text/plain; charset=UTF-8\n" +
           "Content-Transfer-Encoding: 8bit\n" + "X-Generator: zltlang\n" +
           (language.empty() ? std::string() : "X-Language: " + language + "\n");
}


std::string Reference(const std::string& name, uint16_t id) {
    return (name.empty() ? std::string("id") : name) + ":" + std::to_string(id);
}

namespace {

// "NAME:ID" or "id:ID".
bool IdFromToken(std::string_view token, uint16_t& id) {
    // The last colon splits the token, so "MENU_OPEN:12" gives 12. A token without a colon, or
    // with nothing before it, is refused, and the bound of 65535 makes the cast below lossless.
    const size_t colon = token.rfind(':');
    uint32_t value = 0;
    if (colon == std::string_view::npos || colon == 0 ||
        !(token.substr(0, colon) == "id" || table::IsIdentifier(token.substr(0, colon))) ||
        !text::ParseUnsigned(std::string(token.substr(colon + 1)), 65535, value))
        return false;
    id = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool IdFromContext(const std::string& context, uint16_t& id) {
    uint32_t value = 0;
    if (text::ParseUnsigned(context, 65535, value)) {
        id = static_cast<uint16_t>(value);
        return true;
    }
    return IdFromToken(context, id);
}

const char kLimitNote[] = "Maximum length: ";

std::string LimitNote(size_t limit) { return kLimitNote + std::to_string(limit) + " UTF-16 units."; }

// Accepts exactly what LimitNote writes, from the first character to the last. In "Maximum length:
// 40 UTF-16 units." the prefix takes 16 characters, the next space is at 18, and the "40" between
// them is the limit. Zero is refused, as Entry writes no note for it.
bool LimitFromNote(const std::string& note, uint32_t& limit) {
    const std::string prefix = kLimitNote;
    if (note.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t end = note.find(' ', prefix.size());
    return end != std::string::npos && note.compare(end, std::string::npos, " UTF-16 units.") == 0 &&
           text::ParseUnsigned(note.substr(prefix.size(), end - prefix.size()), 65535, limit) && limit > 0;
}

bool IdFromReferences(const po::Message& m, uint16_t& id) {
    for (const std::string& line : m.references) {
        std::string_view rest = line;
        while (!rest.empty()) {
            const size_t space = rest.find_first_of(" \t");
            const std::string_view token = rest.substr(0, space);
            if (IdFromToken(token, id)) return true;
            // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing
            // away and the last token would be read forever. Repeated blanks only give empty
            // tokens, which IdFromToken refuses.
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
    }
    return false;
}

po::Message Entry(uint16_t id, const std::u16string& base, const Sources& sources) {
    po::Message m;
    m.hasContext = true;
    // The plain decimal form is the one IdFromContext tries first.
    m.context = std::to_string(id);
    m.id = text::Utf16ToUtf8(base);
    table::FormatMark mark = table::FormatMark::kAuto;
    auto row = sources.rows.find(id);
    const bool named = row != sources.rows.end() && !row->second.name.empty();
    m.references.push_back(Reference(named ? row->second.name : std::string(), id));
    if (row != sources.rows.end()) {
        mark = row->second.format;
        std::string_view comment = row->second.comment;
        // Each line of the comment becomes its own "#." line, because a line break inside one
        // would end the PO comment early. Other control characters turn into spaces for the same
        // reason. A final line break adds no empty line: "a\nb\n" gives "a" and "b".
        while (!comment.empty()) {
            const size_t cut = comment.find('\n');
            std::string line(comment.substr(0, cut));
            for (char& c : line)
                if (static_cast<unsigned char>(c) < 0x20) c = ' ';
            m.extracted.push_back(std::move(line));
            if (cut == std::string_view::npos) break;
            comment.remove_prefix(cut + 1);
        }
    }
    // An explicit mark overrides the text: kC flags even a text without directives, and kNone
    // writes the opposite flag. With kAuto a text that is no format gets neither flag, which
    // leaves MakePlural free to add one.
    if (mark == table::FormatMark::kC || (mark == table::FormatMark::kAuto && printf_format::IsFormat(base)))
        m.flags.push_back("c-format");
    else if (mark == table::FormatMark::kNone)
        m.flags.push_back("no-c-format");
    // Weblate's flag for the longest translation, and a note that gettext's
    // tools keep where they drop the flag.
    if (row != sources.rows.end() && row->second.maxLength) {
        m.flags.push_back("max-length:" + std::to_string(row->second.maxLength));
        m.extracted.push_back(LimitNote(row->second.maxLength));
    }
    return m;
}

bool IsFormatEntry(const po::Message& m) { return m.HasFlag("c-format"); }

const table::Plural* PluralAt(const Sources& sources, uint16_t id) {
    const table::Plural* p = sources.table.PluralOf(id);
    // For a plural message with base 100 and three forms, id 100 returns it, while 101 and 102
    // return null here and are true in IsLaterForm. An id outside any plural message gives null
    // here and false there.
    return p && p->base == id ? p : nullptr;
}

bool IsLaterForm(const Sources& sources, uint16_t id) {
    const table::Plural* p = sources.table.PluralOf(id);
    return p && p->base != id;
}

void MakePlural(po::Message& m, const table::Plural& p, const std::map<uint16_t, std::u16string>& base,
                const Sources& sources) {
    m.hasPlural = true;
    std::u16string plural;
    if (p.forms > 1) {
        auto it = base.find(static_cast<uint16_t>(p.base + 1));
        // Form 1 may be absent from base, since Translatable drops empty texts and those with
        // unpaired surrogates. The msgid then serves as the plural too.
        if (it != base.end()) plural = it->second;
    }
    if (plural.empty()) text::Utf8ToUtf16(m.id, plural);
    m.idPlural = text::Utf16ToUtf8(plural);
    auto row = sources.rows.find(p.base);
    const table::FormatMark mark = row == sources.rows.end() ? table::FormatMark::kAuto : row->second.format;
    // Covers pairs such as "One file" and "%d files", where Entry saw no directive in the
    // singular. The IsFormatEntry test keeps the flag from being added twice, and a mark of kNone
    // keeps its "no-c-format".
    if (mark == table::FormatMark::kAuto && !IsFormatEntry(m) && printf_format::IsFormat(plural))
        m.flags.push_back("c-format");
}

}  // namespace po_export
