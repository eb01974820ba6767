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
const uint32_t kMlgEntryHeaderSize = 6;
const uint32_t kMlgMaxLanguages = 65536;  // language indexes are 16-bit
const uint32_t kMlgMaxTextUnits = 65535;
// Where the block offset of language stands.
inline uint64_t MlgOffsetEntryAt(uint64_t language) { return kMlgHeaderSize + kMlgOffsetSize * language; }
// The big-endian integers of the format, from bytes that hold them.
inline uint32_t MlgReadU16(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline uint32_t MlgReadU32(const unsigned char* p) { return (MlgReadU16(p) << 16) | MlgReadU16(p + 2); }
// Files of this size (512 MiB) or larger are refused unread.
const uint32_t kMlgMaxFileSize = 0x20000000u;

#endif
