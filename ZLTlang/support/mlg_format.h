// The MLG catalogue format: a big-endian header ("KW", four reserved bytes,
// the highest language index), a table of 32-bit block offsets, and per block
// its language index, its entry count and the entries (extra, id, units,
// then the text as little-endian UTF-16).
#ifndef ZLTLANG_SUPPORT_MLG_FORMAT_H
#define ZLTLANG_SUPPORT_MLG_FORMAT_H

#include <stdint.h>

const unsigned char kMlgSignature[2] = {'K', 'W'};
const uint32_t kMlgHeaderSize = 8;
const uint32_t kMlgMaxLanguageAt = 6;  // offset of the highest language index
const uint32_t kMlgOffsetSize = 4;     // one entry of the block offset table
const uint32_t kMlgBlockHeaderSize = 6;
const uint32_t kMlgBlockCountAt = 2;  // offset of entryCount in the block header, behind the language
const uint32_t kMlgEntryHeaderSize = 6;
// Offsets in an entry's header: its extra value, its id, its text's units.
const uint32_t kMlgEntryExtraAt = 0;
const uint32_t kMlgEntryIdAt = 2;
const uint32_t kMlgEntryUnitsAt = 4;
const uint32_t kMlgMaxLanguages = 65536;  // language indexes are 16-bit
const uint32_t kMlgMaxTextUnits = 65535;
// Where the block offset of language stands.
inline uint64_t MlgOffsetEntryAt(uint64_t language) { return kMlgHeaderSize + kMlgOffsetSize * language; }
// The big-endian integers of the format, from bytes that hold them.
inline uint32_t MlgReadU16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t MlgReadU32(const unsigned char* p) { return (MlgReadU16(p) << 16) | MlgReadU16(p + 2); }
// Files of this size (512 MiB) or larger are refused unread.
const uint32_t kMlgMaxFileSize = 0x20000000u;

// The loader's checks, one stage at a time, each on the bytes that stage
// reads: the library's loader and the tool's reader both run them, in this
// order. size is the file's size. Each returns kMlgSound or the fault found.
enum MlgFault {
    kMlgSound = 0,
    kMlgTooLarge,       // the file is kMlgMaxFileSize bytes or more
    kMlgNoSignature,    // shorter than the signature, or another one
    kMlgHeaderCut,      // the signature without the rest of the header
    kMlgLanguageAbove,  // the language is above maxLanguage
    kMlgOffsetPastEnd,  // the language's block offset lies past the end
    kMlgBlockPastEnd,   // the block offset leaves no room for a block header
    kMlgOtherLanguage,  // the block reached names another language
    kMlgCountTooLarge,  // entryCount cannot fit in the bytes behind the block header
    kMlgEntryPastEnd,   // an entry's header reaches past the end
    kMlgTextPastEnd,    // an entry's text reaches past the end
};
MlgFault MlgCheckFileSize(uint64_t size);
// head: the first min(size, kMlgHeaderSize) bytes of the file.
MlgFault MlgCheckHeader(const unsigned char* head, uint64_t size);
// After MlgCheckHeader: *offsetAt is where language's block offset stands.
MlgFault MlgCheckLanguage(const unsigned char* head, uint64_t size, uint32_t language, uint64_t* offsetAt);
// blockAt: the block offset read at *offsetAt.
MlgFault MlgCheckBlockAt(uint32_t blockAt, uint64_t size);
// header: the kMlgBlockHeaderSize bytes at blockAt; *entryCount is set when
// the block is sound. Its entries start at blockAt + kMlgBlockHeaderSize.
MlgFault MlgCheckBlockHeader(const unsigned char* header, uint32_t blockAt, uint64_t size, uint32_t language,
                             uint32_t* entryCount);
// The bytes of the text of the entry whose header is entry.
inline uint32_t MlgEntryTextBytes(const unsigned char* entry) { return 2 * MlgReadU16(entry + kMlgEntryUnitsAt); }
// left: the bytes of the file from an entry's start. (Inline: a load checks
// every entry.)
inline MlgFault MlgCheckEntryHeader(uint64_t left) {
    return left < kMlgEntryHeaderSize ? kMlgEntryPastEnd : kMlgSound;
}
// entry: an entry's header; left: the bytes of the file behind it.
inline MlgFault MlgCheckEntryText(const unsigned char* entry, uint64_t left) {
    return left < MlgEntryTextBytes(entry) ? kMlgTextPastEnd : kMlgSound;
}

#endif
