/*
 * Checks plane equations made from three points, from a normal and a point, from a normal and a
 * constant, and from a four-float binary record. Signed distance, equality and saving must agree
 * with them. The golden cases are worked by hand, so any change to the winding, the sign of the
 * constant or the field order fails here.
 */
#include "engine/core/math/SgPlaneEq.h"

#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace sg_plane_eq_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MemoryByteStream;
using halvorn::test::VectorNear;

TEST(SgPlaneEqTest, FromPointsGivesUnitNormalAndConstant) {
    struct Case {
        SgVector3 p0, p1, p2;
        SgVector3 normal;
        float constant;
    };
    // Each normal is the unit cross product of two edge vectors, and the constant is that normal
    // dotted with p0. In the second case (2,0,0) x (2,5,0) = (0,0,10), which gives normal (0,0,1)
    // and constant 3. Collinear points give a zero cross product, and the test expects a zero
    // normal and a zero constant.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 0},
        {{0, 0, 3}, {2, 0, 3}, {2, 5, 3}, {0, 0, 1}, 3},    // not unit edges
        {{1, 1, 1}, {1, 1, 2}, {1, 3, 2}, {-1, 0, 0}, -1},  // (0,0,1) x (0,2,0) = (-2,0,0)
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 0},    // in line: no plane
    };
    for (const Case& c : cases) {
        SgPlaneEq plane;
        plane.FromPoints(c.p0, c.p1, c.p2);
        EXPECT_TRUE(VectorNear(plane.normal, c.normal, 1e-7f));
        EXPECT_FLOAT_EQ(plane.constant, c.constant);
    }
}

TEST(SgPlaneEqTest, PointConstructorAndSignedDistance) {
    // The constant is the normal dotted with the given point, so only y = 7 counts. Distance is
    // normal·p minus the constant, so (0,10,0) gives 10 - 7 = 3 and the origin gives -7.
    const SgPlaneEq plane({0, 1, 0}, SgVector3(5, 7, 9));
    EXPECT_EQ(plane.constant, 7.0f);
    EXPECT_EQ(plane.Distance({0, 10, 0}), 3.0f);
    EXPECT_EQ(plane.Distance({100, 7, -4}), 0.0f);
    EXPECT_EQ(plane.Distance({0, 0, 0}), -7.0f);
    // Equality compares normal and constant exactly, and a flipped normal with the same constant
    // is a different plane.
    EXPECT_EQ(SgPlaneEq(), SgPlaneEq({0, 0, 0}, 0.0f));
    EXPECT_NE(plane, SgPlaneEq({0, 1, 0}, 7.5f));
    EXPECT_NE(plane, SgPlaneEq({0, -1, 0}, 7.0f));
}

TEST(SgPlaneEqTest, BinaryFormIsNormalThenConstant) {
    const std::string bytes = LittleEndianWords({0x00000000, 0xBF800000, 0x00000000, 0x40400000});  // 0 -1 0, 3
    MemoryByteStream in(bytes);
    SgPlaneEq plane;
    EXPECT_TRUE(plane.LoadBinary(in));
    EXPECT_EQ(plane, SgPlaneEq({0, -1, 0}, 3.0f));
    MemoryByteStream out;
    EXPECT_TRUE(plane.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    // The record is four separate 4-byte writes, one per component, in the same order it was read.
    EXPECT_EQ(out.writeCalls, std::vector<std::uint32_t>(4, 4));
}

}  // namespace

}  // namespace sg_plane_eq_test
