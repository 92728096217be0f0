/*
 * Checks the free vector functions. Normalize returns the old length and zeroes vectors shorter
 * than 1e-6. FastNormalize must land within 0.005 of the exact unit vector and of unit length.
 * Cross and Dot are checked on worked values, and UnitCross gives zero when the cross product is
 * too short to normalize.
 */
#include "engine/core/math/SgVec3.h"

#include "tests/engine/core/math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace sg_vec3_test {

namespace {

using halvorn::test::VectorNear;

TEST(SgVec3Test, NormalizeReturnsTheOldLengthAndZeroesTinyVectors) {
    struct Case {
        SgVector3 input;
        float length;
        SgVector3 unit;
    };
    // The cutoff applies to the length. 1e-3 still normalizes to (1,0,0), while 9e-7 returns 0 as
    // its length and the zero vector, not its true length.
    const Case cases[] = {
        {{3.0f, 0.0f, 4.0f}, 5.0f, {0.6f, 0.0f, 0.8f}},
        {{0.0f, -2.0f, 0.0f}, 2.0f, {0.0f, -1.0f, 0.0f}},
        {{1e-3f, 0.0f, 0.0f}, 1e-3f, {1.0f, 0.0f, 0.0f}},
        {{9e-7f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},  // below 1e-6
        {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SgVector3 v = c.input;
        EXPECT_FLOAT_EQ(SgVec3::Normalize(v), c.length);
        EXPECT_TRUE(VectorNear(v, c.unit, 1e-6f));
    }
}

TEST(SgVec3Test, FastNormalizeIsWithinTheTableResolution) {
    // The input lengths range from about 2.3e-3 to over 3e6, so the fast path is checked across
    // many magnitudes.
    const SgVector3 inputs[] = {{3.0f, 0.0f, 4.0f}, {1e-3f, 2e-3f, -5e-4f}, {1e6f, -3e6f, 2e5f}, {0.1f, 0.1f, 0.1f}};
    for (const SgVector3& input : inputs) {
        SgVector3 v = input;
        SgVec3::FastNormalize(v);
        EXPECT_NEAR(SgVec3::Length(v), 1.0f, 0.005f);
        SgVector3 exact = input;
        SgVec3::Normalize(exact);
        EXPECT_TRUE(VectorNear(v, exact, 0.005f));
    }
    SgVector3 zero;
    SgVec3::FastNormalize(zero);
    EXPECT_EQ(zero, SgVector3::ZERO);
    SgVector3 axis(0.0f, 4.0f, 0.0f);  // 16 sits on a table point: exact
    SgVec3::FastNormalize(axis);
    EXPECT_EQ(axis, SgVector3(0.0f, 1.0f, 0.0f));
}

TEST(SgVec3Test, CrossDotAndUnitCross) {
    const SgVector3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(SgVec3::Cross(x, y), SgVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(SgVec3::Cross(y, x), SgVector3(0.0f, 0.0f, -1.0f));
    // (1,2,3) x (4,5,6) = (2·6 - 3·5, 3·4 - 1·6, 1·5 - 2·4) = (-3, 6, -3).
    EXPECT_EQ(SgVec3::Cross(SgVector3(1, 2, 3), SgVector3(4, 5, 6)), SgVector3(-3, 6, -3));
    EXPECT_EQ(SgVec3::Dot(SgVector3(1, 2, 3), SgVector3(4, -5, 6)), 12.0f);
    // (2,0,0) x (0,0,3) = (0,-6,0), which UnitCross scales to length one.
    EXPECT_TRUE(VectorNear(SgVec3::UnitCross(SgVector3(2, 0, 0), SgVector3(0, 0, 3)), SgVector3(0, -1, 0), 1e-7f));
    EXPECT_EQ(SgVec3::UnitCross(SgVector3(1, 2, 3), SgVector3(2, 4, 6)), SgVector3::ZERO) << "parallel";
    // Here the cross product is (0,0,1e-7).
    EXPECT_EQ(SgVec3::UnitCross(SgVector3(1e-4f, 0, 0), SgVector3(0, 1e-3f, 0)), SgVector3::ZERO)
        << "a cross product shorter than 1e-6";
}

}  // namespace

}  // namespace sg_vec3_test
