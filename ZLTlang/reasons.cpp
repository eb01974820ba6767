// Why a context's loads ended as they did. A failed load is looked at again
// afterwards, so that loads that succeed cost nothing: the settings file's
// state and its first keys, or the MLG file through the loader's own checks
// (support/mlg_format.h), which tell where it is damaged; a whole file that
// did not load is tried against the memory its load takes.
#include "reasons.h"

#include <stdio.h>
#include <string.h>

#include "context.h"
#include "mlg.h"
#include "platform/platform.h"
#include "settings.h"
#include "support/mlg_format.h"

// ---- Catalogue --------------------------------------------------------------------

void NoteCatalogueLoad(LanguageContext* context, int32_t reason, const char* path, const char* section,
                       const char* key) {
    // A new catalogue load makes the table's earlier result stale, so the record starts over
    // before the new reason is worked out.
    context->missingKey[0] = 0;
    context->tableReason = ZLTLANG_LOAD_NOT_YET;
    context->tableDamageAt = 0;
    if (reason == ZLTLANG_LOAD_KEY_MISSING) {
        // A missing or unreadable file also yields no keys, so its state is asked first; otherwise
        // both would pass for a file that holds no settings.
        const int state = PlatformProfileFileState(path);
        char value[kValueCapacity];
        if (state == kProfileFileMissing) {
            reason = ZLTLANG_LOAD_SETTINGS_NOT_FOUND;
        } else if (state == kProfileFileUnreadable) {
            reason = ZLTLANG_LOAD_SETTINGS_UNREADABLE;
        } else if (!ReadSettingsValue(path, kMainSection, kNumberLangsKey, value) &&
                   !ReadSettingsValue(path, kMainSection, kDefaultLanguageKey, value) &&
                   !ReadSettingsValue(path, "Lang000", kNameKey, value)) {
            // One readable key of the three is enough to count as a settings file; this reason
            // needs all three to fail.
            reason = ZLTLANG_LOAD_NOT_SETTINGS;
        } else {
            // Section "Lang000" with key "Name" gives "[Lang000] Name"; a longer text is cut to
            // the field and still ends in a zero.
            snprintf(context->missingKey, sizeof context->missingKey, "[%s] %s", section, key);
        }
    } else if (reason == ZLTLANG_LOAD_OK && context->activeLanguage != -1 &&
               (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount)) {
        // An index of -1 passes as no active language. With 3 languages, 3 and -2 both end here.
        reason = ZLTLANG_LOAD_NO_SUCH_LANGUAGE;
    }
    context->catalogueReason = reason;
}

// ---- Table --------------------------------------------------------------------------

namespace {

// The offset has meaning for damage alone; the other results set it to 0.
struct Diagnosis {
    int32_t reason;
    uint32_t at;
};

Diagnosis Damaged(uint64_t at) { return Diagnosis{ZLTLANG_LOAD_MLG_DAMAGED, static_cast<uint32_t>(at)}; }

// The entries of a block, read a buffer at a time.
Diagnosis CheckEntries(PlatformFile* file, uint64_t at, uint32_t count, uint64_t size) {
    unsigned char buffer[4096];
    uint64_t bufferAt = 0;
    size_t have = 0;
    for (uint32_t k = 0; k < count; ++k) {
        // Judged on the bytes left in the file before reading, so an entry cut off by the file's
        // end counts as damage at its own offset and not as a failed read.
        if (MlgCheckEntryHeader(size - at) != kMlgSound) return Damaged(at);
        // With nothing read yet, the first entry fills the buffer. Later a refill starts at the
        // entry itself whenever its header is not wholly inside, so a header straddling the
        // buffer's end is read again in one piece.
        if (at < bufferAt || at + kMlgEntryHeaderSize > bufferAt + have) {
            bufferAt = at;
            const uint64_t left = size - at;
            have = PlatformFileReadAt(file, at, buffer, left < sizeof buffer ? size_t(left) : sizeof buffer);
            if (have < kMlgEntryHeaderSize) return Diagnosis{ZLTLANG_LOAD_MLG_UNREADABLE, 0};
        }
        const unsigned char* entry = buffer + (at - bufferAt);
        // Only the header is sure to be in the buffer here, so the text is measured against the
        // bytes left in the file. A text longer than the buffer just puts the next entry outside
        // it, which causes a refill.
        if (MlgCheckEntryText(entry, size - at - kMlgEntryHeaderSize) != kMlgSound) return Damaged(at);
        at += kMlgEntryHeaderSize + MlgEntryTextBytes(entry);
    }
    return Diagnosis{ZLTLANG_LOAD_OK, 0};
}

// A whole file failed to load for want of memory, or because a read of it
// failed: the blocks a load takes, had now, tell which.
Diagnosis CheckMemory(uint64_t blockBytes) {
    void* bytes = PlatformGlobalAllocateUnfilled(static_cast<size_t>(blockBytes) + 2);
    // Asked for while the first block is still held, because a load needs both at once. If both
    // can be had, memory was not short, which leaves a failed read as the reason.
    void* table = bytes ? PlatformGlobalAllocate(sizeof(StringTable)) : nullptr;
    PlatformGlobalRelease(table);
    PlatformGlobalRelease(bytes);
    return Diagnosis{table ? ZLTLANG_LOAD_MLG_UNREADABLE : ZLTLANG_LOAD_OUT_OF_MEMORY, 0};
}

// Follows the path of a load: header, offset entry, block header, entries. Each check must pass
// before the next read, since it vouches for the position that read uses; the first fault found is
// the one reported.
Diagnosis CheckFile(PlatformFile* file, uint64_t size, uint32_t language) {
    if (MlgCheckFileSize(size) != kMlgSound) return Diagnosis{ZLTLANG_LOAD_NOT_MLG, 0};
    unsigned char head[kMlgHeaderSize];
    // A file shorter than the header is read as far as it goes, so that its signature can still be
    // judged.
    const size_t headBytes = size < kMlgHeaderSize ? size_t(size) : kMlgHeaderSize;
    if (PlatformFileReadAt(file, 0, head, headBytes) != headBytes) return Diagnosis{ZLTLANG_LOAD_MLG_UNREADABLE, 0};
    const MlgFault header = MlgCheckHeader(head, size);
    if (header == kMlgNoSignature) return Diagnosis{ZLTLANG_LOAD_NOT_MLG, 0};
    if (header != kMlgSound) return Damaged(size);
    uint64_t offsetAt = 0;
    const MlgFault located = MlgCheckLanguage(head, size, language, &offsetAt);
    // A language beyond those the file holds is a reason of its own, not damage.
    if (located == kMlgLanguageAbove) return Diagnosis{ZLTLANG_LOAD_NO_BLOCK, 0};
    if (located != kMlgSound) return Damaged(MlgOffsetEntryAt(language));
    unsigned char offset[kMlgOffsetSize];
    if (PlatformFileReadAt(file, offsetAt, offset, sizeof offset) != sizeof offset)
        return Diagnosis{ZLTLANG_LOAD_MLG_UNREADABLE, 0};
    const uint32_t blockAt = MlgReadU32(offset);
    // The blame falls on the offset entry, which holds the bad position, not on the place it
    // points to.
    if (MlgCheckBlockAt(blockAt, size) != kMlgSound) return Damaged(offsetAt);
    unsigned char blockHeader[kMlgBlockHeaderSize];
    if (PlatformFileReadAt(file, blockAt, blockHeader, sizeof blockHeader) != sizeof blockHeader)
        return Diagnosis{ZLTLANG_LOAD_MLG_UNREADABLE, 0};
    uint32_t count = 0;
    const MlgFault block = MlgCheckBlockHeader(blockHeader, blockAt, size, language, &count);
    if (block == kMlgOtherLanguage) return Damaged(blockAt);
    // A wrong language is reported at the block's start, other header faults 2 bytes further: for
    // a block at 1000, at 1002.
    if (block != kMlgSound) return Damaged(uint64_t(blockAt) + 2);
    const Diagnosis entries = CheckEntries(file, uint64_t(blockAt) + kMlgBlockHeaderSize, count, size);
    // The size tried runs from the block to the end of the file, not to the block's last entry:
    // 3800 bytes for a block at 1200 in a file of 5000.
    return entries.reason == ZLTLANG_LOAD_OK ? CheckMemory(size - blockAt) : entries;
}

Diagnosis DiagnoseTable(const LanguageContext* context) {
    if (context->mlgPathLength <= 0 || !context->mlgPath) return Diagnosis{ZLTLANG_LOAD_NO_MLG_FILE, 0};
    // Also guards the cast to unsigned below, where -1 would turn into 4294967295.
    if (context->activeLanguage < 0 || context->activeLanguage >= context->languageCount)
        return Diagnosis{ZLTLANG_LOAD_NO_SUCH_LANGUAGE, 0};
    const MlgFileName name = {context->mlgPath, context->mlgPathLength, context->isUnicodePlatform};
    uint64_t size = 0;
    PlatformFile* file = OpenMlgFile(&name, &size);
    if (!file) return Diagnosis{ZLTLANG_LOAD_MLG_NOT_FOUND, 0};
    const Diagnosis found = CheckFile(file, size, static_cast<uint32_t>(context->activeLanguage));
    // CheckFile returns from many places and leaves the file open, so it is closed once here.
    PlatformFileClose(file);
    return found;
}

}  // namespace

// Hands the load's result back unchanged, so a caller can return this call's value directly. The
// file is opened again only after a failure.
int NoteTableLoad(LanguageContext* context, int loaded) {
    const Diagnosis found = loaded ? Diagnosis{ZLTLANG_LOAD_OK, 0} : DiagnoseTable(context);
    context->tableReason = found.reason;
    context->tableDamageAt = found.at;
    return loaded;
}

// ---- The export ---------------------------------------------------------------------

extern "C" ZLTLANG_EXPORT int ZLTAPI GetLoadReason(uint32_t index, int32_t* catalogueOut, int32_t* tableOut,
                                                   uint32_t* offsetOut, char* keyOut, int32_t keySize) {
    LanguageContext* context = FindContext(index);
    // Refused before anything is written. Without a key buffer, keySize is not looked at.
    if (!context || (keyOut && keySize < 1)) return 0;
    if (catalogueOut) *catalogueOut = context->catalogueReason;
    if (tableOut) *tableOut = context->tableReason;
    if (offsetOut) *offsetOut = context->tableDamageAt;
    if (keyOut) {
        const size_t length = strnlen(context->missingKey, sizeof context->missingKey);
        // With keySize at least 1 the subtraction cannot wrap. A size of 8 keeps "[Lang00" of
        // "[Lang000] Name", 7 characters and the zero.
        const size_t kept = length < static_cast<size_t>(keySize) - 1 ? length : static_cast<size_t>(keySize) - 1;
        memcpy(keyOut, context->missingKey, kept);
        keyOut[kept] = 0;
    }
    return 1;
}
