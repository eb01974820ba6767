// The processor features behind the library's faster paths: found once when
// the library is loaded, then read by the paths that choose at run time.
//
// ZLTLANG_CPU in the environment at load time limits the paths to those of a
// smaller processor, so that a test run or a benchmark takes them here:
//   avx2  no AVX-512 paths     sse2  no AVX-512 or AVX2 paths
//   none  not even the SSE2 paths that are chosen at run time (x86 builds)
// Any other value, or none, leaves every path the processor can take.
#ifndef ZLTLANG_PLATFORM_CPU_H
#define ZLTLANG_PLATFORM_CPU_H

// The paths this build has code for.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZLT_CPU_X86 1
#if defined(__x86_64__)
// AVX-512 paths: the lookups' masked copy, the
// UTF-8 conversion's rounds and, on Linux, the converter's rounds.
#define ZLT_CPU_AVX512_PATHS 1
#endif
#if !defined(__SSE2__)
// SSE2 is not assumed by the build: its scans are chosen at run time.
#define ZLT_CPU_SSE2_CHOSEN 1
#endif
#endif

// 1 where a path may be taken.
struct CpuFeatures {
    int sse2;           // SSE2: the loader's scans
    int avx2;           // AVX2: the Linux converter's single-byte rounds of 16 units and more
    int maskedMoves;    // AVX-512 F and BW, BMI, BMI2, with their registers saved by the system:
                        // the lookups' masked copy
    int avx512Convert;  // the same and AVX-512 VL and VBMI: the Linux converter's texts up to 128 units
    int utf8Compress;   // maskedMoves and AVX-512 VBMI2 and POPCNT: GetLanguageStringU8's rounds
};

// How the build treats a feature: no path for it, a path chosen at run time
// by its flag, or the path taken always (the build assumes the feature).
const int kCpuNoPath = 0;
const int kCpuChosen = 1;
const int kCpuAssumed = 2;
const CpuFeatures kCpuBuilt = {
#if defined(ZLT_CPU_SSE2_CHOSEN)
    kCpuChosen,
#elif defined(ZLT_CPU_X86)
    kCpuAssumed,
#else
    kCpuNoPath,
#endif
#if defined(ZLT_CPU_X86)
    kCpuChosen,
#else
    kCpuNoPath,
#endif
#if defined(ZLT_CPU_AVX512_PATHS)
    kCpuChosen, kCpuChosen, kCpuChosen,
#else
    kCpuNoPath, kCpuNoPath, kCpuNoPath,
#endif
};

// The paths in use: what the processor has, as limited by ZLTLANG_CPU. A
// test clears a flag to take the path without it, and restores it after.
extern CpuFeatures g_cpu;

// What the processor has, whatever ZLTLANG_CPU says.
CpuFeatures CpuDetect();

// levels of CpuLimit, as ZLTLANG_CPU names them
const int kCpuAll = 3;     // (any other value)
const int kCpuAvx2 = 2;    // "avx2"
const int kCpuSse2 = 1;    // "sse2"
const int kCpuNone = 0;    // "none"
// features without the paths above level.
CpuFeatures CpuLimit(CpuFeatures features, int level);
// The level ZLTLANG_CPU names (kCpuAll when it is not set or names none).
int CpuLevelOf(const char* value);

#endif
