#include "engine/geometry/collision/SgTriIntersector.h"

#include "engine/core/math/SgVec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"

namespace sg_tri_intersector_test {

using halvorn::test::Tri;
using halvorn::test::TrianglesOverlap;
using halvorn::test::Vec3d;
using halvorn::test::VectorNear;

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SG_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SG_TEST_SANITIZED)
constexpr int kRandomPairs = 2000;
#else
constexpr int kRandomPairs = 10000;
#endif

struct Pair {
    SgVector3 a[3];
    SgVector3 va;
    SgVector3 b[3];
    SgVector3 vb;

    SgTriIntersector Make() const {
        SgTriIntersector query;
        query.Init(&a[0], &a[1], &a[2], &va, &b[0], &b[1], &b[2], &vb);
        return query;
    }
};

// A unit right triangle in the plane z = 0 and a copy of it turned upright (in the plane x = 0.25,
// pointing down), `height` above it and falling with `speed`.
Pair FallingOnto(float height, float speed) {
    Pair p;
    p.a[0] = {0.0f, 0.0f, 0.0f};
    p.a[1] = {1.0f, 0.0f, 0.0f};
    p.a[2] = {0.0f, 1.0f, 0.0f};
    p.b[0] = {0.25f, 0.25f, height};
    p.b[1] = {0.25f, -0.5f, height + 1.0f};
    p.b[2] = {0.25f, 1.0f, height + 1.0f};
    p.vb = {0.0f, 0.0f, -speed};
    return p;
}

struct FindCase {
    const char* name;
    Pair pair;
    float timeStep;
    bool touches;
    float time;
    SgVector3 point;
};

}  // namespace

TEST(SgTriIntersectorTest, CasesGiveTheFirstContactTimeAndPoint) {
    Pair overlapping;
    overlapping.a[0] = {0.0f, 0.0f, 0.0f};
    overlapping.a[1] = {2.0f, 0.0f, 0.0f};
    overlapping.a[2] = {0.0f, 2.0f, 0.0f};
    // A small triangle through A's plane: they overlap at the start.
    overlapping.b[0] = {0.3f, 0.3f, -0.5f};
    overlapping.b[1] = {0.6f, 0.3f, 0.5f};
    overlapping.b[2] = {0.3f, 0.6f, 0.5f};
    const SgVector3 smallCentroid = (overlapping.b[0] + overlapping.b[1] + overlapping.b[2]) * 0.33333334f;

    Pair parallelApart;
    parallelApart.a[0] = {0.0f, 0.0f, 0.0f};
    parallelApart.a[1] = {1.0f, 0.0f, 0.0f};
    parallelApart.a[2] = {0.0f, 1.0f, 0.0f};
    parallelApart.b[0] = {0.0f, 0.0f, 1.0f};
    parallelApart.b[1] = {1.0f, 0.0f, 1.0f};
    parallelApart.b[2] = {0.0f, 1.0f, 1.0f};
    parallelApart.vb = {0.0f, 0.0f, -0.5f};  // reaches A's plane only at t = 2

    Pair still = FallingOnto(0.5f, 0.0f);

    const FindCase cases[] = {
        {"vertex of B strikes A's face at d / v", FallingOnto(0.5f, 2.0f), 1.0f, true, 0.25f, {0.25f, 0.25f, 0.0f}},
        {"too slow to arrive within the step", FallingOnto(0.5f, 0.4f), 1.0f, false, 0.0f, {}},
        {"zero step is a static test", FallingOnto(0.5f, 2.0f), 0.0f, false, 0.0f, {}},
        {"clear and not moving: no division", still, 1.0f, false, 0.0f, {}},
        {"overlap at the start: centroid of the smaller", overlapping, 1.0f, true, 0.0f, smallCentroid},
        {"parallel planes that do not meet in the step", parallelApart, 1.0f, false, 0.0f, {}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SgTriIntersector query = c.pair.Make();
        EXPECT_EQ(query.Test(c.timeStep), c.touches);
        float time = -1.0f;
        SgVector3 point;
        SgVector3 na;
        SgVector3 nb;
        query = c.pair.Make();
        ASSERT_EQ(query.Find(c.timeStep, time, point, true, na, nb), c.touches);
        if (c.touches) {
            EXPECT_NEAR(time, c.time, 1e-5f);
            EXPECT_TRUE(VectorNear(point, c.point, 1e-5f));
            EXPECT_NEAR(SgVec3::Length(na), 1.0f, 1e-5f);
        }
    }
}

TEST(SgTriIntersectorTest, EdgeSweepingAcrossAnEdgeMeetsAtTheCrossing) {
    // A lies in the plane x = 0; B's edge along x at height 2.5 falls onto A's hypotenuse y + z = 2
    // (at y = 0.5, z = 1.5), which takes 1 time unit at speed 1.
    Pair p;
    p.a[0] = {0.0f, 0.0f, 0.0f};
    p.a[1] = {0.0f, 2.0f, 0.0f};
    p.a[2] = {0.0f, 0.0f, 2.0f};
    p.b[0] = {-1.0f, 0.5f, 2.5f};
    p.b[1] = {1.0f, 0.5f, 2.5f};
    p.b[2] = {0.0f, 0.5f, 4.0f};
    p.vb = {0.0f, 0.0f, -1.0f};
    SgTriIntersector query = p.Make();
    float time = 0.0f;
    SgVector3 point;
    SgVector3 na;
    SgVector3 nb;
    ASSERT_TRUE(query.Find(2.0f, time, point, false, na, nb));
    EXPECT_NEAR(time, 1.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(point, {0.0f, 0.5f, 1.5f}, 1e-5f));
    EXPECT_EQ(na, SgVector3::ZERO) << "normals are written only when asked for";
}

TEST(SgTriIntersectorTest, NeverMissesAContactThatSamplingFinds) {
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto vec = [&](float scale) {
        return SgVector3(scale * unit(random), scale * unit(random), scale * unit(random));
    };
    constexpr int kSteps = 256;
    constexpr float kTimeStep = 1.0f;
    // Sampled contacts must overlap by this much on every axis, so that rounding at a grazing touch
    // cannot make the reference disagree with itself.
    constexpr double kMargin = 1e-4;
    // A triangle seen almost edge-on along the contact axis may give its nearly touching edge
    // instead of the vertex; the point then lies this close (triangles are about 1 across).
    constexpr double kPointTolerance = 5e-3;
    int sampledContacts = 0;
    int falseYes = 0;
    int findTimeOff = 0;
    for (int n = 0; n < kRandomPairs; ++n) {
        Pair p;
        const SgVector3 offset = vec(2.0f);
        for (int k = 0; k < 3; ++k) {
            p.a[k] = vec(1.0f);
            p.b[k] = offset + vec(1.0f);
        }
        p.va = vec(1.0f);
        // B heads roughly for A, so that about a third of the pairs meet.
        p.vb = p.va - offset + vec(1.0f);
        const Tri a{Vec3d(p.a[0]), Vec3d(p.a[1]), Vec3d(p.a[2])};
        const Tri b{Vec3d(p.b[0]), Vec3d(p.b[1]), Vec3d(p.b[2])};
        const auto touchesAt = [&](int step, double margin) {
            const double t = kTimeStep * step / kSteps;
            return TrianglesOverlap(halvorn::test::Moved(a, Vec3d(p.va), t), halvorn::test::Moved(b, Vec3d(p.vb), t),
                                    margin);
        };
        int firstContact = -1;
        for (int s = 0; s <= kSteps && firstContact < 0; ++s) {
            firstContact = touchesAt(s, kMargin) ? s : -1;
        }
        const auto anyTouch = [&] {
            for (int s = 0; s <= kSteps; ++s) {
                if (touchesAt(s, 0.0)) {
                    return true;
                }
            }
            return false;
        };
        SgTriIntersector query = p.Make();
        const bool yes = query.Test(kTimeStep);
        float time = 0.0f;
        SgVector3 point;
        SgVector3 na;
        SgVector3 nb;
        query = p.Make();
        const bool found = query.Find(kTimeStep, time, point, false, na, nb);
        ASSERT_EQ(found, yes) << "pair " << n;
        if (firstContact >= 0) {
            ++sampledContacts;
            ASSERT_TRUE(yes) << "pair " << n << " touches at step " << firstContact;
            // The first contact lies within the sample interval that first shows contact.
            const float latest = kTimeStep * firstContact / kSteps;
            const float earliest = kTimeStep * (firstContact - 1) / kSteps;
            if (time > latest + 1e-4f || time < earliest - 1e-2f) {
                ++findTimeOff;
            }
            // A later first contact is at a point of both triangles (one that overlaps from the start
            // gets the centroid of the smaller one, which need not lie on the other).
            const Tri at = halvorn::test::Moved(a, Vec3d(p.va), time);
            const Tri bt = halvorn::test::Moved(b, Vec3d(p.vb), time);
            if (time > 0.0f) {
                EXPECT_LT(halvorn::test::DistanceToTriangle(Vec3d(point), at), kPointTolerance) << "pair " << n;
                EXPECT_LT(halvorn::test::DistanceToTriangle(Vec3d(point), bt), kPointTolerance) << "pair " << n;
            }
        } else if (yes && !anyTouch()) {
            ++falseYes;
        }
    }
    const double falseShare = static_cast<double>(falseYes) / kRandomPairs;
    std::printf(
        "%d pairs: %d touch by sampling, %d answered yes without a sampled touch (%.2f%%), %d first "
        "times outside their sample interval\n",
        kRandomPairs, sampledContacts, falseYes, 100.0 * falseShare, findTimeOff);
    EXPECT_GT(sampledContacts, kRandomPairs / 10);
    EXPECT_LT(falseShare, 0.12) << "the moving-interval test answers yes for too many near misses";
    EXPECT_EQ(findTimeOff, 0);
}

}  // namespace sg_tri_intersector_test
