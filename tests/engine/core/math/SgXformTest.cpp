/*
 * Checks the transform made of rotation, translation and uniform scale. Points map as translation
 * + scale · rotation · p. Compose applies its argument first and may write into either operand,
 * and Invert undoes a transform, even in place. Inequality sees each part, and the binary record
 * is 13 floats. kQuarter has exact elements, so most results compare with plain equality.
 */
#include "engine/core/math/SgXform.h"

#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

namespace sg_xform_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MatrixNear;
using halvorn::test::MemoryByteStream;
using halvorn::test::VectorNear;

// A quarter turn with exact elements (x goes to -y), so that golden values stay exact.
const SgMatrix3x3 kQuarter(0, 1, 0, -1, 0, 0, 0, 0, 1);

TEST(SgXformTest, DefaultIsIdentityAndPointsMapAsTranslationPlusScaledRotation) {
    const SgXform identity;
    EXPECT_EQ(identity.rotation, SgMatrix3x3::IDENTITY);
    EXPECT_EQ(identity.translation, SgVector3::ZERO);
    EXPECT_EQ(identity.scale, 1.0f);
    EXPECT_EQ(identity.TransformPoint({1, 2, 3}), SgVector3(1, 2, 3));

    const SgXform x(kQuarter, {1, 2, 3}, 2.0f);
    // kQuarter takes (1,0,0) to (0,-1,0). Scaling by 2 and adding (1,2,3) gives (1,0,3).
    EXPECT_EQ(x.TransformPoint({1, 0, 0}), SgVector3(1, 0, 3));
}

TEST(SgXformTest, ComposeAppliesOtherFirst) {
    const SgXform a(kQuarter, {1, 2, 3}, 2.0f);
    const SgXform b(SgMatrix3x3(1, 0, 0, 0, 0, -1, 0, 1, 0), {0, 1, -1}, 0.5f);
    SgXform ab;
    EXPECT_EQ(&a.Compose(b, ab), &ab);
    // The rotation is Ra·Rb and the scale is 2·0.5 = 1.
    EXPECT_EQ(ab.rotation, kQuarter * b.rotation);
    // t = ta + sa * Ra * tb = (1, 2, 3) + 2 * (1, 0, -1)
    EXPECT_EQ(ab.translation, SgVector3(3, 2, 1));
    EXPECT_EQ(ab.scale, 1.0f);
    for (const SgVector3& p : {SgVector3(0, 0, 0), SgVector3(1, -2, 5), SgVector3(-3, 0.5f, 2)}) {
        EXPECT_EQ(ab.TransformPoint(p), a.TransformPoint(b.TransformPoint(p)));
    }

    // The output may be either input object, and the result must not change.
    SgXform aliased = a;
    aliased.Compose(b, aliased);
    EXPECT_EQ(aliased, ab);
    SgXform other = b;
    a.Compose(other, other);
    EXPECT_EQ(other, ab);
    // operator* gives the same result as Compose.
    EXPECT_EQ(a * b, ab);
}

TEST(SgXformTest, InvertUndoesTheTransform) {
    const SgXform x(kQuarter, {1, 2, 3}, 2.0f);
    SgXform inverse;
    x.Invert(inverse);
    EXPECT_EQ(inverse.rotation, kQuarter.Transpose());
    EXPECT_EQ(inverse.scale, 0.5f);
    // The inverse translation is -(1/s)·R^T·t. R^T·(1,2,3) = (-2,1,3), and times -0.5 that gives
    // (1,-0.5,-1.5).
    EXPECT_EQ(inverse.translation, SgVector3(1, -0.5f, -1.5f));

    SgMatrix3x3 turn;
    // This rotation has inexact elements, so the round trip below is compared within tolerances.
    turn.MakeRotationAboutAxis(0.8f, 0.6f, 0.0f, 0.8f);
    const SgXform general(turn, {-4, 7, 0.25f}, 3.0f);
    SgXform back;
    general.Invert(back);
    const SgXform both = back * general;
    EXPECT_TRUE(MatrixNear(both.rotation, SgMatrix3x3::IDENTITY, 1e-6f));
    EXPECT_TRUE(VectorNear(both.translation, SgVector3::ZERO, 1e-5f));
    EXPECT_NEAR(both.scale, 1.0f, 1e-7f);
    for (const SgVector3& p : {SgVector3(1, 2, 3), SgVector3(-10, 0, 4)}) {
        EXPECT_TRUE(VectorNear(back.TransformPoint(general.TransformPoint(p)), p, 1e-5f));
    }

    // Inverting in place must give the same result as inverting into a separate object.
    SgXform inPlace = x;
    inPlace.Invert(inPlace);
    EXPECT_EQ(inPlace, inverse);
}

TEST(SgXformTest, InequalityLooksAtEveryPart) {
    const SgXform base(kQuarter, {1, 2, 3}, 2.0f);
    SgXform rotation = base, translation = base, scale = base;
    // Each copy differs from base in one part only, so each != result can come only from that
    // part.
    rotation.rotation.m[2][2] = -1;
    translation.translation.z = 4;
    scale.scale = 2.5f;
    EXPECT_FALSE(base != SgXform(kQuarter, {1, 2, 3}, 2.0f));
    EXPECT_TRUE(base != rotation);
    EXPECT_TRUE(base != translation);
    EXPECT_TRUE(base != scale);
}

TEST(SgXformTest, BinaryFormIsRotationTranslationScale) {
    const std::string bytes = LittleEndianWords({
        0x00000000, 0x3F800000, 0x00000000,  // rotation row 0: 0 1 0
        0xBF800000, 0x00000000, 0x00000000,  // row 1: -1 0 0
        0x00000000, 0x00000000, 0x3F800000,  // row 2: 0 0 1
        0x3F800000, 0x40000000, 0x40400000,  // translation 1 2 3
        0x40000000,                          // scale 2
    });
    MemoryByteStream in(bytes);
    SgXform x;
    EXPECT_TRUE(x.LoadBinary(in));
    EXPECT_EQ(x, SgXform(kQuarter, {1, 2, 3}, 2.0f));
    // Thirteen separate 4-byte reads: nine rotation elements row by row, three for the translation
    // and one for the scale.
    EXPECT_EQ(in.readCalls, std::vector<std::uint32_t>(13, 4));
    MemoryByteStream out;
    EXPECT_TRUE(x.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);

    // 50 bytes hold twelve full floats and two bytes of the scale. The load fails and the scale
    // ends up 0.
    MemoryByteStream shortInput(bytes.substr(0, 50));
    EXPECT_FALSE(x.LoadBinary(shortInput));
    EXPECT_EQ(x.scale, 0.0f);
}

}  // namespace

}  // namespace sg_xform_test
