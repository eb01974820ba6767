/*
 * Runs the library's own INI reader and value parsers over a settings file and turns what would
 * spoil a load or a later lookup into findings with a line and column. Check decodes the file once
 * into a Locator; Reading ties that text, the path and the report together, and the helpers read
 * and report through it. [main] comes first, because its language count decides how many sections
 * are visited. Each section then passes through Value, CheckKeys and CheckPlural in that order,
 * since the plural rule can depend on the ID that CheckKeys stores. Converted underlies both code
 * page questions.
 */
#include "settings_check.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/platform_text.h"
#include "support/ini.h"
#include "support/plural.h"
#include "support/settings_format.h"
#include "support/value_text.h"
#include "text.h"
#include "tool_platform.h"
#include "words.h"

namespace settings {

namespace {

// Bounds the section loop in Check, however large a NumberLangs the file gives.
const size_t kMaxSections = kMaxLanguages;
// Keeps a wrong count from flooding the report: with NumberLangs 5000 and only [Lang000] present,
// ten absent sections are reported, then one closing finding, and the loop ends.
const size_t kMaxMissingInARow = 10;
const unsigned kLongValueCapacity = 65536;  // to tell how long a cut value is

// Where a key stands, for the report: found as the reader finds it (the
// first section of a name and the first key of a name in it).
struct Locator {
    // The decoded text, not the raw file. The offsets that the INI functions return here index
    // this string, so the two must not be mixed.
    std::string bytes;

    // 1-based line of the byte at offset.
    unsigned LineOf(size_t offset) const {
        unsigned number = 1;
        size_t position = 0;
        IniLine line;
        while (IniNextLine(bytes.data(), bytes.size(), &position, &line) && line.whole.end <= offset) ++number;
        return number;
    }

    // Line of "[section]"; 0 when absent.
    unsigned Section(const std::string& section) const {
        // The null key asks for the section alone, so only the section fields of where are looked
        // at afterwards.
        IniKeyLocation where;
        IniFindKey(bytes.data(), bytes.size(), section.c_str(), nullptr, &where);
        return where.sectionFound ? LineOf(where.sectionAt) : 0;
    }

    // Line and column of the value of key; false when it has none.
    bool Key(const std::string& section, const std::string& key, unsigned& line, unsigned& column) const {
        // A key that stands there without a value also gives false, with line and column
        // untouched; Add then falls back to the section's line.
        IniKeyLocation where;
        IniFindKey(bytes.data(), bytes.size(), section.c_str(), key.c_str(), &where);
        if (!where.keyFound || !where.key.hasValue) return false;
        line = LineOf(where.key.whole.begin);
        column = text::ColumnOf(bytes, where.key.whole.begin, where.key.value.begin);
        return true;
    }
};

// Holds references only, so the path, the locator and the report must outlive it. In Check they
// do: all of them last until the function returns.
struct Reading {
    const std::string& path;
    const Locator& where;
    Report& report;

    // Like the library: the default "ERROR", 256 bytes, and a value equal to
    // the default counts as missing. A longer value is a warning.
    bool Value(const std::string& section, const std::string& key, std::string& value) {
        // The small buffer is deliberate: it cuts a long value where the library cuts it, so the
        // later checks judge the same bytes.
        char buffer[kValueCapacity];
        IniReadValue(where.bytes.data(), where.bytes.size(), section.c_str(), key.c_str(), kMissing, buffer,
                     kValueCapacity);
        value = buffer;
        // A full buffer may hold a cut value or one that just fits, so the value is read again
        // with more room. At a capacity of 256, a value of 255 bytes gives the same length twice
        // and no warning, while one of 300 bytes is reported. The second read can be cut as well,
        // hence "or more" in the message.
        if (value.size() + 1 == kValueCapacity) {
            std::vector<char> whole(kLongValueCapacity);
            IniReadValue(where.bytes.data(), where.bytes.size(), section.c_str(), key.c_str(), kMissing, whole.data(),
                         kLongValueCapacity);
            const size_t length = std::strlen(whole.data());
            if (length > value.size())
                Add(false, section, key,
                    "the value of " + key + " in [" + section + "] is " + std::to_string(length) +
                        (length + 1 == kLongValueCapacity ? " bytes or more" : " bytes") +
                        "; the library reads only the first " + std::to_string(kValueCapacity - 1));
        }
        // For an absent key the buffer, and so value, holds the default text. Callers must look at
        // this result before they use value.
        return SettingsValuePresent(buffer, PlatformIsLeadByte);
    }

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

// As the library's CutComment: without a "//" comment, blanks collapsed.
std::string Cut(std::string value) {
    // Both helpers return the new length, which resize then applies. The comment goes first, so
    // that the blanks before it are at the end of the text when blanks are collapsed.
    value.resize(CutAnsiComment(&value[0], PlatformIsLeadByte));
    std::string cut(value.size() + 1, '\0');
    cut.resize(CollapseBlanks(value.data(), value.size(), &cut[0]));
    return cut;
}

// As the library's ParseNumber.
uint32_t Number(const std::string& value) { return ParseCleanNumber(Cut(value).c_str(), PlatformIsLeadByte); }

// True when the library reads value as 0 although it does not say 0 ("0",
// "+0", "0x0", with a comment or not): a word, or nothing at all.
bool ReadsAsZeroUnsaid(const std::string& value) {
    // A nonzero result settles it at once. Otherwise the prefix is skipped and the rest must be
    // zeros: "0x0" leaves "0" and counts as said, "abc" does not, and neither does "0x", which is
    // too short for the prefix rule and fails at the "x".
    if (Number(value) != 0) return false;
    const std::string v = Cut(value);
    size_t at = 0;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        at = 2;
    else if (!v.empty() && (v[0] == '+' || v[0] == '-'))
        at = 1;
    // Nothing is left to say zero: the value was empty, only a comment, or a lone sign.
    if (at >= v.size()) return true;
    for (; at < v.size(); ++at)
        if (v[at] != '0') return true;
    return false;
}

// Lines that start like a section header but that the reader takes for no
// section, so that the lines below stay in the section before.
void CheckSectionHeaders(const std::string& bytes, const std::string& path, Report& report) {
    unsigned number = 0;
    size_t position = 0;
    IniLine line;
    while (IniNextLine(bytes.data(), bytes.size(), &position, &line)) {
        // Counted before the test below, so that lines passed over keep the number in step with
        // the file.
        ++number;
        const IniSpan c = line.content;
        // Blank lines, lines that do not begin with a bracket, and headers the reader accepts are
        // all in order. What remains opens a bracket without becoming a section.
        if (c.end == c.begin || bytes[c.begin] != '[' || line.isSection) continue;
        diag::Diagnostic d = diag::AtLine(number, text::ColumnOf(bytes, line.whole.begin, c.begin),
                                          "\"" + bytes.substr(c.begin, std::min<size_t>(c.end - c.begin, 40)) +
                                              "\" is no section header (it lacks the closing \"]\"): the library "
                                              "reads the lines below it as part of the section before");
        d.file = path;
        report.findings.push_back(std::move(d));
    }
}

// A number the library reads as 0 without the file saying 0.
void CheckNumber(Reading& read, const std::string& section, const std::string& key, const std::string& value,
                 const std::string& what, const std::string& zero) {
    // The finding is an error, but Check's loads flag is not cleared for it, because the library
    // goes on with the zero.
    if (!ReadsAsZeroUnsaid(value)) return;
    read.Add(true, section, key, what + " \"" + value + "\" is not a number: the library reads it as " + zero);
}

// Converts in two calls: the first, without a buffer, asks for the size including the terminator,
// the second fills the buffer. For u"A" in a single-byte code page both give 2 and one byte is
// kept. An empty result means that the converter gave nothing, which CodePageKnown and
// CountUnrepresentable take as an unknown code page.
std::string Converted(int32_t codePage, const std::u16string& units) {
    std::basic_string<ZLTchar> in(units.begin(), units.end());
    const int needed = PlatformConvertToCodePage(codePage, in.c_str(), nullptr, 0);
    if (needed <= 0) return std::string();
    std::string out(static_cast<size_t>(needed), '\0');
    const int written = PlatformConvertToCodePage(codePage, in.c_str(), &out[0], needed);
    out.resize(written > 0 ? static_cast<size_t>(written) - 1 : 0);  // without the terminator
    return out;
}

// The keys of one language's section, as read.
struct SectionValues {
    // A flag that is false means that its string holds the default text of the reader, not a value
    // of the file. The strings are references and must outlive the call.
    bool hasName, hasId, hasAcp;
    const std::string& name;
    const std::string& id;
    const std::string& acp;
};

// The keys of a section that is there: each present, the ID unique, the
// code page known, the numbers numbers.
void CheckKeys(Reading& read, const SectionValues& v, std::map<uint32_t, size_t>& ids, Language& language) {
    const std::string& name = language.section;
    // The finding is added with an empty key because an absent key has no place of its own; it
    // lands on the section's line.
    for (auto [has, key] :
         {std::pair<bool, const char*>{v.hasName, kNameKey}, {v.hasId, kIdKey}, {v.hasAcp, kCodePageKey}})
        if (!has) read.Add(true, name, "", "[" + name + "] has no key " + key + ": the library refuses the file");
    if (v.hasName) language.name = Cut(v.name);
    if (v.hasId) {
        language.id = Number(v.id);
        CheckNumber(read, name, kIdKey, v.id, "the ID", "0x0000");
        // emplace keeps the first section that used an ID, so later ones are all reported against
        // that one. A word read as ID 0 enters the map too: two sections with the IDs "abc" and
        // "xyz" each get a number finding, and the second also a duplicate finding.
        auto [it, added] = ids.emplace(language.id, language.index);
        if (!added)
            read.Add(true, name, kIdKey,
                     "the ID " + words::Hex4(language.id) + " is also the ID of " + words::SectionName(it->second) +
                         ": SetActiveLanguage can never select this language");
    }
    if (v.hasAcp) {
        language.codePage = static_cast<int32_t>(Number(v.acp));
        CheckNumber(read, name, kCodePageKey, v.acp, "the code page", "0");
        // Tested even when the value was a word and the code page became 0; the converter decides
        // about 0 like about any other number.
        language.codePageKnown = CodePageKnown(language.codePage);
        if (!language.codePageKnown)
            read.Add(true, name, kCodePageKey,
                     "the code page " + std::to_string(language.codePage) +
                         " is not known: GetLanguageStringA gives this language's texts as empty texts");
    }
}

// The language's plural rule as the library takes it: PLURAL (read whole,
// up to 4 KiB; comment cut, as NAME's) when present, else the built-in rule
// of its ID, else the default.
void CheckPlural(Reading& read, Language& language) {
    // PLURAL has a capacity of its own and is read here directly, because Value would cut it at
    // the shorter limit of the other keys.
    std::vector<char> whole(kPluralValueCapacity);
    IniReadValue(read.where.bytes.data(), read.where.bytes.size(), language.section.c_str(), kPluralKey, kMissing,
                 whole.data(), kPluralValueCapacity);
    const std::string value = whole.data();
    PluralRule rule;
    if (SettingsValuePresent(whole.data(), PlatformIsLeadByte)) {
        // A value that fills the buffer is treated as too long, even one that just fits. With a
        // capacity of 4096, 4095 bytes are refused and 4094 is the longest rule taken, which is
        // why the message subtracts 2.
        if (value.size() + 1 == kPluralValueCapacity) {
            read.Add(true, language.section, kPluralKey,
                     "the plural rule is longer than " + std::to_string(kPluralValueCapacity - 2) +
                         " bytes: the library takes the default rule \"" + kPluralDefaultRule + "\"");
            language.pluralRule = kPluralDefaultRule;
            language.pluralSource = "the default rule";
            return;
        }
        const std::string cut = Cut(value);
        // Only whether the text parses matters here; the parsed rule is dropped and the report
        // keeps the text.
        if (PluralRuleOf(cut.c_str(), language.id, &rule)) {
            language.pluralRule = cut;
            language.pluralSource = "PLURAL of [" + language.section + "]";
            return;
        }
        read.Add(true, language.section, kPluralKey,
                 "the plural rule \"" + cut + "\" does not parse: the library takes the default rule \"" +
                     kPluralDefaultRule + "\"");
        // A PLURAL that is present but does not parse leads straight to the default rule. The
        // built-in rule of the ID is tried only when the key is absent.
        language.pluralRule = kPluralDefaultRule;
        language.pluralSource = "the default rule";
        return;
    }
    // Null when the ID has no rule of its own. A section without an ID key arrives here with ID 0.
    const char* builtIn = PluralBuiltInRule(language.id);
    language.pluralRule = builtIn ? builtIn : kPluralDefaultRule;
    language.pluralSource = builtIn ? "the rule of the ID " + words::Hex4(language.id) + " of [" + language.section + "]"
                                    : "the default rule";
}

}  // namespace

// Tries the converter on one ASCII letter rather than consulting a list, so the answer follows the
// platform the tool runs on.
bool CodePageKnown(int32_t codePage) { return !Converted(codePage, u"A").empty(); }

// Converts each character alone and compares the bytes with what "?" gives. If a code page lacks
// U+4E2D and the converter writes "?", the character counts as lost; a real "?" in the text is
// skipped before the comparison. An unknown code page gives 0, so callers must ask CodePageKnown
// to tell that from a clean text.
size_t CountUnrepresentable(int32_t codePage, const std::u16string& units, std::vector<char32_t>* found) {
    const std::string fallback = Converted(codePage, u"?");
    const std::string replacement = Converted(codePage, u"\uFFFD");
    if (fallback.empty()) return 0;
    size_t count = 0;
    // find gives npos when there is no zero unit, and min then picks the whole length.
    const size_t end = std::min(units.size(), units.find(u'\0'));
    for (size_t at = 0; at < end;) {
        size_t length;
        const char32_t c = text::CharacterAt(units, at, length);
        const std::u16string one = units.substr(at, length);
        at += length;
        if (c == '?') continue;
        const std::string bytes = Converted(codePage, one);
        // The doubled form covers a surrogate pair that the converter replaces unit by unit.
        bool lost = bytes == fallback || bytes == fallback + fallback;
        // Covers code pages whose converter writes U+FFFD instead of "?". A U+FFFD that stands in
        // the text itself is not a loss by this test.
        if (c != 0xFFFD && bytes == replacement) lost = true;
        if (!lost) continue;
        ++count;
        if (found) found->push_back(c);
    }
    return count;
}

Report Check(const std::string& path) {
    Report report;
    std::string bytes, why;
    if (!toolplatform::ReadWhole(path, bytes, why)) {
        diag::Diagnostic f = diag::Unplaced("cannot read the file: " + why);
        f.file = path;
        report.findings.push_back(std::move(f));
        return report;
    }
    // A UTF-16LE file is read as its text, as the library reads it.
    IniText text;
    if (!IniDecode(bytes.data(), bytes.size(), &text)) {
        diag::Diagnostic f = diag::Unplaced("cannot read the file: out of memory");
        f.file = path;
        report.findings.push_back(std::move(f));
        return report;
    }
    // The text must be copied out before IniTextRelease, since the locator is used until the end
    // of the function.
    const Locator where{std::string(text.data, text.size)};
    IniTextRelease(&text);
    report.readable = true;
    Reading read{path, where, report};
    // Gathered here and stored only at the end, so that each early return leaves report.loads
    // false.
    bool loads = true;
    CheckSectionHeaders(where.bytes, path, report);

    std::string value;
    if (!read.Value(kMainSection, kNumberLangsKey, value)) {
        read.Add(true, kMainSection, "", "[main] has no key NumberLangs: the library refuses the file");
        return report;
    }
    report.numberLangs = static_cast<int32_t>(Number(value));
    // The cast makes values with the top bit set negative, and they fail here like 0. Without a
    // usable count there are no sections to visit, so the check ends.
    if (report.numberLangs <= 0) {
        read.Add(true, kMainSection, kNumberLangsKey,
                 "NumberLangs \"" + value + "\" reads as " + std::to_string(report.numberLangs) +
                     "; it must be 1 or more: the library refuses the file");
        return report;
    }

    if (!read.Value(kMainSection, kDefaultLanguageKey, value)) {
        read.Add(true, kMainSection, "", "[main] has no key DefaultLanguage: the library refuses the file");
        // Unlike a bad count, this does not end the check: the sections can still be examined, and
        // their findings are worth having in the same run.
        loads = false;
    } else {
        report.defaultLanguage = static_cast<int32_t>(Number(value));
        CheckNumber(read, kMainSection, kDefaultLanguageKey, value, "DefaultLanguage", "0");
        // The value is an index. With NumberLangs 3, 0 to 2 are good, and the ID 0x0409 written
        // here is 1033 and out of range. loads stays as it is, because the file still loads and
        // only lookups fail.
        if (report.defaultLanguage < 0 || report.defaultLanguage >= report.numberLangs) {
            read.Add(true, kMainSection, kDefaultLanguageKey,
                     "DefaultLanguage is " + std::to_string(report.defaultLanguage) +
                         ", but the languages are numbered 0 to " + std::to_string(report.numberLangs - 1) +
                         " (it is a language index, not an ID): no language is active and lookups fail");
        }
    }

    size_t sections = static_cast<size_t>(report.numberLangs);
    if (sections > kMaxSections) {
        read.Add(true, kMainSection, kNumberLangsKey,
                 "NumberLangs is " + std::to_string(report.numberLangs) +
                     "; an MLG file holds at most 65536 languages, only the first 65536 sections are checked");
        // Only the loop is shortened; report.numberLangs keeps the number the file gives.
        sections = kMaxSections;
    }
    std::map<uint32_t, size_t> ids;
    size_t missingInARow = 0;
    for (size_t k = 0; k < sections; ++k) {
        const std::string name = words::SectionName(k);
        Language language;
        language.index = k;
        language.section = name;
        std::string nameValue, idValue, acpValue;
        const bool hasName = read.Value(name, kNameKey, nameValue);
        const bool hasId = read.Value(name, kIdKey, idValue);
        const bool hasAcp = read.Value(name, kCodePageKey, acpValue);
        language.complete = hasName && hasId && hasAcp;
        if (!language.complete) loads = false;
        // All four conditions are needed to call a section absent. One that has its header but no
        // keys goes on to CheckKeys, which names each key it lacks.
        if (!hasName && !hasId && !hasAcp && where.Section(name) == 0) {
            read.Add(true, name, "", "there is no section [" + language.section + "]: the library refuses the file");
            // The second condition leaves out the closing finding when the tenth absent section is
            // also the last, as nothing is skipped then.
            if (++missingInARow == kMaxMissingInARow && k + 1 < sections) {
                read.Add(true, name, "",
                         "the sections after [" + language.section + "] up to [" + words::SectionName(sections - 1) +
                             "] are not checked");
                // Absent sections are added too, so that the position in report.languages equals
                // the language index.
                report.languages.push_back(language);
                break;
            }
            report.languages.push_back(language);
            continue;
        }
        missingInARow = 0;
        // The three strings are passed by reference inside the braces, so they must stay alive for
        // the call.
        CheckKeys(read, {hasName, hasId, hasAcp, nameValue, idValue, acpValue}, ids, language);
        CheckPlural(read, language);
        report.languages.push_back(language);
    }
    report.loads = loads;
    return report;
}

}  // namespace settings
