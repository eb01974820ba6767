/*
 * Queries the processor for one flag per faster path, then clears the flags above the level named
 * in the environment. All of it runs once, in the initializer of g_cpu.
 */
#include "cpu.h"

#include <stdlib.h>
#include <string.h>

#if defined(ZLT_CPU_SSE2_CHOSEN)
#include <cpuid.h>
#endif

CpuFeatures CpuDetect() {
    CpuFeatures found = {0, 0, 0, 0, 0};
#if defined(ZLT_CPU_X86)
    // GCC's and clang's checks include the system's saving of the wider registers.
    __builtin_cpu_init();
#if defined(ZLT_CPU_SSE2_CHOSEN)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid returns 0 when the processor lacks leaf 1, so d is tested only once it has been
    // filled.
    found.sse2 = __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2) ? 1 : 0;
#else
    found.sse2 = 1;
#endif
    found.avx2 = __builtin_cpu_supports("avx2") ? 1 : 0;
#if defined(ZLT_CPU_AVX512_PATHS)
    found.maskedMoves = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
                            ? 1
                            : 0;
    found.avx512Convert = found.maskedMoves && __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512vbmi")
                              ? 1
                              : 0;
    found.utf8Compress =
        found.maskedMoves && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt") ? 1 : 0;
#endif
#endif
    return found;
}

CpuFeatures CpuLimit(CpuFeatures features, int level) {
    // The tests accumulate: level 1 clears the AVX-512 flags and avx2 but keeps sse2. Flags are
    // only cleared, so a high level cannot add a missing feature.
    if (level < kCpuAll) features.maskedMoves = features.avx512Convert = features.utf8Compress = 0;
    if (level < kCpuAvx2) features.avx2 = 0;
    if (level < kCpuSse2) features.sse2 = 0;
    return features;
}

int CpuLevelOf(const char* value) {
    // getenv gives null for an unset variable, which strcmp must not receive. Matching is
    // case-sensitive: "AVX2" limits nothing.
    if (!value) return kCpuAll;
    if (strcmp(value, "avx2") == 0) return kCpuAvx2;
    if (strcmp(value, "sse2") == 0) return kCpuSse2;
    if (strcmp(value, "none") == 0) return kCpuNone;
    return kCpuAll;
}

CpuFeatures g_cpu = CpuLimit(CpuDetect(), CpuLevelOf(getenv("ZLTLANG_CPU")));
