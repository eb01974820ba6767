/*
 * Checks a language settings file against what the library needs to load it, and places each
 * problem at a line and column. The file is read two ways: values come through the platform's
 * profile reader, as the library gets them, while a Locator splits the raw bytes into lines and
 * only answers where a key stands. Reading joins the two and appends to the shared Report. Check
 * must get a usable NumberLangs from [main] before it can walk the language sections. The code
 * page helpers at the end work by trial conversion and need no settings file.
 */
#include "settings_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/platform.h"
#include "text.h"
#include "values.h"

namespace settings {

namespace {

const unsigned kValueCapacity = 256;  // as the library reads every value
const char kMissing[] = "ERROR";
const size_t kMaxSections = 65536;   // an MLG file has no more language indexes
const size_t kMaxMissingInARow = 10;

// Where a key stands, for the report: the first section of a name and the
// first key of a name in it, names compared without regard to ASCII case.
struct Locator {
    std::vector<std::string> lines;

    // A CR, an LF or a CR LF pair each end one line, so the index in lines plus 1 is the line
    // number an editor shows. The last line is added even when it is empty, so lines has at least
    // one entry.
    explicit Locator(const std::string& bytes) {
        std::string line;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            } else {
                line.push_back(c);
            }
        }
        lines.push_back(line);
    }

    static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == 0x1A; }
    // start receives how many blanks were cut from the front; Key needs it to turn an offset in
    // the trimmed text back into one in the raw line.
    static std::string Trim(const std::string& s, size_t& start) {
        size_t b = 0, e = s.size();
        while (b < e && Blank(s[b])) ++b;
        while (e > b && Blank(s[e - 1])) --e;
        start = b;
        return s.substr(b, e - b);
    }
    // Folds only A to Z by hand, so the result does not depend on the locale and bytes above 0x7F
    // must match exactly.
    static bool Same(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
            if (x != y) return false;
        }
        return true;
    }

    // Line (1-based) of "[section]"; 0 when absent.
    unsigned Section(const std::string& section) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            size_t start;
            const std::string t = Trim(lines[i], start);
            if (t.size() >= 2 && t[0] == '[') {
                // The last bracket closes the name and what follows it is ignored: "[ Main ] x"
                // matches main. A line with no closing bracket is passed over as if it were no
                // header.
                const size_t close = t.rfind(']');
                if (close == std::string::npos) continue;
                size_t ignored;
                if (Same(Trim(t.substr(1, close - 1), ignored), section)) return static_cast<unsigned>(i + 1);
            }
        }
        return 0;
    }

    // Line and column of the value of key; false when not found.
    bool Key(const std::string& section, const std::string& key, unsigned& line, unsigned& column) const {
        const unsigned from = Section(section);
        if (from == 0) return false;
        // from is a 1-based line number, so used as an index it is already the line after the
        // header. The search ends at the next line that starts with a bracket, so a later section
        // of the same name is not searched.
        for (size_t i = from; i < lines.size(); ++i) {
            size_t start;
            const std::string t = Trim(lines[i], start);
            if (!t.empty() && t[0] == '[') return false;
            const size_t equals = t.find('=');
            if (equals == std::string::npos) continue;
            size_t ignored;
            if (!Same(Trim(t.substr(0, equals), ignored), key)) continue;
            // For "  ID = 1033" start is 2 and the equals sign is at 3 in the trimmed text, which
            // gives 6; skipping the blank gives 7, reported as column 8.
            size_t valueStart = start + equals + 1;
            while (valueStart < lines[i].size() && Blank(lines[i][valueStart])) ++valueStart;
            line = static_cast<unsigned>(i + 1);
            column = text::ColumnOf(lines[i], 0, valueStart);
            return true;
        }
        return false;
    }
};

// Holds references only, so the path, the Locator and the Report must outlive it. In Check all
// three do.
struct Reading {
    const std::string& path;
    const Locator& where;
    Report& report;

    // Like the library: the default "ERROR", 256 bytes, and a value equal to
    // the default counts as missing.
    bool Value(const std::string& section, const std::string& key, std::string& value) {
        char buffer[kValueCapacity];
        PlatformProfileRead(section.c_str(), key.c_str(), kMissing, buffer, kValueCapacity, path.c_str());
        // The caller's string is overwritten even when the key is missing; it then holds the
        // default, so the result must be tested before the value is used.
        value = buffer;
        return CompareText(buffer, kMissing) != 0;
    }

    // An empty key, or one the Locator cannot find, puts the finding at the section's header in
    // column 1. When the section is absent too, line and column are both 0, which means the file
    // as a whole.
    void Add(bool error, const std::string& section, const std::string& key, std::string what) {
        diag::Diagnostic f;
        f.file = path;
        f.severity = error ? diag::Severity::kError : diag::Severity::kWarning;
        f.message = std::move(what);
        if (key.empty() || !where.Key(section, key, f.line, f.column)) {
            f.line = where.Section(section);
            f.column = f.line ? 1 : 0;
        }
        report.findings.push_back(std::move(f));
    }
};

// Three digits are a minimum, not a limit: 7 gives Lang007 and 1000 gives Lang1000.
std::string SectionName(size_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "Lang%03zu", k);
    return name;
}

std::string Hex(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

// CutComment works in place on a terminated buffer, so it gets a writable copy. The result ends at
// the first zero byte left in that buffer.
std::string Cut(std::string value) {
    std::vector<char> buffer(value.begin(), value.end());
    buffer.push_back(0);
    CutComment(buffer.data());
    return buffer.data();
}

uint32_t Number(const std::string& value) { return ParseNumber(value.c_str()); }

std::string Converted(int32_t codePage, const std::u16string& units) {
    std::basic_string<ZLTchar> in(units.begin(), units.end());
    // The first call only asks for the size, which counts the terminator: "A" in a single-byte
    // code page needs 2 bytes and yields a string of 1. A refused conversion gives an empty
    // string, which the callers take as the sign of failure.
    const int needed = PlatformConvertToCodePage(codePage, in.c_str(), nullptr, 0);
    if (needed <= 0) return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    const int written = PlatformConvertToCodePage(codePage, in.c_str(), &out[0], needed);
    out.resize(written > 0 ? static_cast<size_t>(written) - 1 : 0);  // without the terminator
    return out;
}

}  // namespace

bool CodePageKnown(int32_t codePage) { return !Converted(codePage, u"A").empty(); }

size_t CountUnrepresentable(int32_t codePage, const std::u16string& units, std::vector<char32_t>* found) {
    const std::string fallback = Converted(codePage, u"?");
    const std::string replacement = Converted(codePage, u"\uFFFD");
    if (fallback.empty()) return 0;
    size_t count = 0;
    // Only the part before the first zero unit counts. Without one, find gives npos, the largest
    // size_t, and the minimum is the whole text.
    const size_t end = std::min(units.size(), units.find(u'\0'));
    for (size_t at = 0; at < end;) {
        size_t length;
        const char32_t c = text::CharacterAt(units, at, length);
        const std::u16string one = units.substr(at, length);
        at += length;
        // A real question mark converts to the fallback bytes without any loss, so it must not
        // reach the comparison below.
        if (c == '?') continue;
        const std::string bytes = Converted(codePage, one);
        // A character outside the BMP is two UTF-16 units, and a converter that replaces each unit
        // gives two fallbacks.
        bool lost = bytes == fallback || bytes == fallback + fallback;
        if (c != 0xFFFD && bytes == replacement) lost = true;
        if (!lost) continue;
        ++count;
        if (found) found->push_back(c);
    }
    return count;
}

// Problems become findings, not a failed call. The report's loads field is set only at the end:
// the early returns leave it at its default. It turns false for a missing key or section, while a
// DefaultLanguage out of range, a repeated ID or an unknown code page is reported but does not
// change it.
Report Check(const std::string& path) {
    Report report;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diag::Diagnostic f = diag::Unplaced(std::string("cannot read the file: ") + std::strerror(errno));
        f.file = path;
        report.findings.push_back(std::move(f));
        return report;
    }
    std::stringstream all;
    all << in.rdbuf();
    const Locator where(all.str());
    report.readable = true;
    Reading read{path, where, report};
    bool loads = true;

    std::string value;
    if (!read.Value("main", "NumberLangs", value)) {
        read.Add(true, "main", "", "[main] has no key NumberLangs: the library refuses the file");
        return report;
    }
    // The parsed number is unsigned; the cast makes 0xFFFFFFFF into -1, so the test below also
    // refuses values from 0x80000000 up.
    report.numberLangs = static_cast<int32_t>(Number(value));
    if (report.numberLangs <= 0) {
        read.Add(true, "main", "NumberLangs",
                 "NumberLangs \"" + value + "\" reads as " + std::to_string(report.numberLangs) +
                     "; it must be 1 or more: the library refuses the file");
        return report;
    }

    if (!read.Value("main", "DefaultLanguage", value)) {
        read.Add(true, "main", "", "[main] has no key DefaultLanguage: the library refuses the file");
        loads = false;
    } else {
        report.defaultLanguage = static_cast<int32_t>(Number(value));
        if (report.defaultLanguage < 0 || report.defaultLanguage >= report.numberLangs) {
            read.Add(true, "main", "DefaultLanguage",
                     "DefaultLanguage is " + std::to_string(report.defaultLanguage) +
                         ", but the languages are numbered 0 to " + std::to_string(report.numberLangs - 1) +
                         " (it is a language index, not an ID): no language is active and lookups fail");
        }
    }

    size_t sections = static_cast<size_t>(report.numberLangs);
    if (sections > kMaxSections) {
        read.Add(true, "main", "NumberLangs",
                 "NumberLangs is " + std::to_string(report.numberLangs) +
                     "; an MLG file holds at most 65536 languages, only the first 65536 sections are checked");
        sections = kMaxSections;
    }
    std::map<uint32_t, size_t> ids;
    size_t missingInARow = 0;
    for (size_t k = 0; k < sections; ++k) {
        const std::string name = SectionName(k);
        Language language;
        language.index = k;
        language.section = name;
        std::string nameValue, idValue, acpValue;
        const bool hasName = read.Value(name, "NAME", nameValue);
        const bool hasId = read.Value(name, "ID", idValue);
        const bool hasAcp = read.Value(name, "ACP", acpValue);
        language.complete = hasName && hasId && hasAcp;
        if (!language.complete) loads = false;
        // The Locator tells an absent section from one that is there but has none of the keys: the
        // first gives a single finding, the second one for each key.
        if (!hasName && !hasId && !hasAcp && where.Section(name) == 0) {
            read.Add(true, name, "", "there is no section [" + language.section + "]: the library refuses the file");
            // Keeps a far too large NumberLangs from flooding the report. With NumberLangs 100 and
            // nothing from Lang003 on, Lang003 to Lang012 are reported, one finding covers the
            // rest up to Lang099, and languages ends with 13 entries.
            if (++missingInARow == kMaxMissingInARow && k + 1 < sections) {
                read.Add(true, name, "",
                         "the sections after [" + language.section + "] up to [" + SectionName(sections - 1) +
                             "] are not checked");
                report.languages.push_back(language);
                break;
            }
            report.languages.push_back(language);
            continue;
        }
        missingInARow = 0;
        for (auto [has, key] : {std::pair<bool, const char*>{hasName, "NAME"}, {hasId, "ID"}, {hasAcp, "ACP"}})
            if (!has)
                read.Add(true, name, "", "[" + language.section + "] has no key " + key + ": the library refuses the file");
        if (hasName) language.name = Cut(nameValue);
        if (hasId) {
            language.id = Number(idValue);
            // emplace keeps the entry already there, so every repeat is reported against the first
            // section that has the ID.
            auto [it, added] = ids.emplace(language.id, k);
            if (!added)
                read.Add(true, name, "ID",
                         "the ID " + Hex(language.id) + " is also the ID of " + SectionName(it->second) +
                             ": SetActiveLanguage can never select this language");
        }
        if (hasAcp) {
            language.codePage = static_cast<int32_t>(Number(acpValue));
            language.codePageKnown = CodePageKnown(language.codePage);
            if (!language.codePageKnown)
                read.Add(true, name, "ACP",
                         "the code page " + std::to_string(language.codePage) +
                             " is not known: GetLanguageStringA gives this language's texts as empty texts");
        }
        report.languages.push_back(language);
    }
    report.loads = loads;
    return report;
}

}  // namespace settings
