/*
 * Checks the header, offset table and block header of an MLG file against its size, each stage
 * relying on the earlier ones having passed.
 */
#include "mlg_format.h"

MlgFault MlgCheckFileSize(uint64_t size) { return size >= kMlgMaxFileSize ? kMlgTooLarge : kMlgSound; }

MlgFault MlgCheckHeader(const unsigned char* head, uint64_t size) {
    if (size < sizeof kMlgSignature || head[0] != kMlgSignature[0] || head[1] != kMlgSignature[1])
        return kMlgNoSignature;
    return size < kMlgHeaderSize ? kMlgHeaderCut : kMlgSound;
}

MlgFault MlgCheckLanguage(const unsigned char* head, uint64_t size, uint32_t language, uint64_t* offsetAt) {
    if (language > MlgReadU16(head + kMlgMaxLanguageAt)) return kMlgLanguageAbove;
    uint64_t at = MlgOffsetEntryAt(language);
    if (at + kMlgOffsetSize > size) return kMlgOffsetPastEnd;
    *offsetAt = at;
    return kMlgSound;
}

MlgFault MlgCheckBlockAt(uint32_t blockAt, uint64_t size) {
    // The first test must come first: with blockAt above size the unsigned subtraction would wrap
    // to a huge value.
    return blockAt > size || size - blockAt < kMlgBlockHeaderSize ? kMlgBlockPastEnd : kMlgSound;
}

MlgFault MlgCheckBlockHeader(const unsigned char* header, uint32_t blockAt, uint64_t size, uint32_t language,
                             uint32_t* entryCount) {
    if (MlgReadU16(header) != language) return kMlgOtherLanguage;
    // MlgCheckBlockAt must have passed, or the subtraction below wraps. With size 100 and blockAt
    // 40, 54 bytes remain, so 9 entries are accepted and 10 refused.
    uint32_t count = MlgReadU32(header + kMlgBlockCountAt);
    // Each entry takes at least its header: refuse counts the rest cannot hold.
    if (count > (size - blockAt - kMlgBlockHeaderSize) / kMlgEntryHeaderSize) return kMlgCountTooLarge;
    *entryCount = count;
    return kMlgSound;
}

