/*
 * Turns a text table into the bytes of an MLG file and back, and measures how far each language is
 * translated. Compile checks the sizes, has the blocks laid out by BlocksOf and puts the plural
 * index behind them, its offset in bytes 2 to 5. Read goes the other way: header, blocks,
 * findings, and last the index, which can be judged only once the end of the blocks is known.
 * ToTable and Cover work on its result and dereference blocks 0 to present - 1 without checking
 * again. ToTable also compiles its own table as a test, so writing and reading must change
 * together.
 */
#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "words.h"

namespace catalogue {

namespace {

std::string N(uint64_t value) { return std::to_string(value); }

// ReportFailures and ReportRepeatedIds list up to this many, then add one finding with the number
// left out: 53 repeated ids give 50 findings and "and 3 more repeated ids".
const size_t kMaxReported = 50;  // of each kind of finding

}  // namespace

// Without a zero unit the text comes back whole; one that begins with a zero unit gives an empty
// text.
std::u16string Visible(const std::u16string& text) {
    const size_t end = text.find(u'\0');
    return end == std::u16string::npos ? text : text.substr(0, end);
}

// Language 0 itself is left as it is: the filling starts at column 1, so filled[0] stays 0.
std::vector<size_t> FillFromBase(table::Table& table) {
    std::vector<size_t> filled(table.labels.size(), 0);
    // A form that language 0 lacks (it may need fewer forms than others)
    // takes its last form before it, the plural.
    std::map<uint16_t, std::u16string> base;
    // Collected before any row is filled, so that a form can find the earlier forms wherever their
    // rows stand in the table.
    for (const table::Row& row : table.rows)
        if (!row.texts.empty()) base.emplace(row.id, row.texts[0]);
    for (table::Row& row : table.rows) {
        if (row.texts.empty()) continue;
        std::u16string from = row.texts[0];
        size_t form = 0;
        // Walks down from the form before this one to form 0 until a text turns up. For a message
        // on base id 10, an empty row 12 (form 2) tries id 11, then id 10. An id without a row
        // reads as empty and the walk goes on.
        if (const table::Plural* p = table.PluralOf(row.id, &form))
            for (size_t f = form; from.empty() && f-- > 0;) from = base[static_cast<uint16_t>(p->base + f)];
        if (from.empty()) continue;
        for (size_t k = 1; k < row.texts.size(); ++k) {
            if (!row.texts[k].empty()) continue;
            row.texts[k] = from;
            ++filled[k];
        }
    }
    return filled;
}

std::vector<mlg::Block> BlocksOf(const table::Table& table) {
    // Sorting pointers leaves the table's own row order alone.
    std::vector<const table::Row*> rows;
    for (const table::Row& row : table.rows) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const table::Row* a, const table::Row* b) { return a->id < b->id; });
    std::vector<mlg::Block> blocks(table.labels.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        blocks[k].language = static_cast<uint16_t>(k);
        for (const table::Row* row : rows) {
            mlg::Entry entry;
            entry.id = row->id;
            entry.extra = row->extra;
            // A row with fewer texts than there are columns still gets its entry, with an empty
            // text, so that every block holds the same ids.
            if (k < row->texts.size()) entry.text = row->texts[k];
            blocks[k].entries.push_back(std::move(entry));
        }
    }
    return blocks;
}

namespace {

// High byte first: 0x1234 is stored as 12 34. Bits above the lower 16 are dropped.
void AppendU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// Writes what ReadIndex takes apart; a change to the layout must be made there too, and in the
// size that ToTable expects.
std::vector<uint8_t> IndexBytes(const table::Table& table) {
    std::vector<uint8_t> b(kPluralIndexMagic, kPluralIndexMagic + 4);
    AppendU16(b, static_cast<uint32_t>(table.plurals.size()));
    for (const table::Plural& p : table.plurals) {
        AppendU16(b, p.base);
        AppendU16(b, static_cast<uint32_t>(p.forms));
    }
    // 65536 columns do not fit in 16 bits and are stored as 0. ReadIndex masks its block count in
    // the same way and uses the full count for the length.
    AppendU16(b, static_cast<uint32_t>(table.labels.size() & 0xFFFF));
    for (size_t k = 0; k < table.labels.size(); ++k)
        AppendU16(b, k < table.languageIds.size() && table.languageIds[k] >= 0 ? table.languageIds[k] : 0xFFFF);
    return b;
}

// The index at `at`, which must begin at blocksEnd or behind it and end the
// file; nothing when anything about it is not as compile writes it.
std::optional<PluralIndex> ReadIndex(const std::vector<uint8_t>& bytes, uint64_t at, uint64_t blocksEnd,
                                     size_t blocks) {
    const uint64_t size = bytes.size();
    // The length is tested first, because comparing the magic needs its 4 bytes to be there. 8
    // bytes is the smallest index: the magic and the two counts.
    if (at < blocksEnd || at + 8 > size || !std::equal(kPluralIndexMagic, kPluralIndexMagic + 4, bytes.begin() + at))
        return std::nullopt;
    const size_t count = mlg::GetU16(bytes, at + 4);
    // With 2 messages the language part begins at at + 14: 4 bytes of magic, 2 of count and 4 for
    // each message.
    const uint64_t languagesAt = at + 6 + 4ull * count;
    if (languagesAt + 2 > size || mlg::GetU16(bytes, languagesAt) != (blocks & 0xFFFF) ||
        languagesAt + 2 + 2ull * blocks != size)
        return std::nullopt;
    PluralIndex index;
    uint32_t next = 0;  // the lowest id the next message may take
    for (size_t i = 0; i < count; ++i) {
        table::Plural p;
        p.base = mlg::GetU16(bytes, at + 6 + 4 * i);
        p.forms = mlg::GetU16(bytes, at + 8 + 4 * i);
        // After a message on base id 10 with 3 forms, next is 13, so a base of 12 is refused as
        // overlapping. The last id is 0xFFFF, so base plus forms may reach 0x10000 but not pass
        // it.
        if (p.forms == 0 || p.base < next || p.base + p.forms > 0x10000) return std::nullopt;
        next = static_cast<uint32_t>(p.base + p.forms);
        index.plurals.push_back(p);
    }
    for (size_t k = 0; k < blocks; ++k) {
        const uint16_t id = mlg::GetU16(bytes, languagesAt + 2 + 2 * k);
        index.languageIds.push_back(id == 0xFFFF ? -1 : id);
    }
    return index;
}

}  // namespace

// The pointer leads into index and holds only as long as that is not changed. A message on base id
// 10 with 3 forms covers the ids 10 to 12.
const table::Plural* FileReading::PluralOf(uint16_t id) const {
    if (!index) return nullptr;
    for (const table::Plural& p : index->plurals)
        if (id >= p.base && id < p.base + p.forms) return &p;
    return nullptr;
}

// Every check comes before image is assigned, so a failure leaves image as it was.
bool Compile(const table::Table& table, std::vector<uint8_t>& image, std::string& error) {
    if (table.labels.empty() || table.labels.size() > table::kMaxLanguages) {
        error = "a table needs 1 to 65536 language columns";
        return false;
    }
    // The first block begins where one more table entry would, so MlgOffsetEntryAt(count) is the
    // number of bytes in front of the blocks. The sum is kept in 64 bits so that the limit below
    // is tested against the true size.
    uint64_t size = MlgOffsetEntryAt(table.labels.size()) + uint64_t(kMlgBlockHeaderSize) * table.labels.size();
    for (const table::Row& row : table.rows) {
        for (size_t k = 0; k < table.labels.size(); ++k) {
            // Must count what BlocksOf writes: a text that a short row lacks is empty but still
            // costs an entry header.
            const uint64_t units = k < row.texts.size() ? row.texts[k].size() : 0;
            if (units > table::kMaxTextUnits) {
                error = "the text of id " + N(row.id) + " in language " + N(k) + " is longer than 65535 units";
                return false;
            }
            size += kMlgEntryHeaderSize + 2 * units;
        }
    }
    const std::vector<uint8_t> index = table.plurals.empty() ? std::vector<uint8_t>() : IndexBytes(table);
    size += index.size();
    // Tested before anything is built. Staying under the limit also means that the offset of the
    // index fits in its 32 bits.
    if (size >= kMaxFileSize) {
        error = "the MLG file would take " + N(size) + " bytes; the library refuses files of 512 MiB or more";
        return false;
    }
    image = mlg::Build(BlocksOf(table)).bytes;
    if (!index.empty()) {
        // The size before the insertion is the place where the index will begin, so the offset has
        // to be stored first.
        mlg::PutU32(image, kReservedAt, static_cast<uint32_t>(image.size()));
        image.insert(image.end(), index.begin(), index.end());
    }
    return true;
}

// Warnings alone leave this false.
bool FileReading::HasErrors() const { return diag::HasErrors(findings); }

namespace {

using diag::AtOffset;
using diag::Severity;

// The loader's checks of the whole file.
bool ReadHeader(const std::vector<uint8_t>& bytes, FileReading& file) {
    diag::Diagnostic problem;
    // On failure headerRead stays false and blocks stays empty; Read then returns with this
    // finding alone.
    if (!mlg::CheckHeader(bytes, problem)) {
        file.findings.push_back(std::move(problem));
        return false;
    }
    file.headerRead = true;
    file.maxLanguage = mlg::GetU16(bytes, kMlgMaxLanguageAt);
    file.reserved = mlg::GetU32(bytes, 2);
    return true;
}

// A table entry whose block did not read. ReportFailures needs the language to work out where that
// entry lies.
struct Failure {
    size_t language;
    diag::Diagnostic problem;
};

// Reads block 0 to maxLanguage; returns the ones that do not read, and sets
// tableEnd to the first byte of the lowest block.
std::vector<Failure> ReadBlocks(const std::vector<uint8_t>& bytes, FileReading& file, uint64_t& tableEnd) {
    // maxLanguage is an index, not a count: 2 admits the three languages 0 to 2.
    const size_t count = size_t(file.maxLanguage) + 1;
    file.blocks.resize(count);
    file.blockAt.assign(count, 0);
    std::vector<Failure> failures;
    // Stays at the file's size when no block reads.
    tableEnd = bytes.size();
    for (size_t k = 0; k < count; ++k) {
        mlg::BlockReading r = mlg::ReadBlock(bytes, static_cast<uint32_t>(k));
        // One bad block does not stop the reading. Its place in blocks stays empty and its blockAt
        // stays 0.
        if (!r.ok) {
            failures.push_back({k, r.problem});
            continue;
        }
        file.blockAt[k] = mlg::GetU32(bytes, MlgOffsetEntryAt(k));
        tableEnd = std::min<uint64_t>(tableEnd, file.blockAt[k]);
        file.blocks[k] = std::move(r.block);
    }
    while (file.present < count && file.blocks[file.present]) ++file.present;
    return failures;
}

// Table entries from `present` on that lie beyond the offset table are no
// damage but a maxLanguage above the last block: a file with blocks 0 to
// n - 1 may store n (the loader then takes language n's "table entry" from
// whatever follows the table). Every other failure is damage.
void ReportFailures(const std::vector<Failure>& failures, uint64_t size, uint64_t tableEnd, FileReading& file) {
    if (failures.empty()) return;
    const size_t count = file.blocks.size();
    // present stops at the first block that did not read, so the counts agree only when none
    // behind it read either. Blocks 0 to 2 with maxLanguage 3 give count 4, present 3 and one
    // failure.
    bool tailOnly = file.present >= 1 && failures.size() == count - file.present;
    // An entry that fits in front of the lowest block belongs to the offset table, so its failure
    // is damage.
    for (const Failure& f : failures)
        if (MlgOffsetEntryAt(f.language) + kMlgOffsetSize <= tableEnd) tailOnly = false;
    if (tailOnly) {
        const size_t extra = count - file.present;
        const uint64_t entryAt = MlgOffsetEntryAt(file.present);
        std::string where =
            entryAt + kMlgOffsetSize > size ? "past the end of the file" : "among the bytes of the blocks";
        // One language too many is a warning; with two or more, the finding takes AtOffset's
        // default severity instead.
        if (extra == 1) {
            file.findings.push_back(
                AtOffset(kMlgMaxLanguageAt,
                         "maxLanguage " + N(file.maxLanguage) + " admits language " + N(file.present) +
                             ", which has no block: its table entry at offset " + N(entryAt) + " lies " + where +
                             " (compile stores the last block's index, " + N(file.present - 1) + ")",
                         Severity::kWarning));
        } else {
            file.findings.push_back(AtOffset(
                kMlgMaxLanguageAt, "maxLanguage " + N(file.maxLanguage) + " admits the languages " + N(file.present) +
                                       " to " + N(file.maxLanguage) + ", which have no blocks: the offset table ends " +
                                       where + " at offset " + N(entryAt)));
        }
        return;
    }
    size_t reported = 0;
    for (const Failure& f : failures) {
        if (reported++ == kMaxReported) {
            file.findings.push_back(diag::Unplaced("and " + N(failures.size() - kMaxReported) +
                                                   " more languages whose blocks cannot be read"));
            break;
        }
        file.findings.push_back(AtOffset(f.problem.offset, "language " + N(f.language) + ": " + f.problem.message));
    }
}

// Blocks behind maxLanguage that the table still leads to.
void ReportBlocksBehindMaxLanguage(const std::vector<uint8_t>& bytes, uint64_t tableEnd, FileReading& file) {
    const size_t count = file.blocks.size();
    // Goes on only when every admitted block was read and at least one more entry fits between the
    // table and the lowest block.
    if (file.present != count || MlgOffsetEntryAt(count) + kMlgOffsetSize > tableEnd) return;
    // The search works on a copy whose maxLanguage is the highest index, because the stored one
    // would make ReadBlock refuse these languages.
    std::vector<uint8_t> unlimited = bytes;
    mlg::PutU16(unlimited, kMlgMaxLanguageAt, 0xFFFF);
    for (uint64_t k = count; k <= 0xFFFF && MlgOffsetEntryAt(k) + kMlgOffsetSize <= tableEnd; ++k) {
        // What follows the offset table need not be an entry, so the first one that leads to no
        // readable block ends the search.
        if (!mlg::ReadBlock(unlimited, static_cast<uint32_t>(k)).ok) break;
        file.findings.push_back(AtOffset(MlgOffsetEntryAt(k),
                                         "table entry " + N(k) + " leads to a block of language " + N(k) +
                                             ", but maxLanguage " + N(file.maxLanguage) +
                                             " makes the library refuse that language",
                                         Severity::kWarning));
    }
}

// Repeated ids: the library keeps the first of each id in the block, and a
// lookup finds that one.
void ReportRepeatedIds(FileReading& file) {
    size_t repeats = 0;
    for (size_t k = 0; k < file.blocks.size(); ++k) {
        if (!file.blocks[k]) continue;
        std::set<uint16_t> ids;
        // Entries follow each other right behind the block's header, so adding up their sizes
        // gives the offset to report for each.
        uint64_t at = uint64_t(file.blockAt[k]) + kMlgBlockHeaderSize;
        for (const mlg::Entry& e : file.blocks[k]->entries) {
            // The increment runs only for an id already seen, and it goes on past the limit
            // because the closing finding needs the total.
            if (!ids.insert(e.id).second && repeats++ < kMaxReported) {
                file.findings.push_back(AtOffset(at,
                                                 "block " + N(k) + " holds id " + N(e.id) +
                                                     " more than once; the library keeps the first, and "
                                                     "lookups never find this one",
                                                 Severity::kWarning));
            }
            at += kMlgEntryHeaderSize + 2ull * e.text.size();
        }
    }
    if (repeats > kMaxReported)
        file.findings.push_back(
            diag::Unplaced("and " + N(repeats - kMaxReported) + " more repeated ids", Severity::kWarning));
}

}  // namespace

// The steps build on each other: the reports need present, blockAt and tableEnd as ReadBlocks
// leaves them.
FileReading Read(const std::vector<uint8_t>& bytes) {
    FileReading file;
    if (!ReadHeader(bytes, file)) return file;
    uint64_t tableEnd = 0;
    const std::vector<Failure> failures = ReadBlocks(bytes, file, tableEnd);
    ReportFailures(failures, bytes.size(), tableEnd, file);
    ReportBlocksBehindMaxLanguage(bytes, tableEnd, file);
    ReportRepeatedIds(file);
    // The end of the blocks is known only when all of them were read, so otherwise no index is
    // looked for. A value that leads to no sound index is no finding here; ToTable lists it as
    // lost.
    if (file.reserved != 0 && file.present == file.blocks.size()) {
        uint64_t blocksEnd = 0;
        for (size_t k = 0; k < file.present; ++k) {
            uint64_t end = uint64_t(file.blockAt[k]) + kMlgBlockHeaderSize;
            for (const mlg::Entry& e : file.blocks[k]->entries) end += kMlgEntryHeaderSize + 2ull * e.text.size();
            // The largest end, not that of the last language, because the table may lead to blocks
            // stored in any order.
            blocksEnd = std::max(blocksEnd, end);
        }
        file.index = ReadIndex(bytes, file.reserved, blocksEnd, file.present);
    }
    return file;
}

table::Table ToTable(const FileReading& file, const std::vector<uint8_t>& bytes, std::vector<std::string>& lost) {
    table::Table t;
    const size_t n = file.present;
    for (size_t k = 0; k < n; ++k) {
        // An index that was accepted holds one language ID for each block, so k is in range.
        const int32_t id = file.index ? file.index->languageIds[k] : -1;
        t.labels.push_back(words::SectionName(k) + (id >= 0 ? " [" + words::Hex4(static_cast<uint32_t>(id)) + "]" : ""));
        t.languageIds.push_back(id);
    }
    // One id gathered over the blocks. present tells a block that lacks the id from one that holds
    // an empty text; extraFrom is the block whose extra value was kept.
    struct Gathered {
        table::Row row;
        std::vector<bool> present;
        size_t extraFrom = 0;
    };
    // Ordered by id, so the rows come out ascending whatever the order in the blocks.
    std::map<uint16_t, Gathered> rows;
    for (size_t k = 0; k < n; ++k) {
        std::set<uint16_t> here;
        bool sorted = true;
        const std::vector<mlg::Entry>& entries = file.blocks[k]->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const mlg::Entry& e = entries[i];
            // Compares with the entry before, repeats included, so two equal ids side by side also
            // count as out of order.
            if (i > 0 && entries[i - 1].id >= e.id) sorted = false;
            if (!here.insert(e.id).second) {
                lost.push_back("block " + N(k) + " holds id " + N(e.id) + " more than once; the dump keeps the first");
                continue;
            }
            auto [it, added] = rows.try_emplace(e.id);
            Gathered& g = it->second;
            // The first block that holds an id decides the extra value and makes room for the
            // texts of all n blocks.
            if (added) {
                g.row.id = e.id;
                g.row.extra = e.extra;
                g.row.texts.resize(n);
                g.present.assign(n, false);
                g.extraFrom = k;
            } else if (g.row.extra != e.extra) {
                lost.push_back("id " + N(e.id) + " has the extra value " + N(g.row.extra) + " in block " +
                               N(g.extraFrom) + " but " + N(e.extra) + " in block " + N(k) + "; the dump keeps " +
                               N(g.row.extra));
            }
            g.row.texts[k] = e.text;
            g.present[k] = true;
        }
        if (!sorted) lost.push_back("the entries of block " + N(k) + " are not in ascending order of id");
    }
    for (auto& [id, g] : rows) {
        for (size_t k = 0; k < n; ++k)
            if (!g.present[k])
                lost.push_back("id " + N(id) + " is missing from block " + N(k) +
                               "; the dump gives it an empty text there");
        if (g.row.extra != 0) t.hasExtra = true;
        // Moves the row out but leaves its key in rows, which the search for lacking plural forms
        // below still needs.
        t.rows.push_back(std::move(g.row));
    }

    // Plural messages, named after their base ids.
    if (file.index && !file.index->plurals.empty()) {
        t.hasName = t.hasPlural = true;
        // For a message on base id 10 with 3 forms, the rows 10 to 12 get "PLURAL_10" as their
        // plural, and row 10 gets it as its name too.
        for (table::Row& row : t.rows) {
            const table::Plural* p = file.PluralOf(row.id);
            if (!p) continue;
            row.plural = "PLURAL_" + N(p->base);
            if (row.id == p->base) row.name = row.plural;
        }
        for (table::Plural p : file.index->plurals) {
            p.name = "PLURAL_" + N(p.base);
            t.plurals.push_back(p);
            for (size_t f = 0; f < p.forms; ++f)
                if (!rows.count(static_cast<uint16_t>(p.base + f)))
                    lost.push_back("the plural message of id " + N(p.base) + " lacks its form on id " +
                                   N(p.base + f));
        }
    }
    // Stores positions in t.rows, so it has to wait until the rows are complete and in order.
    for (size_t i = 0; i < t.rows.size(); ++i) t.byId.emplace(t.rows[i].id, i);
    if (file.reserved != 0 && !file.index) lost.push_back("bytes 2 to 5 are not zero");
    if (file.maxLanguage + 1u != n)
        lost.push_back("maxLanguage is " + N(file.maxLanguage) + "; compile stores " + N(n - 1) +
                       ", the last block's index");
    // Adds up where compile would put each block, starting at the end of a table of n entries; the
    // sum ends as the expected file size.
    uint64_t expected = MlgOffsetEntryAt(n);
    bool placed = true;
    for (size_t k = 0; k < n; ++k) {
        if (file.blockAt[k] != expected) placed = false;
        expected += kMlgBlockHeaderSize;
        for (const mlg::Entry& e : file.blocks[k]->entries) expected += kMlgEntryHeaderSize + 2ull * e.text.size();
    }
    // The index takes 8 fixed bytes, 4 for each message and 2 for each block: 22 for 2 messages
    // and 3 blocks. Taking this off again below gives the offset that bytes 2 to 5 should hold.
    if (file.index) expected += 8 + 4ull * file.index->plurals.size() + 2ull * n;
    if (!placed || expected != bytes.size() || (file.index && file.reserved != expected - (8 + 4ull * file.index->plurals.size() + 2ull * n)))
        lost.push_back(
            "the blocks are not stored one after the other right behind the offset table, "
            "or the file holds bytes that no block uses");
    // Catches differences that none of the tests above names. It is skipped once lost holds
    // anything, including what the caller had put there.
    if (lost.empty()) {
        std::vector<uint8_t> again;
        std::string error;
        if (!Compile(t, again, error) || again != bytes)
            lost.push_back("compiling the dump does not give this file back");
    }
    return t;
}

std::vector<Coverage> Cover(const FileReading& file) {
    std::vector<Coverage> result;
    if (file.present == 0) return result;
    // Texts are cut before they are compared, so two that differ only behind a zero unit count as
    // the same.
    auto texts = [](const mlg::Block& block) {
        std::map<uint16_t, std::u16string> visible;  // first entry of each id
        for (const mlg::Entry& e : block.entries) visible.emplace(e.id, Visible(e.text));
        return visible;
    };
    const std::map<uint16_t, std::u16string> base = texts(*file.blocks[0]);
    for (size_t k = 1; k < file.present; ++k) {
        Coverage c;
        c.language = k;
        const std::map<uint16_t, std::u16string> here = texts(*file.blocks[k]);
        for (const auto& [id, text] : base) {
            // With no text in block 0 there is nothing to translate. This also keeps plural forms
            // that block 0 leaves empty out of missing.
            if (text.empty()) continue;
            auto it = here.find(id);
            if (it == here.end())
                c.missing.push_back(id);
            else if (it->second.empty())
                c.empty.push_back(id);
            else if (it->second == text)
                c.same.push_back(id);
            else
                ++c.translated;
        }
        for (const auto& [id, text] : here) {
            if (text.empty()) continue;
            auto it = base.find(id);
            const table::Plural* p = file.PluralOf(id);
            // An entry in block 0, even an empty one, is enough to excuse a later form; where
            // block 0 lacks the id altogether, it is still listed.
            if (p && p->base != id && it != base.end()) continue;  // a form the base language does not need
            if (it == base.end() || it->second.empty()) c.notInBase.push_back(id);
        }
        result.push_back(std::move(c));
    }
    return result;
}

}  // namespace catalogue
