/*
 * Checks the bounding sphere's construction from points, merging, transformation, plane-side test,
 * moving contact, and its text and binary forms. The expected values in each table are traced by
 * hand. MergeArray is checked against chained Merge calls, so the two must stay in step. Contact
 * tests run both TestMovingContact and FindMovingContact on the same cases, so the yes/no answers
 * of the two must agree.
 */
#include "engine/core/math/SgSphereBound.h"

#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgXform.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/core/object/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sg_sphere_bound_test {

namespace {

using halvorn::test::LittleEndianWords;
using halvorn::test::MemoryByteStream;
using halvorn::test::VectorNear;

// Uses one absolute tolerance for both the centre components and the radius, and prints both
// spheres on failure.
testing::AssertionResult SphereNear(const SgSphereBound& actual, const SgSphereBound& expected, float tolerance) {
    if (VectorNear(actual.center, expected.center, tolerance) &&
        std::fabs(actual.radius - expected.radius) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "(" << actual.center.x << ", " << actual.center.y << ", " << actual.center.z
                                       << ") r " << actual.radius << " instead of (" << expected.center.x << ", "
                                       << expected.center.y << ", " << expected.center.z << ") r " << expected.radius;
}

TEST(SgSphereBoundTest, ComputeFromPointsCentresOnTheBoxAndReachesTheFarthestPoint) {
    struct Case {
        std::vector<SgVector3> points;
        SgSphereBound expected;
    };
    // The centre is the middle of the axis-aligned box and the radius is the largest distance from
    // it to a point. For (0,0,0), (2,0,0), (0,4,0) the box is [0,2]x[0,4]x[0,0], so the centre is
    // (1,2,0) and (0,0,0) lies sqrt(1 + 4) away. In the last case the distance to (-1,0,0) is
    // sqrt(1 + 0.2025 + 0.0625) = sqrt(1.265).
    const Case cases[] = {
        {{}, {{0, 0, 0}, 0}},
        {{{1, 2, 3}}, {{1, 2, 3}, 0}},
        {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, {{1, 2, 0}, std::sqrt(5.0f)}},
        // The box middle, not a fitted centre: (0, 0.45, 0.25), farthest points at x = +-1.
        {{{-1, 0, 0}, {1, 0, 0}, {0, 0, 0.5f}, {0.9f, 0.9f, 0}}, {{0, 0.45f, 0.25f}, std::sqrt(1.265f)}},
    };
    for (const Case& c : cases) {
        // Starting at 7s checks that every input, even an empty list, replaces the old sphere.
        SgSphereBound sphere({7, 7, 7}, 7);
        sphere.ComputeFromPoints(c.points);
        EXPECT_TRUE(SphereNear(sphere, c.expected, 1e-6f)) << c.points.size() << " points";
    }
    EXPECT_EQ(SgSphereBound(), SgSphereBound({0, 0, 0}, 0));
}

TEST(SgSphereBoundTest, MergeCases) {
    struct Case {
        const char* what;
        SgSphereBound first, second, expected;
    };
    // When one sphere holds the other, the larger one is kept unchanged. "Touching inside" counts,
    // since the distance 1 plus radius 1 equals 2. Otherwise the result spans from the near edge
    // of one sphere to the far edge of the other along the line of centres. "overlapping" runs
    // from x = -1 to 5, giving centre 2 and radius 3. "off axis" has centres 5 apart and spans -2
    // to 6 along (0,0.6,0.8), giving centre 2·(0,0.6,0.8) and radius 4.
    const Case cases[] = {
        {"identical", {{1, 2, 3}, 2}, {{1, 2, 3}, 2}, {{1, 2, 3}, 2}},
        {"first contains second", {{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {{0, 0, 0}, 5}},
        {"second contains first", {{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {{0, 0, 0}, 5}},
        {"same centre", {{0, 0, 0}, 1}, {{0, 0, 0}, 2}, {{0, 0, 0}, 2}},
        {"same centre, larger first", {{0, 0, 0}, 3}, {{0, 0, 0}, 2}, {{0, 0, 0}, 3}},
        {"disjoint", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"overlapping", {{0, 0, 0}, 1}, {{3, 0, 0}, 2}, {{2, 0, 0}, 3}},
        {"overlapping, reversed", {{3, 0, 0}, 2}, {{0, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"off axis", {{0, 0, 0}, 2}, {{0, 3, 4}, 1}, {{0, 1.2f, 1.6f}, 4}},
        {"touching inside", {{0, 0, 0}, 2}, {{1, 0, 0}, 1}, {{0, 0, 0}, 2}},
    };
    for (const Case& c : cases) {
        SgSphereBound sphere = c.first;
        sphere.Merge(c.second);
        EXPECT_TRUE(SphereNear(sphere, c.expected, 1e-6f)) << c.what;
    }
}

TEST(SgSphereBoundTest, MergeArrayStartsFromTheFirstAndSkipsNull) {
    const SgSphereBound a({0, 0, 0}, 1), b({4, 0, 0}, 1), c({2, 5, 0}, 0.5f);
    // The expected sphere is a, then b, then c merged in order. MergeArray must match it exactly,
    // starting from the first non-null sphere rather than from the old (9,9,9) sphere.
    SgSphereBound expected = a;
    expected.Merge(b);
    expected.Merge(c);

    SgSphereBound merged({9, 9, 9}, 9);
    const SgSphereBound* spheres[] = {nullptr, &a, &b, nullptr, &c};
    merged.MergeArray(spheres);
    EXPECT_EQ(merged, expected);

    SgSphereBound untouched({9, 9, 9}, 9);
    // An empty list leaves the sphere as it was.
    untouched.MergeArray({});
    EXPECT_EQ(untouched, SgSphereBound({9, 9, 9}, 9));
}

TEST(SgSphereBoundTest, SetTransformedMovesTheCentreAndScalesTheRadius) {
    // This rotation takes x to -y. The centre (1,0,0) becomes 3·(0,-1,0) + (10,0,0) = (10,-3,0),
    // and the radius becomes 2·3 = 6.
    const SgXform xform(SgMatrix3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), {10, 0, 0}, 3.0f);
    SgSphereBound sphere;
    sphere.SetTransformed(SgSphereBound({1, 0, 0}, 2), xform);
    EXPECT_EQ(sphere, SgSphereBound({10, -3, 0}, 6));
    // The source and target are the same object. (10,-3,0) rotates to (-3,-10,0), scales to
    // (-9,-30,0), and shifts to (1,-30,0), while the radius becomes 6·3 = 18.
    sphere.SetTransformed(sphere, xform);  // in place
    EXPECT_EQ(sphere, SgSphereBound({1, -30, 0}, 18));
}

TEST(SgSphereBoundTest, WhichSideOfAPlane) {
    // The centre's signed distance is d = y - 2. The cases require d <= -r to give negative and d
    // >= r to give positive, so touching counts as one side. Negative wins when both hold, as for
    // the point on the plane where d = r = 0.
    const SgPlaneEq plane({0, 1, 0}, 2.0f);
    struct Case {
        float centreY, radius;
        int side;
    };
    const Case cases[] = {
        {5, 1, SgSphereBound::SIDE_POSITIVE},
        {3, 1, SgSphereBound::SIDE_POSITIVE},  // touching from the positive side
        {2.5f, 1, SgSphereBound::SIDE_BOTH},
        {1, 1, SgSphereBound::SIDE_NEGATIVE},  // touching from the negative side
        {2, 0, SgSphereBound::SIDE_NEGATIVE},  // a point on the plane
        {-10, 1, SgSphereBound::SIDE_NEGATIVE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SgSphereBound({4, c.centreY, -1}, c.radius).WhichSide(plane), c.side) << c.centreY << " " << c.radius;
    }
    // Pins the integer values of the side codes that WhichSide returns.
    EXPECT_EQ(SgSphereBound::SIDE_BOTH, 0);
    EXPECT_EQ(SgSphereBound::SIDE_POSITIVE, 1);
    EXPECT_EQ(SgSphereBound::SIDE_NEGATIVE, 2);
}

TEST(SgSphereBoundTest, MovingContact) {
    struct Case {
        const char* what;
        float limit;
        SgSphereBound a;
        SgVector3 va;
        SgSphereBound b;
        SgVector3 vb;
        bool touch;
        float time;
        SgVector3 point, normalA;
    };
    // Each case gives a time limit, both spheres with their velocities, the expected answer, and
    // for a touch the time, contact point and A's normal. The normal points from A toward B. A
    // contact exactly at the limit still counts. Spheres already touching at the start report time
    // 0, with the point on A's surface toward B. With unequal radii at t = 0.5 the centres are at
    // z = 1 and z = 5, so the point z = 4 lies on both surfaces. For point spheres the centres
    // coincide and the expected normal is zero.
    const Case cases[] = {
        {"moving apart", 10, {{0, 0, 0}, 1}, {0, 0, 0}, {{5, 0, 0}, 1}, {1, 0, 0}, false, 0, {}, {}},
        {"overlapping at the start",
         10,
         {{0, 0, 0}, 1},
         {-1, 0, 0},
         {{1.5f, 0, 0}, 1},
         {1, 0, 0},
         true,
         0,
         {0.75f, 0, 0},
         {1, 0, 0}},
        // D = 100, V = 4, k = -20, R = 2: root 4, contact at t = 4 with centres at 4 and 6.
        {"head on", 10, {{0, 0, 0}, 1}, {1, 0, 0}, {{10, 0, 0}, 1}, {-1, 0, 0}, true, 4, {5, 0, 0}, {1, 0, 0}},
        {"head on, touching at the limit",
         4,
         {{0, 0, 0}, 1},
         {1, 0, 0},
         {{10, 0, 0}, 1},
         {-1, 0, 0},
         true,
         4,
         {5, 0, 0},
         {1, 0, 0}},
        {"head on, limit too short", 3, {{0, 0, 0}, 1}, {1, 0, 0}, {{10, 0, 0}, 1}, {-1, 0, 0}, false, 0, {}, {}},
        {"passing too far apart", 100, {{0, 0, 0}, 1}, {1, 0, 0}, {{10, 5, 0}, 1}, {0, 0, 0}, false, 0, {}, {}},
        // b still, a of radius 3 moving up to it: contact when the gap of 5 - 4 closes, at t = 0.5.
        {"unequal radii", 1, {{0, 0, 0}, 3}, {0, 0, 2}, {{0, 0, 5}, 1}, {0, 0, 0}, true, 0.5f, {0, 0, 4}, {0, 0, 1}},
        {"same velocity, apart", 10, {{0, 0, 0}, 1}, {2, 2, 2}, {{3, 0, 0}, 1}, {2, 2, 2}, false, 0, {}, {}},
        {"same velocity, touching",
         10,
         {{0, 0, 0}, 1},
         {2, 2, 2},
         {{0, 2, 0}, 1},
         {2, 2, 2},
         true,
         0,
         {0, 1, 0},
         {0, 1, 0}},
        // Two point spheres on one line meet where their centres meet.
        {"points", 10, {{0, 0, 0}, 0}, {1, 0, 0}, {{4, 0, 0}, 0}, {0, 0, 0}, true, 4, {4, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SgSphereBound::TestMovingContact(c.limit, c.a, c.va, c.b, c.vb), c.touch) << c.what;
        // The outputs start at -1 and 9s so a value that was never written would show.
        float time = -1;
        SgVector3 point(9, 9, 9), normalA(9, 9, 9), normalB(9, 9, 9);
        EXPECT_EQ(SgSphereBound::FindMovingContact(c.limit, c.a, c.va, c.b, c.vb, time, point, true, normalA, normalB),
                  c.touch)
            << c.what;
        if (c.touch) {
            EXPECT_NEAR(time, c.time, 1e-6f) << c.what;
            EXPECT_TRUE(VectorNear(point, c.point, 1e-5f)) << c.what;
            EXPECT_TRUE(VectorNear(normalA, c.normalA, 1e-6f)) << c.what;
            EXPECT_EQ(normalB, -normalA) << c.what;
        }
    }

    float time = -1;
    SgVector3 point, normalA(9, 9, 9), normalB(9, 9, 9);
    // This is the head-on contact again, with the normals flag false.
    EXPECT_TRUE(SgSphereBound::FindMovingContact(10, {{0, 0, 0}, 1}, {1, 0, 0}, {{10, 0, 0}, 1}, {-1, 0, 0}, time,
                                                 point, false, normalA, normalB));
    EXPECT_EQ(normalA, SgVector3(9, 9, 9)) << "normals are left alone unless asked for";
}

TEST(SgSphereBoundTest, ViewerStringAndBinaryForm) {
    // The text is the given label, " = ", the centre in parentheses, " , ", then the radius.
    EXPECT_EQ(SgSphereBound({1, -2.5f, 0}, 3).ViewerString("m_kWorldBound"), "m_kWorldBound = (1, -2.5, 0) , 3");

    const std::string bytes = LittleEndianWords({0x3F800000, 0xC0200000, 0x00000000, 0x40400000});  // 1 -2.5 0, 3
    MemoryByteStream in(bytes);
    SgSphereBound sphere;
    EXPECT_TRUE(sphere.LoadBinary(in));
    EXPECT_EQ(sphere, SgSphereBound({1, -2.5f, 0}, 3));
    MemoryByteStream out;
    EXPECT_TRUE(sphere.SaveBinary(out));
    EXPECT_EQ(out.output, bytes);
    // The record is four 4-byte writes: centre x, y, z, then the radius.
    EXPECT_EQ(out.writeCalls, std::vector<std::uint32_t>(4, 4));
}

}  // namespace

}  // namespace sg_sphere_bound_test
