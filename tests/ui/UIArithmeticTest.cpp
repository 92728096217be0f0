// Truncations of layout values that files may set to anything: toward zero inside the 32-bit
// range, held to its ends outside it, NaN as 0, for floats (the quick in-range test) and doubles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ui/UIArithmetic.h"

namespace ui_arithmetic_test {

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(UIArithmetic, TruncationsGoTowardZeroAndHoldToTheRange) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {3.99f, 3},
        {-3.99f, -3},
        {2147483520.0f, 2147483520},    // the largest float below 2^31
        {-2147483520.0f, -2147483520},  //
        {2147483648.0f, kMax},          // 2^31: just outside
        {-2147483648.0f, kMin},         // -2^31: the range's own end
        {-2147483904.0f, kMin},
        {1e30f, kMax},
        {-1e30f, kMin},
        {infinity, kMax},
        {-infinity, kMin},
        {std::nanf(""), 0},
        {-std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TruncateToInt32(c.value), c.expected);
        EXPECT_EQ(TruncateToInt32(static_cast<double>(c.value)), c.expected);
    }
    EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
}

}  // namespace

}  // namespace ui_arithmetic_test
