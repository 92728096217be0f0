/*
 * Builds a table of square-root mantissas once and uses it to estimate a float square root from
 * the exponent and the top seven mantissa bits.
 */
#include "engine/core/math/SgMath.h"

#include <bit>
#include <cmath>

namespace {

constexpr std::uint32_t MANTISSA_MASK = 0x007FFFFFu;

std::array<std::uint32_t, 256> BuildSqrtMantissaTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 128; ++i) {
        // 1 + i/128 and 2 * (1 + i/128), written as float bit patterns.
        const float even = std::bit_cast<float>((0x3F80u | i) << 16);
        const float odd = std::bit_cast<float>((0x4000u | i) << 16);
        // Every root here lies in [1, 2), so only its mantissa field is kept; SgTableSqrt supplies
        // the exponent.
        table[i] = std::bit_cast<std::uint32_t>(std::sqrt(even)) & MANTISSA_MASK;
        table[128 + i] = std::bit_cast<std::uint32_t>(std::sqrt(odd)) & MANTISSA_MASK;
    }
    return table;
}

}  // namespace

const std::array<std::uint32_t, 256>& SgSqrtMantissaTable() {
    static const std::array<std::uint32_t, 256> table = BuildSqrtMantissaTable();
    return table;
}

float SgTableSqrt(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // The +0.0f pattern returns at once, since the table path would yield a nonzero result for it.
    if (bits == 0) {
        return 0.0f;
    }
    const std::int32_t exponent = static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127;
    std::uint32_t index = (bits >> 16) & 0x7Fu;
    // An odd exponent leaves a factor of 2 under the root. For example, 8.0f has exponent 3, so
    // entry 128 (sqrt 2) with half-exponent 1 gives about 2.83.
    if ((exponent & 1) != 0) {
        index += 128;
    }
    // Arithmetic halving: floor(exponent / 2), also for negative exponents.
    const std::int32_t halfExponent = exponent >> 1;
    const auto biased = static_cast<std::uint32_t>(halfExponent + 127);
    return std::bit_cast<float>((biased << 23) | SgSqrtMantissaTable()[index]);
}
