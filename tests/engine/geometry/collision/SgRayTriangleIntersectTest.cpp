/*
 * Checks SgRayTriangleIntersect against a table of rays cast at one right triangle in the plane z
 * = 0, then checks that flat triangles are never hit. For a hit, the distance is measured in
 * lengths of the direction, and u and v weigh P1 and P2, so the hit point is P0 + u (P1 - P0) + v
 * (P2 - P0). For example, (0.5, 0.5) on this triangle gives u = v = 0.25.
 */
#include "engine/geometry/collision/SgRayTriangleIntersect.h"

#include <gtest/gtest.h>

#include "tests/engine/core/math/MathTestSupport.h"

namespace sg_ray_triangle_intersect_test {

using halvorn::test::VectorNear;

TEST(SgRayTriangleIntersectTest, Cases) {
    // Front face up (+z): (P1 - P0) x (P2 - P1) points along +z.
    const SgVector3 p0{0.0f, 0.0f, 0.0f};
    const SgVector3 p1{2.0f, 0.0f, 0.0f};
    const SgVector3 p2{0.0f, 2.0f, 0.0f};
    // The distance, u and v fields are checked only when hit is true, so the misses leave them at
    // zero.
    struct Case {
        const char* name;
        SgVector3 origin;
        SgVector3 direction;
        bool cull;
        bool hit;
        float distance;
        float u;
        float v;
    };
    const Case cases[] = {
        {"straight down onto the front", {0.5f, 0.5f, 3.0f}, {0.0f, 0.0f, -1.0f}, true, true, 3.0f, 0.25f, 0.25f},
        {"a longer direction scales the distance",
         {0.5f, 1.0f, 3.0f},
         {0.0f, 0.0f, -2.0f},
         true,
         true,
         1.5f,
         0.25f,
         0.5f},
        {"onto the back with culling", {0.5f, 0.5f, -3.0f}, {0.0f, 0.0f, 1.0f}, true, false, 0.0f, 0.0f, 0.0f},
        {"onto the back without culling", {0.5f, 0.5f, -3.0f}, {0.0f, 0.0f, 1.0f}, false, true, 3.0f, 0.25f, 0.25f},
        {"along the plane", {-1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, false, false, 0.0f, 0.0f, 0.0f},
        {"starting on the plane inside", {0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, -1.0f}, true, true, 0.0f, 0.25f, 0.25f},
        {"pointing away", {0.5f, 0.5f, 3.0f}, {0.0f, 0.0f, 1.0f}, false, false, 0.0f, 0.0f, 0.0f},
        {"outside the hypotenuse", {1.5f, 1.5f, 3.0f}, {0.0f, 0.0f, -1.0f}, true, false, 0.0f, 0.0f, 0.0f},
        {"on a corner", {2.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, true, true, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SgVector3 point;
        // These start at -1, so a reported hit that leaves an output unwritten fails the checks
        // below.
        float distance = -1.0f;
        float u = -1.0f;
        float v = -1.0f;
        // ASSERT_EQ returns from the whole test, so the first case whose hit flag differs ends the
        // loop.
        ASSERT_EQ(SgRayTriangleIntersect(c.origin, c.direction, p0, p1, p2, c.cull, point, distance, u, v), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(distance, c.distance);
            EXPECT_NEAR(u, c.u, 1e-6f);
            EXPECT_NEAR(v, c.v, 1e-6f);
            // Ties the written point to the distance: origin + distance * direction. For the
            // second case that is (0.5, 1, 3) + 1.5 * (0, 0, -2) = (0.5, 1, 0).
            EXPECT_TRUE(VectorNear(point, c.origin + c.distance * c.direction, 1e-6f));
        }
    }
}

// A triangle with collinear or coincident corners has no face, so every ray must miss it even with
// culling off.
TEST(SgRayTriangleIntersectTest, DegenerateTrianglesNeverHit) {
    const SgVector3 a{0.0f, 0.0f, 0.0f};
    const SgVector3 b{1.0f, 0.0f, 0.0f};
    const SgVector3 c{2.0f, 0.0f, 0.0f};
    SgVector3 point;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    EXPECT_FALSE(
        SgRayTriangleIntersect({1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, a, b, c, false, point, distance, u, v));
    EXPECT_FALSE(
        SgRayTriangleIntersect({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, a, a, a, false, point, distance, u, v));
    // A needle: nearly in line.
    EXPECT_FALSE(SgRayTriangleIntersect({1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, a, c, {1.0f, 1e-4f, 0.0f}, false,
                                        point, distance, u, v));
}

}  // namespace sg_ray_triangle_intersect_test
