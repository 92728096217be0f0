/*
 * Checks the shared math constants, a table of square-root mantissas and a square root built on
 * that table. The constants are compared as exact float bit patterns or against double-precision
 * values rounded to float. The table test samples fixed entries and that a second call returns the
 * same table. The root is expected to be exact where a value's mantissa falls on a table point and
 * within a small relative error across a wide range elsewhere.
 */
#include "engine/core/math/SgMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace sg_math_test {

namespace {

TEST(SgMathTest, PiAndItsMultiplesAreTheNearestFloats) {
    // bit_cast compares the stored bits exactly, with no tolerance.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(SgMath::PI), 0x40490FDBu);
    // The float constant must equal pi computed in double and then rounded to float.
    EXPECT_EQ(SgMath::PI, static_cast<float>(4.0 * std::atan(1.0)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(SgMath::HALF_PI), 0x3FC90FDBu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(SgMath::TWO_PI), 0x40C90FDBu);
    // The root is taken in double and then rounded, so the constant must be that nearest float.
    EXPECT_EQ(SgMath::SQRT_MAX_FLOAT, static_cast<float>(std::sqrt(3.4028234663852886e38)));
}

TEST(SgMathTest, SqrtTableHoldsMantissasOfRoots) {
    const auto& table = SgSqrtMantissaTable();
    struct Case {
        int index;
        std::uint32_t mantissa;  // of the float root of 1 + i/128 or of 2 + (i - 128)/64
    };
    const Case cases[] = {
        {0, 0x000000},    // sqrt(1)
        {64, 0x1CC471},   // sqrt(1.5)
        {127, 0x34AA5A},  // sqrt(1.9921875)
        {128, 0x3504F3},  // sqrt(2)
        {192, 0x5DB3D7},  // sqrt(3)
        {255, 0x7F7FE0},  // sqrt(3.984375)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table[c.index], c.mantissa) << "entry " << c.index;
    }
    // A second call must give the same object, not a rebuilt copy.
    EXPECT_EQ(&table, &SgSqrtMantissaTable()) << "built once";
}

TEST(SgMathTest, TableSqrtIsExactOnTableValuesAndCloseElsewhere) {
    struct Case {
        float value;
        float root;
    };
    // Values whose mantissa is one of the table's points give the tabled root exactly.
    const Case exact[] = {{0.0f, 0.0f},        {1.0f, 1.0f},        {4.0f, 2.0f},        {0.25f, 0.5f},
                          {16.0f, 4.0f},       {2.0f, 1.41421354f}, {8.0f, 2.82842708f}, {0.5f, 0.707106769f},
                          {3.0f, 1.73205078f}, {1.5f, 1.22474492f}};
    for (const Case& c : exact) {
        EXPECT_EQ(SgTableSqrt(c.value), c.root) << c.value;
    }
    // Steps by a factor of 1.37 from 1e-30 to 1e30, about 439 values, and allows a relative error
    // of 0.4 percent.
    for (float value = 1e-30f; value < 1e30f; value *= 1.37f) {
        const float root = std::sqrt(value);
        EXPECT_NEAR(SgTableSqrt(value) / root, 1.0f, 0.004f) << value;
    }
}

}  // namespace

}  // namespace sg_math_test
