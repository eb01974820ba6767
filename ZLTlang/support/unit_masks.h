// Masks for AVX-512 moves of the 16-bit units of a text of up to 128 units,
// 32 units a move.
#ifndef ZLTLANG_SUPPORT_UNIT_MASKS_H
#define ZLTLANG_SUPPORT_UNIT_MASKS_H

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#include <stdint.h>

// part[k]: bit j for unit 32 * k + j of the first units units (0 to 128).
struct UnitMasks {
    uint32_t part[4];
};

// For callers built for BMI2 and above; bzhi keeps every bit for a count of
// 64 or more.
__attribute__((target("bmi2"), always_inline)) inline UnitMasks MasksForUnits(uint32_t units) {
    const uint64_t low = _bzhi_u64(~uint64_t(0), units);
    const uint64_t high = _bzhi_u64(~uint64_t(0), units > 64 ? units - 64 : 0);
    return {{static_cast<uint32_t>(low), static_cast<uint32_t>(low >> 32), static_cast<uint32_t>(high),
             static_cast<uint32_t>(high >> 32)}};
}
#endif

#endif
