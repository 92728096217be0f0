#pragma once
// Integer arithmetic on layout values that files may set to anything: sums and truncations that
// saturate at the 32-bit range instead of overflowing.

#include <cmath>
#include <cstdint>
#include <limits>

// A float truncated toward zero, held to the 32-bit range (NaN gives 0).
inline std::int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < kLow ? kLow : value > kHigh ? kHigh : std::trunc(value));
}

// The same for a float, quick while it lies inside the range (one test: NaN fails it too).
inline std::int32_t TruncateToInt32(float value) {
    if (std::fabs(value) < 2147483648.0f) [[likely]] {
        return static_cast<std::int32_t>(value);
    }
    return std::isnan(value) ? 0
           : value < 0       ? std::numeric_limits<std::int32_t>::min()
                             : std::numeric_limits<std::int32_t>::max();
}

// a + b held to the 32-bit range.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    return TruncateToInt32(static_cast<double>(a) + static_cast<double>(b));
}
