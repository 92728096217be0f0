/*
 * Checks the quaternion type against rotation matrices and against its own algebra. It covers
 * matrix conversion both ways, the largest-diagonal branch of FromMatrix, slerp and squad,
 * products, log and exp, angle-axis and the binary record. Rotation builds each test quaternion
 * from an angle and a normalized axis. The shared kRotations table feeds both the round-trip test
 * and the product test. Round trips go through SameRotation rather than QuatNear, since q and -q
 * give the same matrix.
 */
#include "engine/core/math/SgQuat.h"

#include "engine/core/math/SgMath.h"
#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sg_quat_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MatrixNear;
using halvorn::test::MemoryByteStream;
using halvorn::test::QuatNear;
using halvorn::test::SameRotation;
using halvorn::test::VectorNear;

// The angle is in radians and the axis need not be unit length.
struct AngleAxis {
    float angle;
    SgVector3 axis;
};

// Rotations spread over the trace path (small angles) and the diagonal path (angles near pi).
const AngleAxis kRotations[] = {
    {0.0f, {1, 0, 0}},    {0.4f, {0, 0, 1}},       {1.3f, {1, 2, 3}},  {-2.0f, {0.5f, -1, 0.25f}}, {3.0f, {0, 1, 0}},
    {3.1f, {1, 0.1f, 0}}, {SgMath::PI, {0, 0, 1}}, {4.5f, {-1, 1, 1}}, {3.14f, {0.2f, 0.3f, -1}},
};

// Normalizes a copy of the axis before FromAngleAxis, so table entries such as (1, 2, 3) can be
// written unscaled.
SgQuat Rotation(const AngleAxis& r) {
    SgVector3 axis = r.axis;
    SgVec3::Normalize(axis);
    SgQuat q;
    q.FromAngleAxis(r.angle, axis);
    return q;
}

TEST(SgQuatTest, MatrixConversionRoundTripsAndMatchesTheTransposedMakers) {
    for (const AngleAxis& r : kRotations) {
        const SgQuat q = Rotation(r);
        SgMatrix3x3 m;
        q.ToMatrix(m);
        // Checks that ToMatrix yields an orthonormal matrix, that is, M^T M equals the identity.
        EXPECT_TRUE(MatrixNear(m.TransposeTimes(m), SgMatrix3x3::IDENTITY, 1e-6f)) << r.angle;

        SgQuat back;
        back.FromMatrix(m);
        EXPECT_TRUE(SameRotation(back, q, 2e-6f)) << r.angle;

        SgVector3 axis = r.axis;
        SgVec3::Normalize(axis);
        SgMatrix3x3 made;
        made.MakeRotationAboutVector(r.angle, axis);
        // ToMatrix and MakeRotationAboutVector use opposite conventions, so the quaternion's
        // matrix equals the transpose of the one made from the same angle and axis.
        EXPECT_TRUE(MatrixNear(m, made.Transpose(), 1e-6f)) << r.angle;
    }

    // A quarter turn about Z takes x to y in this convention.
    SgMatrix3x3 quarter;
    Rotation({SgMath::HALF_PI, {0, 0, 1}}).ToMatrix(quarter);
    // The rows are (0,-1,0), (1,0,0) and (0,0,1). Column 0 is (0,1,0), which is the image of x
    // when the matrix multiplies a column vector.
    EXPECT_TRUE(MatrixNear(quarter, SgMatrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-7f));
}

TEST(SgQuatTest, FromMatrixWithoutPositiveTracePicksTheLargestDiagonal) {
    struct Case {
        SgMatrix3x3 matrix;
        SgQuat expected;
    };
    const float h = std::sqrt(0.5f);
    // Expected values are ordered (w, x, y, z). Every matrix here has a trace of at most zero, so
    // the component with the largest diagonal is solved first. For the first matrix that is x =
    // sqrt(1 + 1 + 1 + 1)/2 = 1. In the skewed case the diagonal is 0, 0, -1, so x = sqrt(0 - 0 +
    // 1 + 1)/2 = h, and then y = (1 + 3)/(4h) = 2h. Solving y first would give (0, 2h, h, 0)
    // instead.
    const Case cases[] = {
        {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},  // half turn about x
        {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},  // about y
        {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},  // about z
        {{0, 1, 0, 1, 0, 0, 0, 0, -1}, {0, h, h, 0}},   // about (1, 1, 0), a tie between x and y
        // Not a rotation, so that the tie-break shows: x is chosen, not y.
        {{0, 1, 0, 3, 0, 0, 0, 0, -1}, {0, h, 2 * h, 0}},
        // All three tied: x, with root sqrt(-1 + 1 + 1 + 1).
        {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, h, 0, 0}},
    };
    for (const Case& c : cases) {
        SgQuat q;
        q.FromMatrix(c.matrix);
        EXPECT_TRUE(QuatNear(q, c.expected, 1e-6f)) << "expected (" << c.expected.w << ", " << c.expected.x << ", "
                                                    << c.expected.y << ", " << c.expected.z << ")";
    }
}

TEST(SgQuatTest, SlerpEndsAndDegenerateArcs) {
    const SgQuat p = Rotation({0.3f, {1, 0, 0}});
    const SgQuat q = Rotation({1.7f, {0, 1, 1}});
    EXPECT_TRUE(QuatNear(SgQuat::Slerp(0.0f, p, q), p, 1e-6f));
    EXPECT_TRUE(QuatNear(SgQuat::Slerp(1.0f, p, q), q, 1e-6f));
    // These compare exactly: with equal or opposite ends the result must be p bit for bit, not
    // merely near it.
    EXPECT_EQ(SgQuat::Slerp(0.7f, p, p), p) << "equal ends give p exactly";
    EXPECT_EQ(SgQuat::Slerp(0.7f, p, -p), p) << "opposite ends give p exactly";

    const SgQuat identity;
    const SgQuat quarterZ = Rotation({SgMath::HALF_PI, {0, 0, 1}});
    const float c = std::cos(SgMath::PI / 8), s = std::sin(SgMath::PI / 8);
    // Halfway from the identity to a quarter turn about z is an eighth turn, with half-angle pi/8,
    // so w = cos(pi/8) and z = sin(pi/8).
    EXPECT_TRUE(QuatNear(SgQuat::Slerp(0.5f, identity, quarterZ), SgQuat(c, 0, 0, s), 1e-6f));
    // No flip toward the shorter arc: halfway to -quarterZ is 67.5 degrees the long way round.
    const float c3 = std::cos(3 * SgMath::PI / 8), s3 = std::sin(3 * SgMath::PI / 8);
    EXPECT_TRUE(QuatNear(SgQuat::Slerp(0.5f, identity, -quarterZ), SgQuat(c3, 0, 0, -s3), 1e-6f));
}

TEST(SgQuatTest, ProductComposesRotations) {
    EXPECT_EQ(SgQuat(0, 1, 0, 0) * SgQuat(0, 0, 1, 0), SgQuat(0, 0, 0, 1));   // i j = k
    EXPECT_EQ(SgQuat(0, 0, 1, 0) * SgQuat(0, 1, 0, 0), SgQuat(0, 0, 0, -1));  // j i = -k
    EXPECT_EQ(SgQuat(2, 0, 0, 0) * SgQuat(1, 2, 3, 4), SgQuat(2, 4, 6, 8));
    // The product's matrix must equal the product of the matrices in the same order, so a*b maps
    // to ma*mb.
    const SgQuat a = Rotation(kRotations[2]), b = Rotation(kRotations[3]);
    SgMatrix3x3 ma, mb, mab;
    a.ToMatrix(ma);
    b.ToMatrix(mb);
    (a * b).ToMatrix(mab);
    EXPECT_TRUE(MatrixNear(mab, ma * mb, 1e-6f));
    // A unit quaternion times its conjugate is the identity.
    EXPECT_TRUE(QuatNear(a * a.Conjugate(), SgQuat::IDENTITY, 1e-6f));
    EXPECT_EQ(SgQuat(1, 2, 3, 4).Negate(), SgQuat(-1, -2, -3, -4));
    EXPECT_EQ(SgQuat::MultiplyScalar(0.5f, SgQuat(1, 2, 3, 4)), SgQuat(0.5f, 1, 1.5f, 2));
    // Dot is the four-term sum: 1 - 2 + 3 + 8 = 10.
    EXPECT_EQ(SgQuat::Dot(SgQuat(1, 2, 3, 4), SgQuat(1, -1, 1, 2)), 10.0f);
}

TEST(SgQuatTest, AngleAxisLogAndExp) {
    float angle = 5.0f;
    SgVector3 axis(9, 9, 9);
    // The identity has no defined axis, so both outputs, which start at 5 and at 9s, must be
    // overwritten with zeros.
    SgQuat::IDENTITY.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, SgVector3::ZERO);

    const SgVector3 unit(0, 0.6f, 0.8f);
    for (const float a : {0.1f, 1.2f, 2.0f, 3.0f}) {
        SgQuat q;
        q.FromAngleAxis(a, unit);
        q.ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, a, 2e-6f);
        EXPECT_TRUE(VectorNear(axis, unit, 1e-6f));

        const SgQuat log = SgQuat::Log(q);
        // The log of (cos(a/2), sin(a/2)·u) is (0, (a/2)·u). For a = 2 that is (0, 0, 0.6, 0.8).
        EXPECT_TRUE(QuatNear(log, SgQuat(0, 0, 0.6f * a / 2, 0.8f * a / 2), 2e-6f)) << a;
        EXPECT_TRUE(QuatNear(SgQuat::Exp(log), q, 2e-6f)) << a;
    }

    // Below the sine guard the factors fall back to 1.
    EXPECT_EQ(SgQuat::Log(SgQuat::IDENTITY), SgQuat(0, 0, 0, 0));
    EXPECT_EQ(SgQuat::Exp(SgQuat(0, 0, 0, 0)), SgQuat::IDENTITY);
    // x coming out as exactly 1e-4 shows the factor used was 1 rather than sin(1e-4)/1e-4. w is
    // cos(1e-4), about 1 - 5e-9.
    const SgQuat tiny = SgQuat::Exp(SgQuat(0, 1e-4f, 0, 0));
    EXPECT_EQ(tiny.x, 1e-4f);
    EXPECT_NEAR(tiny.w, 1.0f, 1e-7f);
}

TEST(SgQuatTest, SquadPassesThroughItsKeysAndEvenKeysNeedNoCorrection) {
    // The keys are at 0.2, 0.5 and 0.8 radians about z, spaced 0.3 apart.
    const SgQuat p = Rotation({0.2f, {0, 0, 1}});
    const SgQuat q = Rotation({0.5f, {0, 0, 1}});
    const SgQuat next = Rotation({0.8f, {0, 0, 1}});
    // Keys evenly spaced about one axis: the logs cancel and the control point is the key itself.
    EXPECT_TRUE(QuatNear(SgQuat::SquadControlPoint(p, q, next), q, 1e-6f));

    const SgQuat a = Rotation({0.9f, {1, 0, 0}});
    const SgQuat b = Rotation({-0.4f, {0, 1, 0}});
    // At t = 0 and t = 1 squad returns its end keys, whatever the controls a and b are.
    EXPECT_TRUE(QuatNear(SgQuat::Squad(0.0f, p, a, b, next), p, 1e-6f));
    EXPECT_TRUE(QuatNear(SgQuat::Squad(1.0f, p, a, b, next), next, 1e-6f));
    // With the controls on the arc, squad is the slerp.
    EXPECT_TRUE(QuatNear(SgQuat::Squad(0.3f, p, p, next, next), SgQuat::Slerp(0.3f, p, next), 1e-6f));
}

TEST(SgQuatTest, BinaryFormIsWFirst) {
    const std::string bytes = LittleEndianWords({0x3F000000, 0xBF800000, 0x00000000, 0x40000000});  // .5 -1 0 2
    MemoryByteStream in(bytes);
    SgQuat q;
    EXPECT_TRUE(q.LoadBinary(in));
    EXPECT_EQ(q, SgQuat(0.5f, -1.0f, 0.0f, 2.0f));
    MemoryByteStream out;
    EXPECT_TRUE(q.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    // The record is four 4-byte writes in w, x, y, z order, matching the read order.
    EXPECT_EQ(out.writeCalls, std::vector<std::uint32_t>(4, 4));
}

}  // namespace

}  // namespace sg_quat_test
