/*
 * Lays out an MLG catalogue as bytes and reads a single block back from such bytes. Building
 * writes the header, reserves the offset table, then appends the blocks and fills in each table
 * entry once its block's position is known. Reading follows the same path from header to table
 * entry to block to entries, and each step is checked before its bytes are used. The first failed
 * check ends the reading with an offset and a message. Header numbers are written high byte first,
 * text units low byte first.
 */
#include "mlgfile.h"

namespace mlg {

// The bytes must exist already, as at() throws std::out_of_range instead of growing the vector.
// 0x1234 is stored as 12 34.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(value);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    PutU16(bytes, at, static_cast<uint16_t>(value >> 16));
    PutU16(bytes, at + 2, static_cast<uint16_t>(value));
}

// Both throw std::out_of_range for bytes past the end.
uint16_t GetU16(const std::vector<uint8_t>& bytes, size_t at) {
    (void)bytes.at(at + 1);
    return static_cast<uint16_t>(MlgReadU16(&bytes[at]));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    (void)bytes.at(at + 3);
    return MlgReadU32(&bytes[at]);
}

Image Build(const std::vector<Block>& blocks, int maxLanguage, uint32_t reserved) {
    Image image;
    std::vector<uint8_t>& b = image.bytes;
    b.assign(kMlgHeaderSize, 0);
    b[0] = kMlgSignature[0];
    b[1] = kMlgSignature[1];
    PutU32(b, 2, reserved);
    // An empty block list stores 0, because size() - 1 would wrap round.
    PutU16(b, kMlgMaxLanguageAt,
           static_cast<uint16_t>(maxLanguage < 0 ? (blocks.empty() ? 0 : blocks.size() - 1) : maxLanguage));
    // The table gets its full size before the first block is appended: block offsets count from
    // the start of the file, so nothing may be inserted ahead of a block later.
    b.resize(kMlgHeaderSize + kMlgOffsetSize * blocks.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        uint32_t at = static_cast<uint32_t>(b.size());
        image.blockAt.push_back(at);
        PutU32(b, kMlgHeaderSize + kMlgOffsetSize * k, at);
        b.resize(at + kMlgBlockHeaderSize);
        PutU16(b, at, blocks[k].language);
        PutU32(b, at + kMlgBlockCountAt, static_cast<uint32_t>(blocks[k].entries.size()));
        for (const Entry& e : blocks[k].entries) {
            size_t from = b.size();
            b.resize(from + kMlgEntryHeaderSize);
            PutU16(b, from + kMlgEntryExtraAt, e.extra);
            PutU16(b, from + kMlgEntryIdAt, e.id);
            // The field has 16 bits, so a text must stay within 65,535 units for the count to
            // match what follows it.
            PutU16(b, from + kMlgEntryUnitsAt, static_cast<uint16_t>(e.text.size()));
            for (char16_t unit : e.text) {
                // The unit 0x0416 becomes 16 04, the reverse of the order PutU16 uses.
                b.push_back(static_cast<uint8_t>(unit & 0xFF));
                b.push_back(static_cast<uint8_t>(unit >> 8));
            }
        }
    }
    return image;
}

bool CheckHeader(const std::vector<uint8_t>& bytes, diag::Diagnostic& problem) {
    const uint64_t size = bytes.size();
    MlgFault fault = MlgCheckFileSize(size);
    if (fault == kMlgSound) fault = MlgCheckHeader(bytes.data(), size);
    if (fault == kMlgSound) return true;
    problem.hasOffset = true;
    // A short header is placed at the end of the file, where the absent bytes would start; the
    // other faults concern the file as a whole and point at offset 0.
    problem.offset = fault == kMlgHeaderCut ? size : 0;
    problem.message = fault == kMlgTooLarge      ? "file of 512 MiB or more"
                      : fault == kMlgNoSignature ? "signature is not \"KW\""
                                                 : "header cut short (8 bytes needed)";
    return false;
}

BlockReading ReadBlock(const std::vector<uint8_t>& bytes, uint32_t language) {
    BlockReading r;
    const uint64_t size = bytes.size();
    // Returns a copy of r with ok still false. Its block may already hold the entries read before
    // the failure, so callers must look at ok first.
    auto fail = [&](uint64_t offset, std::string what) {
        r.problem.hasOffset = true;
        r.problem.offset = offset;
        r.problem.message = std::move(what);
        return r;
    };
    const std::string L = std::to_string(language);
    if (!CheckHeader(bytes, r.problem)) return r;
    uint64_t tableAt = 0;
    switch (MlgCheckLanguage(bytes.data(), size, language, &tableAt)) {
        case kMlgSound: break;
        case kMlgLanguageAbove:
            return fail(kMlgMaxLanguageAt,
                        "language " + L + " is above maxLanguage " + std::to_string(GetU16(bytes, kMlgMaxLanguageAt)));
        default: return fail(MlgOffsetEntryAt(language), "block offset table entry " + L + " lies past the end");
    }
    uint32_t blockAt = GetU32(bytes, tableAt);
    if (MlgCheckBlockAt(blockAt, size) != kMlgSound)
        return fail(tableAt, "block offset " + std::to_string(blockAt) + " of language " + L + " lies past the end");
    uint32_t count = 0;
    switch (MlgCheckBlockHeader(&bytes[blockAt], blockAt, size, language, &count)) {
        case kMlgSound: break;
        case kMlgOtherLanguage:
            return fail(blockAt, "block reached through entry " + L + " says it is language " +
                                     std::to_string(GetU16(bytes, blockAt)));
        default:
            return fail(blockAt + kMlgBlockCountAt, "entryCount " + std::to_string(GetU32(bytes, blockAt + kMlgBlockCountAt)) +
                                         " cannot fit in the bytes that remain");
    }
    r.block.language = static_cast<uint16_t>(language);
    // Kept in 64 bits so that adding header and text sizes to a 32-bit offset cannot wrap.
    uint64_t at = uint64_t(blockAt) + kMlgBlockHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // at moves only over bytes that have passed a check, which keeps size - at from going
        // below zero.
        if (MlgCheckEntryHeader(size - at) != kMlgSound)
            return fail(at, "entry " + std::to_string(i) + " reaches past the end");
        Entry e;
        e.extra = GetU16(bytes, at + kMlgEntryExtraAt);
        e.id = GetU16(bytes, at + kMlgEntryIdAt);
        if (MlgCheckEntryText(&bytes[at], size - at - kMlgEntryHeaderSize) != kMlgSound)
            return fail(
                at, "text of entry " + std::to_string(i) + " (id " + std::to_string(e.id) + ") reaches past the end");
        const uint16_t units = GetU16(bytes, at + kMlgEntryUnitsAt);
        at += kMlgEntryHeaderSize;
        // Each unit takes two bytes, low one first: 16 04 gives 0x0416.
        for (uint16_t u = 0; u < units; ++u, at += 2)
            e.text.push_back(static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8)));
        r.block.entries.push_back(std::move(e));
    }
    r.ok = true;
    return r;
}

}  // namespace mlg
