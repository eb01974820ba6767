// The settings file as the library reads it, checked: zltlang check --ini.
//
// Values come from the library's own settings reader and value parsing (the
// support library's IniRead and value text rules), so the tool sees exactly
// what a context loading the file would see; places in findings come from
// the same reader's line scanner.
#ifndef ZLTLANG_TOOLS_SETTINGS_CHECK_H
#define ZLTLANG_TOOLS_SETTINGS_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostic.h"

namespace settings {

struct Language {
    size_t index = 0;
    std::string section;    // "Lang000"
    bool complete = false;  // NAME, ID and ACP present
    std::string name;       // after CutComment
    uint32_t id = 0;
    int32_t codePage = 0;
    bool codePageKnown = false;
    std::string pluralRule;  // the Plural-Forms the library takes for it: PLURAL, the ID's or the default
    std::string pluralSource;  // where pluralRule comes from, for messages
};

struct Report {
    bool readable = false;
    bool loads = false;  // the library would load the catalogue
    int32_t numberLangs = 0;
    int32_t defaultLanguage = 0;
    std::vector<Language> languages;  // the sections that were looked at
    // In path; line 0 when the problem has no place in the file (a missing key).
    std::vector<diag::Diagnostic> findings;
};

// Reads path the way a context loads its catalogue and reports what would
// fail a load or a later lookup: a missing or non-positive "NumberLangs",
// a missing or out-of-range "DefaultLanguage", incomplete sections, IDs
// used twice, code pages the converter does not know, a PLURAL rule that
// does not parse (the library then takes the default rule).
Report Check(const std::string& path);

// 1 when GetLanguageStringA can convert to codePage.
bool CodePageKnown(int32_t codePage);

// Characters of text (up to its first zero unit) that codePage cannot hold
// and that a conversion turns into the default character. Each one found is
// appended to found (a surrogate pair is one character).
size_t CountUnrepresentable(int32_t codePage, const std::u16string& text, std::vector<char32_t>* found = nullptr);

}  // namespace settings

#endif
