// UTF-16 to Windows code pages, over iconv.
//
// UTF-8 is encoded directly. Every other code page is served from a reverse
// table built the first time the code page is used: each byte sequence of the
// code page is decoded once through iconv, and the table records, for every
// UTF-16 unit, the bytes that stand for it. After that a conversion is a
// lookup in a table that no longer changes, so threads share it without locks.
// Where WideCharToMultiByte gives other bytes than glibc's tables (best-fit
// mappings, user-defined areas), the table takes Windows' answer from the
// generated runs of codepage_windows.cpp; every other unit the code page does
// not hold becomes the default character '?'.
#include <iconv.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "platform/cpu.h"

#if defined(ZLT_CPU_X86)
#include <immintrin.h>
#endif

#include "codepage.h"
#include "platform/platform_text.h"

#include "support/codepage_list.h"
#include "codepage_windows.h"
#include "support/unit_masks.h"
#include "support/utf.h"

namespace {

const unsigned char kDefaultChar = '?';
const size_t kUnitCount = 0x10000;

// One table per code page. entries[unit]: 0 when the code page does not hold
// the unit, a single byte b as b, a lead and trail byte as lead << 8 | trail
// (lead bytes are 0x81 or above, so the two forms never collide). Unit 0 is
// the terminator and is never looked up.
struct ReverseTable {
    std::atomic<const uint16_t*> entries;
    std::atomic<int> unavailable;  // 1 when iconv has no converter for it
};
ReverseTable g_tables[kCodePageCount];
// The tables' storage lives in the library image, so it goes when the library
// is unloaded instead of staying behind on the heap; untouched pages of it are
// never backed by memory.
uint16_t g_tableStorage[kCodePageCount][kUnitCount];
// For a single-byte code page, the byte of every unit with the default
// character applied (unit 0 gives 0), built with its table.
unsigned char g_byteStorage[kCodePageCount][kUnitCount];
// For a single-byte code page: the longest run of units from 0x80 on whose
// bytes, all 0x80 or above, are the units less one difference (the letters of
// the page's script, as a rule); length 0 when there is none.
struct ByteRun {
    uint16_t first;
    uint16_t length;
    uint16_t difference;  // unit - byte, modulo 0x10000
};
// What converting to a single-byte code page needs, in one place, set with its
// table: its bytes, 1 in asciiSame when its bytes for the units below 0x80 are
// those units, the run as the converter's lanes (the length with its top bit
// flipped, for a signed comparison), and two windows of 128 units from
// windowFirst (multiples of 0x80) with their bytes, the two that hold the
// most of the page's own characters (bytes 0x80 and above) outside the run:
// 1251's Ё, ё, Ukrainian's і and the like, and its punctuation; 1252's
// punctuation, and Œ, œ, Š and š.
struct alignas(64) SingleBytePage {
    unsigned char window[2][128];
    uint16_t first[16];
    uint16_t length[16];
    uint16_t difference[16];
    uint16_t windowFirst[2];
    uint16_t runLength;  // the run's length as it is
    const unsigned char* bytes;
    int codePage;
    int asciiSame;
};
SingleBytePage g_singleByte[kCodePageCount];
// For a double-byte code page, set with its table: its number, its table,
// and for every unit but 0 the bytes it converts to as they lie in memory
// (lead byte first), the default character applied; a single byte b is b.
struct DoubleBytePage {
    int codePage;
    const uint16_t* entries;
    const uint16_t* bytes;
};
DoubleBytePage g_doubleByte[kCodePageCount];
uint16_t g_doubleByteStorage[kCodePageCount][kUnitCount];
// Held while a table is built. One lock for all code pages: iconv_open and
// iconv_close load and unload glibc's converter modules, and the loader's own
// locking is invisible to ThreadSanitizer.
std::mutex g_building;
// A fork waits for a table being built, so that a child finds the lock free.
void BuildingBeforeFork() { g_building.lock(); }
void BuildingAfterFork() { g_building.unlock(); }
__attribute__((constructor)) void RegisterBuildingForkHandlers() {
    pthread_atfork(BuildingBeforeFork, BuildingAfterFork, BuildingAfterFork);
}

// Decodes length bytes; 1 with the single UTF-16 unit they stand for.
int DecodeOne(iconv_t converter, const unsigned char* bytes, size_t length, uint16_t* unit) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    memcpy(in, bytes, length);
    unsigned char out[16];
    char* inPointer = in;
    size_t inLeft = length;
    char* outPointer = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) return 0;
    // Flush: some converters hold a base letter back until they know whether
    // a combining mark follows.
    if (iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<size_t>(-1)) return 0;
    if (inLeft != 0 || sizeof out - outLeft != 4) return 0;
    const uint32_t codePoint =
        out[0] | out[1] << 8 | static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
    if (codePoint == 0 || codePoint > 0xFFFF || IsSurrogate(codePoint)) return 0;
    *unit = static_cast<uint16_t>(codePoint);
    return 1;
}

void Record(uint16_t* entries, uint16_t unit, uint16_t bytes) {
    if (entries[unit] == 0) entries[unit] = bytes;
}

// Single bytes first, each decoded alone; undecoded receives the bytes that
// do not decode alone.
void FillSingleBytes(iconv_t converter, uint16_t* entries, int* undecoded) {
    for (int value = 0x01; value <= 0xFF; ++value) {
        const unsigned char byte = static_cast<unsigned char>(value);
        uint16_t unit;
        if (DecodeOne(converter, &byte, 1, &unit)) {
            Record(entries, unit, byte);
        } else {
            undecoded[value] = 1;
        }
    }
}

// Sequences are visited in ascending order and the first one that decodes to
// a unit is kept, which is mostly the choice Windows makes where several
// sequences decode alike. In 932 the IBM extensions (lead bytes 0xFA to 0xFC)
// win over the NEC-selected copies of them (0xED, 0xEE), so those two rows are
// visited last; the rest comes with the Windows runs.
void FillDoubleBytes(iconv_t converter, int codePage, uint16_t* entries, const int* undecoded) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            if (!undecoded[lead]) continue;
            const int late = codePage == 932 && (lead == 0xED || lead == 0xEE);
            if (late != pass) continue;
            for (int trail = 0x01; trail <= 0xFF; ++trail) {
                const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                uint16_t unit;
                if (DecodeOne(converter, pair, 2, &unit)) {
                    Record(entries, unit, static_cast<uint16_t>(lead << 8 | trail));
                }
            }
        }
    }
}

void Fill(iconv_t converter, int codePage, int doubleByte, uint16_t* entries) {
    int undecoded[256] = {0};
    FillSingleBytes(converter, entries, undecoded);
    if (doubleByte) FillDoubleBytes(converter, codePage, entries, undecoded);
    // Windows maps a byte from 0x80 to 0x9F that the code page leaves
    // undefined to the C1 control of the same value. In the double-byte code
    // pages 0x81 to 0x9F are all lead bytes, and 7-bit ASCII has no such bytes.
    const int last = doubleByte ? 0x80 : codePage == 20127 ? 0x7F : 0x9F;
    for (int value = 0x80; value <= last; ++value) {
        if (undecoded[value]) Record(entries, static_cast<uint16_t>(value), static_cast<uint16_t>(value));
    }
}

void ApplyWindowsRuns(int codePage, uint16_t* entries) {
    for (int i = 0; i < kWindowsRunsCount; ++i) {
        if (kWindowsRuns[i].codePage != codePage) continue;
        for (int r = 0; r < kWindowsRuns[i].count; ++r) {
            const WindowsRun& run = kWindowsRuns[i].runs[r];
            if (run.first + static_cast<size_t>(run.count) > kUnitCount) continue;
            for (uint32_t k = 0; k < run.count; ++k) entries[run.first + k] = static_cast<uint16_t>(run.bytes + k);
        }
    }
}

ByteRun LongestRun(const unsigned char* bytes) {
    ByteRun best{0, 0, 0};
    for (size_t unit = 0x80; unit < kUnitCount;) {
        if (bytes[unit] < 0x80) {
            ++unit;
            continue;
        }
        const size_t difference = unit - bytes[unit];
        size_t end = unit + 1;
        while (end < kUnitCount && bytes[end] >= 0x80 && end - bytes[end] == difference) ++end;
        if (end - unit > best.length)
            best = {static_cast<uint16_t>(unit), static_cast<uint16_t>(end - unit), static_cast<uint16_t>(difference)};
        unit = end;
    }
    return best;
}

// The starts of the two windows of 128 units, from multiples of 0x80 above
// ASCII, that hold the most of the page's own characters outside run: the
// units own[0] to own[count - 1] that its bytes from 0x80 on decode to, not
// those that only fit to a byte (in 1251 and 1252 the box-drawing signs or
// the Latin letters with diacritics, rare in texts). The busier comes first.
void BusiestWindows(const uint16_t* own, int count, const ByteRun& run, uint16_t* firsts) {
    uint16_t inWindow[kUnitCount / 0x80] = {0};
    for (int k = 0; k < count; ++k)
        if (own[k] >= 0x80 && (own[k] < run.first || own[k] - run.first >= run.length)) ++inWindow[own[k] / 0x80];
    size_t best[2] = {0x80, 0x100};
    size_t most[2] = {0, 0};
    for (size_t window = 1; window < kUnitCount / 0x80; ++window) {
        const size_t mapped = inWindow[window];
        if (mapped > most[0]) {
            best[1] = best[0];
            most[1] = most[0];
            best[0] = window * 0x80;
            most[0] = mapped;
        } else if (mapped > most[1]) {
            best[1] = window * 0x80;
            most[1] = mapped;
        }
    }
    firsts[0] = static_cast<uint16_t>(best[0]);
    firsts[1] = static_cast<uint16_t>(best[1]);
}

// The table of kCodePageList[index], built on first use; null when it cannot be had.
const uint16_t* TableFor(int index) {
    ReverseTable& table = g_tables[index];
    const uint16_t* entries = table.entries.load(std::memory_order_acquire);
    if (entries) return entries;
    if (table.unavailable.load(std::memory_order_acquire)) return nullptr;

    std::lock_guard<std::mutex> hold(g_building);
    entries = table.entries.load(std::memory_order_acquire);
    if (entries || table.unavailable.load(std::memory_order_acquire)) return entries;

    uint16_t* built = g_tableStorage[index];
    if (!CodePageGlibcTable(index, built)) {
        table.unavailable.store(1, std::memory_order_release);
        return nullptr;
    }
    // The units the bytes from 0x80 on decode to, before Windows' best fits.
    uint16_t own[128];
    int ownCount = 0;
    for (size_t unit = 0x80; unit < kUnitCount && ownCount < 128; ++unit)
        if (built[unit] >= 0x80 && built[unit] <= 0xFF) own[ownCount++] = static_cast<uint16_t>(unit);
    ApplyWindowsRuns(kCodePageList[index].codePage, built);
    if (kCodePageList[index].doubleByte) {
        uint16_t* bytes = g_doubleByteStorage[index];
        for (size_t unit = 1; unit < kUnitCount; ++unit) {
            const uint16_t mapped = built[unit] != 0 ? built[unit] : kDefaultChar;
            const unsigned char inMemory[2] = {static_cast<unsigned char>(mapped > 0xFF ? mapped >> 8 : mapped),
                                               static_cast<unsigned char>(mapped > 0xFF ? mapped & 0xFF : 0)};
            memcpy(&bytes[unit], inMemory, 2);
        }
        g_doubleByte[index] = {kCodePageList[index].codePage, built, bytes};
    }
    if (!kCodePageList[index].doubleByte) {
        unsigned char* bytes = g_byteStorage[index];
        bytes[0] = 0;
        for (size_t unit = 1; unit < kUnitCount; ++unit)
            bytes[unit] = built[unit] != 0 ? static_cast<unsigned char>(built[unit]) : kDefaultChar;
        int same = 1;
        for (size_t unit = 0; unit < 0x80; ++unit) same &= bytes[unit] == unit;
        const ByteRun run = LongestRun(bytes);
        SingleBytePage& page = g_singleByte[index];
        for (int lane = 0; lane < 16; ++lane) {
            page.first[lane] = run.first;
            page.length[lane] = static_cast<uint16_t>(run.length ^ 0x8000);
            page.difference[lane] = run.difference;
        }
        BusiestWindows(own, ownCount, run, page.windowFirst);
        for (int w = 0; w < 2; ++w)
            for (size_t k = 0; k < 128; ++k) page.window[w][k] = bytes[page.windowFirst[w] + k];
        page.bytes = bytes;
        page.codePage = kCodePageList[index].codePage;
        page.asciiSame = same;
        page.runLength = run.length;
    }
    table.entries.store(built, std::memory_order_release);
    return built;
}

// Appends length bytes at *used unless they would pass capacity (0: only
// count). 0 when they do not fit.
int Emit(const unsigned char* bytes, int length, char* into, int capacity, long long* used) {
    if (capacity == 0) {
        *used += length;
        return *used <= INT_MAX;
    }
    if (*used + length > capacity) return 0;
    memcpy(into + *used, bytes, static_cast<size_t>(length));
    *used += length;
    return 1;
}

int ConvertUtf8(const ZLTchar* text, size_t units, char* into, int capacity) {
    long long used = 0;
    for (size_t i = 0; i < units; ++i) {
        const uint16_t unit = static_cast<uint16_t>(text[i]);
        unsigned length;
        const uint32_t codePoint = Utf16Character(
            unit, IsHighSurrogate(unit) && i + 1 < units ? static_cast<uint16_t>(text[i + 1]) : 0, &length);
        i += length - 1;
        unsigned char bytes[kUtf8MaxBytes];
        const int count = EncodeUtf8(codePoint, kUnpairedReplace, bytes);
        if (!Emit(bytes, count, into, capacity, &used)) return 0;
    }
    return static_cast<int>(used);
}

// One byte per unit: the first fits units of text into into.
inline void SingleBytesEachAlone(const unsigned char* bytes, const ZLTchar* text, size_t fits, char* into) {
    for (size_t i = 0; i < fits; ++i) into[i] = static_cast<char>(bytes[static_cast<uint16_t>(text[i])]);
}

// Rewrites, from the byte table, the units at at + k for each set bit 2 * k
// of others (a byte mask of 16-bit lanes, one bit kept per unit): the units of
// a round that are neither ASCII nor in the page's run.
inline void PatchRound(const unsigned char* bytes, const ZLTchar* text, size_t at, uint32_t others, char* into) {
    for (; others; others &= others - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(others)) / 2;
        into[at + k] = static_cast<char>(bytes[static_cast<uint16_t>(text[at + k])]);
    }
}

#if defined(__SSE2__)
// Eight units a round (fits 8 or more), converted together where each is
// below 0x80 (its own byte) or in the page's run (the unit less the run's
// difference): the common texts, one script and ASCII; the round's other
// units from the byte table. The last units are one more round, overlapping
// bytes already written: they are rewritten alike.
void SingleBytesSse2(const SingleBytePage& page, const ZLTchar* text, size_t fits, char* into) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(page.first));
    const __m128i length = _mm_load_si128(reinterpret_cast<const __m128i*>(page.length));
    const __m128i difference = _mm_load_si128(reinterpret_cast<const __m128i*>(page.difference));
    auto eight = [&](size_t at) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(lanes, high), zero);
        // Unsigned lanes - first < length, as a signed comparison.
        const __m128i inRun = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(lanes, first), sign), length);
        const __m128i same = _mm_or_si128(ascii, inRun);
        const __m128i bytes = _mm_sub_epi16(lanes, _mm_andnot_si128(ascii, difference));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(into + at), _mm_packus_epi16(bytes, zero));
        PatchRound(page.bytes, text, at, ~static_cast<uint32_t>(_mm_movemask_epi8(same)) & 0x5555, into);
    };
    size_t i = 0;
    for (; fits - i >= 8; i += 8) eight(i);
    if (i < fits) eight(fits - 8);
}
#endif

#if defined(ZLT_CPU_X86)
// The same, sixteen units a round (fits 16 or more), with AVX2.
__attribute__((target("avx2"))) void SingleBytesAvx2(const SingleBytePage& page, const ZLTchar* text, size_t fits,
                                                     char* into) {
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sign = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(page.first));
    const __m256i length = _mm256_load_si256(reinterpret_cast<const __m256i*>(page.length));
    const __m256i difference = _mm256_load_si256(reinterpret_cast<const __m256i*>(page.difference));
    size_t i = 0;
    for (;;) {
        // The last round overlaps the one before.
        const size_t at = fits - i >= 16 ? i : fits - 16;
        const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
        const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(lanes, high), zero);
        const __m256i inRun = _mm256_cmpgt_epi16(length, _mm256_xor_si256(_mm256_sub_epi16(lanes, first), sign));
        const __m256i same = _mm256_or_si256(ascii, inRun);
        const __m256i bytes = _mm256_sub_epi16(lanes, _mm256_andnot_si256(ascii, difference));
        // Packing works within each half: bytes 0 to 7 and 16 to 23 are the sixteen units'.
        const __m128i packed =
            _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(bytes, bytes), 0x08));
        const __m128i sameBytes =
            _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi16(same, same), 0x08));
        // The round's first other unit is taken from the byte table and
        // blended into every other lane, without a branch: the branch would
        // wait for the text's bytes and, taken at random, throw away the work
        // begun after it. With none, lane 15 is read and nothing blended.
        const uint32_t others = ~static_cast<uint32_t>(_mm256_movemask_epi8(same)) & 0x55555555u;
        const unsigned k = static_cast<unsigned>(__builtin_ctz(others | 0x40000000u)) / 2;
        const __m128i patch = _mm_set1_epi8(static_cast<char>(page.bytes[static_cast<uint16_t>(text[at + k])]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into + at), _mm_blendv_epi8(patch, packed, sameBytes));
        // Rounds with more than one, the rarer case, rewrite the rest.
        PatchRound(page.bytes, text, at, others & (others - 1), into);
        i = at + 16;
        if (i >= fits) break;
    }
}
#endif

#if defined(ZLT_CPU_AVX512_PATHS)
// Rewrites, from the byte table, the units at + k for each set bit k of units.
inline void PatchUnits(const unsigned char* bytes, const ZLTchar* text, size_t at, uint64_t units, char* into) {
    for (; units; units &= units - 1) {
        const size_t k = at + static_cast<unsigned>(__builtin_ctzll(units));
        into[k] = static_cast<char>(bytes[static_cast<uint16_t>(text[k])]);
    }
}

// Rewrites, from the byte table, the units of the first 64 (low) and the next
// 64 (high) whose bits are set. Apart, so that the rounds keep few registers.
__attribute__((noinline)) void PatchRounds(const unsigned char* bytes, const ZLTchar* text, uint64_t low, uint64_t high,
                                           char* into) {
    PatchUnits(bytes, text, 0, low, into);
    PatchUnits(bytes, text, 64, high, into);
}

// Texts of 1 to 128 units (fits, of units) with AVX-512: two rounds of 32
// units, four for texts of more than 64, each under a mask cut to the text,
// so that no other branch depends on its length, which would be guessed wrong
// text after text (the rounds a short text would not need cost more than the
// one branch). Units outside the masks are neither read nor written. A unit
// is converted in the vector where it is ASCII, in the page's run or in one
// of its windows (one permutation of a window's bytes); any other one is rewritten
// from the byte table afterwards. The masks stay in mask registers: moved to
// general ones, they cost more instructions than the vectors' work.
#define ZLT_AVX512_TARGET target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi,bmi2")
__attribute__((ZLT_AVX512_TARGET, always_inline)) inline void SingleBytesRounds(const SingleBytePage& page,
                                                                                const ZLTchar* text, size_t fits,
                                                                                char* into) {
    const __m512i first = _mm512_set1_epi16(static_cast<short>(page.first[0]));
    const __m512i length = _mm512_set1_epi16(static_cast<short>(page.runLength));
    const __m512i difference = _mm512_set1_epi16(static_cast<short>(page.difference[0]));
    const __m512i windowFirst = _mm512_set1_epi16(static_cast<short>(page.windowFirst[0]));
    const __m512i secondFirst = _mm512_set1_epi16(static_cast<short>(page.windowFirst[1]));
    const __m512i units80 = _mm512_set1_epi16(0x80);  // ASCII's, and a window's
    const __m512i windowLow = _mm512_load_si512(page.window[0]);
    const __m512i windowHigh = _mm512_load_si512(page.window[0] + 64);
    const __m512i secondLow = _mm512_load_si512(page.window[1]);
    const __m512i secondHigh = _mm512_load_si512(page.window[1] + 64);
    const UnitMasks masks = MasksForUnits(static_cast<uint32_t>(fits));
    __mmask32 others[4] = {0, 0, 0, 0};
    const int rounds = fits > 64 ? 4 : 2;
    for (int k = 0; k < rounds; ++k) {
        const __mmask32 mask = masks.part[k];
        const __m512i lanes = _mm512_maskz_loadu_epi16(mask, text + 32 * k);
        const __mmask32 ascii = _mm512_cmplt_epu16_mask(lanes, units80);
        const __mmask32 inRun = _mm512_cmplt_epu16_mask(_mm512_sub_epi16(lanes, first), length);
        const __m512i offset = _mm512_sub_epi16(lanes, windowFirst);
        const __mmask32 inWindow = _mm512_cmplt_epu16_mask(offset, units80);
        const __m512i windowed = _mm512_permutex2var_epi8(windowLow, offset, windowHigh);
        const __m512i secondOffset = _mm512_sub_epi16(lanes, secondFirst);
        const __mmask32 inSecond = _mm512_cmplt_epu16_mask(secondOffset, units80);
        const __m512i seconded = _mm512_permutex2var_epi8(secondLow, secondOffset, secondHigh);
        // ASCII units keep their value; the others outside the run and the
        // windows are rewritten below.
        __m512i bytes = _mm512_mask_sub_epi16(lanes, inRun, lanes, difference);
        bytes = _mm512_mask_mov_epi16(bytes, inWindow, windowed);
        bytes = _mm512_mask_mov_epi16(bytes, inSecond, seconded);
        _mm256_mask_storeu_epi8(into + 32 * k, mask, _mm512_maskz_cvtepi16_epi8(mask, bytes));
        others[k] = _kandn_mask32(_kor_mask32(_kor_mask32(ascii, inRun), _kor_mask32(inWindow, inSecond)), mask);
    }
    if (!_kortestz_mask32_u8(_kor_mask32(others[0], others[1]), _kor_mask32(others[2], others[3])))
        PatchRounds(page.bytes, text, _cvtmask32_u32(others[0]) | uint64_t(_cvtmask32_u32(others[1])) << 32,
                    _cvtmask32_u32(others[2]) | uint64_t(_cvtmask32_u32(others[3])) << 32, into);
}
// 1 where page converts texts of fits units in the rounds.
inline bool TakesRounds(const SingleBytePage& page, size_t fits) {
    return g_cpu.avx512Convert && fits <= 128 && page.asciiSame;
}
// The rounds as a conversion of units units of which fits are written: units
// when they all fit, 0 otherwise.
__attribute__((ZLT_AVX512_TARGET)) int SingleBytesAvx512(const SingleBytePage& page, const ZLTchar* text, size_t fits,
                                                         size_t units, char* into) {
    SingleBytesRounds(page, text, fits, into);
    return fits == units ? static_cast<int>(units) : 0;
}
// The rounds as PlatformConvertFitting of a text that fits whole.
__attribute__((ZLT_AVX512_TARGET)) int SingleBytesFitting(const SingleBytePage& page, const ZLTchar* text, size_t units,
                                                          char* buffer) {
    SingleBytesRounds(page, text, units, buffer);
    buffer[units] = 0;
    return 1;
}
#endif

// A single-byte code page: one byte per unit, text[0] to text[units - 1]
// into capacity bytes (0: only count).
inline int ConvertSingleBytes(const SingleBytePage& page, const ZLTchar* text, size_t units, char* into, int capacity) {
    if (capacity == 0) return units <= INT_MAX ? static_cast<int>(units) : 0;
    const size_t fits = units < static_cast<size_t>(capacity) ? units : static_cast<size_t>(capacity);
#if defined(ZLT_CPU_AVX512_PATHS)
    if (TakesRounds(page, fits)) return SingleBytesAvx512(page, text, fits, units, into);
#endif
    if (page.asciiSame && fits >= 8) {
#if defined(ZLT_CPU_X86)
        if (g_cpu.avx2 && fits >= 16) {
            SingleBytesAvx2(page, text, fits, into);
        } else
#endif
        {
#if defined(__SSE2__)
            SingleBytesSse2(page, text, fits, into);
#else
            SingleBytesEachAlone(page.bytes, text, fits, into);
#endif
        }
    } else {
        SingleBytesEachAlone(page.bytes, text, fits, into);
    }
    return fits == units ? static_cast<int>(units) : 0;
}

// A double-byte code page. Surrogates are looked up one unit at a time like
// any other unit, and no table holds them, so each becomes the default
// character.
inline uint32_t DoubleByteEntry(const uint16_t* entries, uint16_t unit) {
    const uint32_t mapped = entries[unit];
    return mapped != 0 ? mapped : unit == 0 ? 0 : kDefaultChar;
}

// Converts from text[*at] on while the bytes fit in capacity, one table
// entry a unit, written straight into into; *at and *used move on. 0 when a
// character did not fit.
inline int DoubleBytesWhileFitting(const uint16_t* entries, const ZLTchar* text, size_t units, char* into,
                                   size_t capacity, size_t* at, size_t* used) {
    size_t i = *at;
    size_t n = *used;
    // Where the rest fits even at two bytes a unit, without a test of room.
    if (capacity - n >= 2 * (units - i)) {
        for (; i < units; ++i) {
            const uint32_t mapped = DoubleByteEntry(entries, static_cast<uint16_t>(text[i]));
            if (mapped > 0xFF) {
                const uint16_t bytes = static_cast<uint16_t>(mapped >> 8 | mapped << 8);
                memcpy(into + n, &bytes, 2);
                n += 2;
            } else {
                into[n++] = static_cast<char>(mapped);
            }
        }
        *at = i;
        *used = n;
        return 1;
    }
    int fitted = 1;
    for (; i < units; ++i) {
        const uint32_t mapped = DoubleByteEntry(entries, static_cast<uint16_t>(text[i]));
        if (mapped > 0xFF) {
            if (capacity - n < 2) {
                fitted = 0;
                break;
            }
            into[n] = static_cast<char>(mapped >> 8);
            into[n + 1] = static_cast<char>(mapped & 0xFF);
            n += 2;
        } else {
            if (n == capacity) {
                fitted = 0;
                break;
            }
            into[n++] = static_cast<char>(mapped);
        }
    }
    *at = i;
    *used = n;
    return fitted;
}

int ConvertWithTable(const uint16_t* entries, const ZLTchar* text, size_t units, char* into, int capacity) {
    if (capacity == 0) {
        size_t bytes = 0;
        for (size_t i = 0; i < units; ++i)
            bytes += DoubleByteEntry(entries, static_cast<uint16_t>(text[i])) > 0xFF ? 2 : 1;
        return bytes <= INT_MAX ? static_cast<int>(bytes) : 0;
    }
    size_t at = 0;
    size_t used = 0;
    if (!DoubleBytesWhileFitting(entries, text, units, into, static_cast<size_t>(capacity), &at, &used)) return 0;
    return static_cast<int>(used);
}

// The last double-byte page used, tried first by PlatformConvertFitting.
std::atomic<const DoubleBytePage*> g_lastDoubleByte{nullptr};

// PlatformConvertFitting of a double-byte page in one pass: the units while
// their bytes fit beside the terminator, one back where the cut would fall
// between the units of a pair (each of which converts alone).
int DoubleBytesFitting(const DoubleBytePage& page, const ZLTchar* text, size_t units, char* buffer, size_t size) {
    size_t at = 0;
    size_t used = 0;
    if (2 * units <= size - 1) {
        // Room for two bytes a unit: each unit's two bytes are stored, the
        // second of a single byte overwritten by what follows, if only by
        // the terminator.
        for (; at < units; ++at) {
            const uint16_t bytes = page.bytes[static_cast<uint16_t>(text[at])];
            memcpy(buffer + used, &bytes, 2);
            used += bytes > 0xFF ? 2 : 1;
        }
        buffer[used] = 0;
        return 1;
    }
    const int fitted = DoubleBytesWhileFitting(page.entries, text, units, buffer, size - 1, &at, &used);
    if (!fitted && at > 0 && IsHighSurrogate(static_cast<uint16_t>(text[at - 1])) &&
        IsLowSurrogate(static_cast<uint16_t>(text[at])))
        used -= DoubleByteEntry(page.entries, static_cast<uint16_t>(text[at - 1])) > 0xFF ? 2 : 1;
    buffer[used] = 0;
    return 1;
}

// A host converts to the same code page call after call: the last
// single-byte page used, tried first.
std::atomic<const SingleBytePage*> g_lastSingleByte{nullptr};

// Every code page but the last single-byte one used.
__attribute__((noinline)) int ConvertFound(int codePage, const ZLTchar* text, size_t units, char* into, int capacity) {
    if (codePage == kAnsiCodePage || codePage == kOemCodePage || codePage == kThreadAnsiCodePage ||
        codePage == kUtf8CodePage) {
        return ConvertUtf8(text, units, into, capacity);
    }
    static std::atomic<int> lastFound{0};
    int index = lastFound.load(std::memory_order_relaxed);
    if (kCodePageList[index].codePage != codePage) {
        index = FindCodePage(codePage);
        if (index < 0) return 0;
        lastFound.store(index, std::memory_order_relaxed);
    }
    const uint16_t* entries = TableFor(index);
    if (!entries) return 0;
    if (kCodePageList[index].doubleByte) {
        g_lastDoubleByte.store(&g_doubleByte[index], std::memory_order_release);
        return ConvertWithTable(entries, text, units, into, capacity);
    }
    g_lastSingleByte.store(&g_singleByte[index], std::memory_order_release);
    return ConvertSingleBytes(g_singleByte[index], text, units, into, capacity);
}

}  // namespace

// Code pages 0, 1, 3 and 65001 are UTF-8. Units the code page does not hold
// become '?', unpaired surrogates in UTF-8 U+FFFD. On failure the characters
// that fit whole are left in into.
int PlatformConvertUnitsToCodePage(int codePage, const ZLTchar* text, int units, char* into, int capacity) {
    if (!text || units <= 0 || capacity < 0 || (capacity > 0 && !into)) return 0;
    const SingleBytePage* last = g_lastSingleByte.load(std::memory_order_acquire);
    if (last && last->codePage == codePage)
        return ConvertSingleBytes(*last, text, static_cast<size_t>(units), into, capacity);
    return ConvertFound(codePage, text, static_cast<size_t>(units), into, capacity);
}

int PlatformConvertFitting(int codePage, const ZLTchar* text, int units, char* buffer, int size) {
#if defined(ZLT_CPU_AVX512_PATHS)
    // The common call first, with no frame on its way: the page of the last
    // call, and a text of up to 128 units that the buffer takes whole.
    const SingleBytePage* last = g_lastSingleByte.load(std::memory_order_acquire);
    if (last && last->codePage == codePage && text && buffer && units > 0 && units < size &&
        TakesRounds(*last, static_cast<size_t>(units)))
        return SingleBytesFitting(*last, text, static_cast<size_t>(units), buffer);
#endif
    const DoubleBytePage* page = g_lastDoubleByte.load(std::memory_order_acquire);
    if (page && page->codePage == codePage && text && buffer && units >= 0 && size > 0)
        return DoubleBytesFitting(*page, text, static_cast<size_t>(units), buffer, static_cast<size_t>(size));
    return ConvertFittingByUnits(codePage, text, units, buffer, size);
}

int PlatformConvertToCodePage(int codePage, const ZLTchar* text, char* into, int capacity) {
    if (!text) return 0;
    size_t units = 0;
    while (text[units]) ++units;
    // The terminator is converted with the text.
    if (units >= INT_MAX) return 0;
    return PlatformConvertUnitsToCodePage(codePage, text, static_cast<int>(units + 1), into, capacity);
}

// Linux's ANSI code page, UTF-8, has no double-byte lead bytes.
int PlatformIsLeadByte(unsigned char) { return 0; }

int PlatformAnsiCharacterBytes(const char* text) { return Utf8CharacterBytes(text); }

int PlatformConvertFromSystemCodePage(const char* text, ZLTchar* into, int capacity) {
    const size_t size = strlen(text) + 1;  // the terminator converts too
    int64_t units = 0;
    for (size_t at = 0; at < size;) {
        uint32_t c;
        if (!DecodeUtf8(text, size, &at, &c)) {
            c = 0xFFFD;
            ++at;
        }
        uint16_t encoded[2];
        const int n = EncodeUtf16(c, encoded);
        if (capacity > 0) {
            if (units + n > capacity) return 0;
            for (int k = 0; k < n; ++k) into[units + k] = encoded[k];
        }
        units += n;
        if (units > INT32_MAX) return 0;
    }
    return static_cast<int>(units);
}

int CodePageGlibcTable(int index, uint16_t* entries) {
    iconv_t converter = iconv_open("UCS-4LE", kCodePageList[index].iconvName);
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    Fill(converter, kCodePageList[index].codePage, kCodePageList[index].doubleByte, entries);
    iconv_close(converter);
    return 1;
}
