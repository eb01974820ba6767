// Between text tables and MLG files: compiling, reading every block of a
// file with the loader's checks, dumping, and translation coverage.
#ifndef ZLTLANG_TOOLS_CATALOGUE_H
#define ZLTLANG_TOOLS_CATALOGUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostic.h"
#include "mlgfile.h"
#include "table.h"

namespace catalogue {

// The loader refuses files of this size or more.
const uint64_t kMaxFileSize = kMlgMaxFileSize;

// Fills every empty text of a row with the row's text in language 0 (when
// that is not empty too). Returns the number filled per language.
std::vector<size_t> FillFromBase(table::Table& table);

// What compile stores behind the last block of a table with plural
// messages, found through bytes 2 to 5, which the loader never reads (no
// lookup sees it): which ids form each plural message, and the Windows
// language ID of each block's column, for the commands that read the file
// without its table. At its offset, all big-endian: "KWPL", the number of
// plural messages, per message its base id and number of forms (ids
// ascending, not overlapping), the number of blocks, per block its
// language ID (0xFFFF: none). It ends the file.
struct PluralIndex {
    std::vector<table::Plural> plurals;  // names empty
    std::vector<int32_t> languageIds;    // per block; -1: none
};
const char kPluralIndexMagic[4] = {'K', 'W', 'P', 'L'};
const uint32_t kReservedAt = 2;  // bytes 2 to 5: the offset of the index, or 0

// One block per language column, block k holding language index k, every
// row in every block, entries sorted by id.
std::vector<mlg::Block> BlocksOf(const table::Table& table);

// The MLG file of table: maxLanguage = blocks - 1, blocks in order behind
// the offset table, then the plural index when the table has plural
// messages (bytes 2 to 5 its offset, else zero). False with a reason when
// it would reach the loader's size limit.
bool Compile(const table::Table& table, std::vector<uint8_t>& image, std::string& error);

struct FileReading {
    bool headerRead = false;  // signature, size and maxLanguage passed
    uint16_t maxLanguage = 0;
    uint32_t reserved = 0;  // bytes 2 to 5
    // Index = language; a block for every table entry 0 to maxLanguage that
    // reads as the loader reads it.
    std::vector<std::optional<mlg::Block>> blocks;
    std::vector<uint32_t> blockAt;  // offset of each block that was read
    size_t present = 0;             // blocks 0 to present - 1 all read
    // Errors for what fails a language's load, warnings for what the library
    // copes with; placed by offset where there is one.
    std::vector<diag::Diagnostic> findings;
    // The plural index, when bytes 2 to 5 lead to a sound one behind every
    // block; files of other writers may hold anything there.
    std::optional<PluralIndex> index;

    bool HasErrors() const;
    // The plural message that id is a form of, by the index; or null.
    const table::Plural* PluralOf(uint16_t id) const;
};

// Every block reachable through the offset table, read with mlg::ReadBlock.
// Problems are findings with their offsets: errors for what makes a language
// fail to load, warnings for what the library copes with.
FileReading Read(const std::vector<uint8_t>& bytes);

// The table of a file without errors: the ids of every block, each with the
// extra value and text it has in each block. What the table cannot hold (so
// that compiling it would not give the same bytes) is listed in lost.
table::Table ToTable(const FileReading& file, const std::vector<uint8_t>& bytes, std::vector<std::string>& lost);

// Translation coverage of one block against block 0. A text counts as empty
// when its first unit is 0 (lookups return it as an empty text).
struct Coverage {
    size_t language = 0;
    size_t translated = 0;            // non-empty here and in block 0, and different
    std::vector<uint16_t> same;       // the same text as in block 0
    std::vector<uint16_t> missing;    // non-empty in block 0, absent here
    std::vector<uint16_t> empty;      // non-empty in block 0, empty here
    std::vector<uint16_t> notInBase;  // non-empty here, absent or empty in block 0
};
// One entry per block 1 to present - 1; needs block 0. The later forms of
// plural messages, which the base language may leave empty, count as
// missing nowhere.
std::vector<Coverage> Cover(const FileReading& file);

// The text as lookups see it: up to the first zero unit.
std::u16string Visible(const std::u16string& text);

}  // namespace catalogue

#endif
