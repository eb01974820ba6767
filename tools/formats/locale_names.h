// Windows language IDs by the names Windows gives them ("de-DE",
// "sr-Latn-RS"), and the language a PO file's Language header names
// ("de", "pt_BR", "sr@latin") as those IDs.
#ifndef ZLTLANG_TOOLS_LOCALE_NAMES_H
#define ZLTLANG_TOOLS_LOCALE_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace locale_names {

struct Entry {
    uint16_t id;
    const char* name;  // as GetLocaleInfoW(LOCALE_SNAME) gives it
};

extern const Entry kEntries[];
extern const size_t kEntryCount;

// The name of a language ID, or null when Windows has none.
const char* NameOf(uint16_t id);

// The language IDs a gettext language code stands for: "de_AT" the one of
// that country, "de" every ID of the language (its countries and
// scripts), "sr@latin" / "sr_RS@latin" those of the Latin script. Empty
// when the code names no language Windows knows. Case and "-" or "_" do
// not matter; an encoding (".UTF-8") is ignored.
std::vector<uint16_t> IdsOf(const std::string& code);

// The gettext language code of a Windows language ID ("de_DE",
// "sr_RS@latin"; "de" for the neutral 0x0007), empty when Windows names none.
std::string GettextCode(uint32_t languageId);

}  // namespace locale_names

#endif
