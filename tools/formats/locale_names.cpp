/*
 * Translates between numeric Windows language IDs and gettext language codes by scanning one table
 * of IDs and names. Towards a code, the table's name is cut at its dashes and put together again
 * in gettext order. Towards IDs, the wanted code and each table name are split into the same
 * lower-case parts, and the IDs whose parts agree are kept. Both ways take an ID up to 0x3FF as a
 * language without a country.
 */
#include "locale_names.h"

#include <cctype>
#include <string_view>

namespace locale_names {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A name's parts: language, script ("latn"), region ("de", "419"), lower case.
struct Parts {
    std::string language;
    std::string script;
    std::string region;
};

// Position and length tell the parts apart: the first is the language, a four-character part
// before any region is the script, the next is the region, and later ones are dropped.
// "sr-Latn-RS" gives "sr", "latn" and "rs".
Parts Split(const std::string& tag) {
    Parts p;
    size_t at = 0;
    bool first = true;
    while (at <= tag.size()) {
        size_t end = tag.find('-', at);
        if (end == std::string::npos) end = tag.size();
        const std::string part = Lower(tag.substr(at, end - at));
        if (first)
            p.language = part;
        else if (part.size() == 4 && p.script.empty() && p.region.empty())
            p.script = part;
        else if (p.region.empty())
            p.region = part;
        first = false;
        at = end + 1;
    }
    return p;
}

}  // namespace

const char* NameOf(uint16_t id) {
    for (size_t i = 0; i < kEntryCount; ++i)
        if (kEntries[i].id == id) return kEntries[i].name;
    return nullptr;
}

std::vector<uint16_t> IdsOf(const std::string& code) {
    std::string tag = code;
    std::string variant;
    const size_t dot = tag.find('.');
    const size_t at = tag.find('@');
    if (at != std::string::npos) variant = Lower(tag.substr(at + 1));
    // npos is the largest size_t, so the minimum is whichever mark comes first, or the whole
    // string when there is neither.
    tag = tag.substr(0, std::min(dot, at));
    for (char& c : tag)
        if (c == '_') c = '-';
    Parts want = Split(tag);
    if (variant == "latin") want.script = "latn";
    if (variant == "cyrillic") want.script = "cyrl";
    std::vector<uint16_t> ids;
    if (want.language.empty()) return ids;
    for (size_t i = 0; i < kEntryCount; ++i) {
        const Parts p = Split(kEntries[i].name);
        if (p.language != want.language) continue;
        if (!want.script.empty() && p.script != want.script) continue;
        if (!want.region.empty() && p.region != want.region) continue;
        // A neutral ID carries its main country's name: it stands for the
        // language, not for that country.
        if (!want.region.empty() && kEntries[i].id <= 0x3FF) continue;
        ids.push_back(kEntries[i].id);
    }
    return ids;
}

std::string GettextCode(uint32_t languageId) {
    const uint16_t id = static_cast<uint16_t>(languageId);
    const char* name = locale_names::NameOf(id);
    if (!name) return "";
    std::vector<std::string> parts;
    for (std::string_view rest = name; !rest.empty();) {
        const size_t dash = rest.find('-');
        parts.emplace_back(rest.substr(0, dash));
        if (dash == std::string_view::npos) break;
        rest.remove_prefix(dash + 1);
    }
    std::string code = parts[0];
    std::string script;
    std::string region;
    for (size_t i = 1; i < parts.size(); ++i) (parts[i].size() == 4 ? script : region) = parts[i];
    // A neutral name still carries a region, which must not reach the code: 0x0007 gives "de", not
    // "de_DE".
    if (id > 0x3FF && !region.empty()) code += "_" + region;
    if (script == "Latn") code += "@latin";
    if (script == "Cyrl") code += "@cyrillic";
    return code;
}

}  // namespace locale_names
