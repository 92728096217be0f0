#pragma once
// The engine's math constants and the table-based square root used by fast vector normalisation.

#include <array>
#include <cstdint>
#include <numbers>

namespace SgMath {

// Pi as a 32-bit float (the float nearest to pi, as 4 * atan(1) rounds), with exactly half and
// double of that stored value.
inline constexpr float PI = std::numbers::pi_v<float>;
inline constexpr float HALF_PI = PI * 0.5f;
inline constexpr float TWO_PI = PI + PI;
// Square root of the largest 32-bit float, rounded to a float.
inline constexpr float SQRT_MAX_FLOAT = 1.8446742974197924e19f;
// Quaternion component order for the rotation-matrix conversion: the axis after x, y, z.
inline constexpr int QUAT_NEXT_AXIS[3] = {1, 2, 0};

}  // namespace SgMath

// The 256-entry table of 23-bit mantissa fields of square roots: entry i (0..127) belongs to
// sqrt(1 + i/128), entry 128 + i to sqrt(2 + i/64), each root taken as a 32-bit float. Built on the
// first call (thread-safe) and kept for the life of the program.
const std::array<std::uint32_t, 256>& SgSqrtMantissaTable();

// The table estimate of sqrt(value) for a non-negative float: the table entry chosen by the top 7
// mantissa bits and the parity of the exponent, with half the exponent (rounded down). Accurate to
// about 0.4 percent. A value whose bit pattern is 0 gives 0.
float SgTableSqrt(float value);
