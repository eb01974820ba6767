// What export-po and export-pot share: the texts of one language of an MLG
// file as PO entries, with the table's notes and format marks; and the
// references that import-po reads ids from.
#ifndef ZLTLANG_TOOLS_PO_EXPORT_H
#define ZLTLANG_TOOLS_PO_EXPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalogue.h"
#include "cli.h"
#include "po.h"
#include "table.h"

namespace po_export {

struct Sources {
    std::string path;  // the MLG file
    std::vector<uint8_t> bytes;
    catalogue::FileReading file;
    std::map<uint16_t, table::Row> rows;  // of --table, by id; empty without one
    table::Table table;                   // --table, for its plural messages and labels
};

// The MLG file of the command line and the table of --table; false after
// saying what is wrong. Every language in wanted must have a block.
bool Read(const cli::Arguments& a, const std::vector<size_t>& wanted, Sources& sources);

// The text of the first entry of each id, as lookups see it.
std::map<uint16_t, std::u16string> TextsOf(const mlg::Block& block);

bool HasUnpaired(const std::u16string& units);

// The texts of language base that a PO file can carry, by id: not empty,
// and without unpaired surrogates (each one left out is a warning).
std::map<uint16_t, std::u16string> Translatable(const Sources& sources, size_t base);

// "Name: value\n" lines of a header that every export writes. The language
// goes into Language and, for Qt's lconvert, which reads no other, into
// X-Language.
std::string HeaderFields(const std::string& path, const std::string& language,
                         const std::string& lastTranslator = "", const std::string& languageTeam = "");


// The "#:" reference of an id: "NAME:ID" with the table's name, else "id:ID".
// Tools that drop msgctxt (XLIFF and CSV converters) keep references.
std::string Reference(const std::string& name, uint16_t id);

// The id of the first reference Reference could have written.
bool IdFromReferences(const po::Message& m, uint16_t& id);

// The id a msgctxt names: the id itself, or a reference ("NAME:ID",
// "id:ID"), which translate-toolkit's converters make the msgctxt of
// entries that share a text.
bool IdFromContext(const std::string& context, uint16_t& id);

// The "#." note that carries a length limit where gettext's tools keep it
// (they drop the max-length flag), and its reading.
std::string LimitNote(size_t limit);
bool LimitFromNote(const std::string& note, uint32_t& limit);

// The entry of id without its translation: msgctxt the id, msgid the base
// text, its reference, the table's comment as "#." lines, and "c-format" (or
// "no-c-format") as the base text and the table's format mark say.
po::Message Entry(uint16_t id, const std::u16string& base, const Sources& sources);

bool IsFormatEntry(const po::Message& m);

// The plural message whose first form is id, or null: only a table knows them.
const table::Plural* PluralAt(const Sources& sources, uint16_t id);

// Whether id is a form after the first of a plural message; such ids are
// exported within their message.
bool IsLaterForm(const Sources& sources, uint16_t id);

// Makes m (from Entry) the plural message p: msgid_plural the base
// language's form 1 (form 0 when it has no other), c-format when that is a
// format and the table does not say otherwise.
void MakePlural(po::Message& m, const table::Plural& p, const std::map<uint16_t, std::u16string>& base,
                const Sources& sources);

}  // namespace po_export

#endif
