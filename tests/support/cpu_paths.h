// The tests' walk over the processor paths among which the library chooses
// at run time.
#ifndef ZLTLANG_TEST_CPU_PATHS_H
#define ZLTLANG_TEST_CPU_PATHS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/cpu.h"

// One path of a choice: taken where flag (a member of CpuFeatures) is set
// and the flags of the faster paths are not. The slowest path has no flag.
struct CpuPath {
    int CpuFeatures::*flag;
    const char* name;   // "the AVX-512 copy path"
    const char* needs;  // "AVX-512 BW, BMI and BMI2"
};

// Runs run(name) once for each path of a choice, fastest first, that this
// build has (a path the build always takes ends the list), with g_cpu set to
// take it; then restores g_cpu. A path that the processor, or ZLTLANG_CPU,
// does not allow is not run: the test is then marked skipped, naming it.
template <size_t n, typename Run>
void ForEachPath(const CpuPath (&paths)[n], Run run) {
    const CpuFeatures found = g_cpu;
    std::string untested;
    for (const CpuPath& path : paths) {
        const int built = path.flag ? kCpuBuilt.*path.flag : kCpuAssumed;
        if (built == kCpuNoPath) continue;
        CpuFeatures take = found;
        for (const CpuPath& faster : paths) {
            if (&faster == &path) break;
            if (faster.flag) take.*faster.flag = 0;
        }
        if (path.flag && !(found.*path.flag)) {
            if (built == kCpuChosen) {
                untested += std::string(untested.empty() ? "skipped: " : "; skipped: ") + path.name + " needs " +
                            path.needs;
                continue;
            }
        }
        g_cpu = take;
        {
            SCOPED_TRACE(path.name);
            run(path.name);
        }
        g_cpu = found;
        if (built == kCpuAssumed) break;
    }
    if (!untested.empty()) GTEST_SKIP() << untested;
}

// The choices of the library's paths.
// The loader's scan for a text's first zero unit.
inline const CpuPath kScanPaths[] = {
    {&CpuFeatures::sse2, "the SSE2 scan path", "SSE2"},
    {nullptr, "the portable scan path", ""}};
// The lookups' copy of a text.
inline const CpuPath kCopyPaths[] = {
    {&CpuFeatures::maskedMoves, "the AVX-512 copy path", "AVX-512 BW, BMI and BMI2"},
    {nullptr, "the size-class copy path", ""}};
// GetLanguageStringU8's conversion.
inline const CpuPath kUtf8Paths[] = {
    {&CpuFeatures::utf8Compress, "the AVX-512 UTF-8 path", "AVX-512 BW, VBMI2, BMI, BMI2 and POPCNT"},
    {&CpuFeatures::avx2, "the AVX2 UTF-8 path", "AVX2"},
    {nullptr, "the plain UTF-8 path", ""}};
// The Linux converter's single-byte conversions.
inline const CpuPath kConvertPaths[] = {
    {&CpuFeatures::avx512Convert, "the AVX-512 conversion path", "AVX-512 BW, VL, VBMI, BMI and BMI2"},
    {&CpuFeatures::avx2, "the AVX2 conversion path", "AVX2"},
    {nullptr, "the plain conversion path", ""}};

#endif
