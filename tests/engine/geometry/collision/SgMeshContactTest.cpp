// Two generated meshes moving toward each other: a sphere and a plate closing along z, whose first
// contact is the sphere's lowest vertex meeting the plate. The analytic answer: with the pole
// `gap` above the plate and closing speed v, time gap / v, at the pole's position then.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene/SgNode.h"
#include "engine/geometry/collision/SgOBBRoot.h"
#include "engine/geometry/collision/SgTriIntersector.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_mesh_contact_test {

using halvorn::test::Mesh;
using halvorn::test::VectorNear;

namespace {

// Tolerances for the contact time and the contact point against the analytic values.
constexpr float kTimeTolerance = 1e-4f;
constexpr float kPointTolerance = 1e-4f;

struct Scene {
    // Ten by ten cells two units wide at z = 0 put vertices every 0.2 from -1 to 1, so the pole
    // lies in the cell from (0, 0) to (0.2, 0.2).
    Mesh plate = halvorn::test::MakePlate(10, 2.0f, 0.0f);
    // Pole at (0.1, 0.13, 1.0): inside a plate triangle, away from its edges.
    Mesh sphere = halvorn::test::MakeSphere(12, 16, 0.5f, {0.1f, 0.13f, 1.5f});
    // With the plate rising and the sphere falling at 1 each, the gap closes at 2 units per unit
    // of time.
    SgVector3 plateVelocity{0.0f, 0.0f, 1.0f};
    SgVector3 sphereVelocity{0.0f, 0.0f, -1.0f};
    // A step of 1 lets them close 2 units, more than the 1.0 gap, so the contact falls inside the
    // step.
    float timeStep = 1.0f;
    float expectedTime = 0.5f;  // gap 1.0, closing speed 2.0
    // By time 0.5 the pole has dropped from z 1.0 to 0.5 and the plate has risen from 0 to 0.5, so
    // they meet there.
    SgVector3 expectedPoint{0.1f, 0.13f, 0.5f};
};

// Keeps the earliest contact offered; a later one, or one at the same time, leaves the stored
// point alone.
struct FirstContact {
    bool any = false;
    float time = 0.0f;
    SgVector3 point;
    void Add(float t, const SgVector3& p) {
        if (!any || t < time) {
            any = true;
            time = t;
            point = p;
        }
    }
};

// A function-local static lets Collect, a plain function with no context, reach the result; each
// use resets it before searching.
FirstContact& Collected() {
    static FirstContact first;
    return first;
}
// Answers 0 so the search keeps going and every contact reaches FirstContact.
std::uint32_t Collect(SgCollisionRecord& record) {
    Collected().Add(record.time, record.point);
    return 0;
}

}  // namespace

class SgMeshContactTest : public halvorn::test::EngineTest {};

TEST_F(SgMeshContactTest, TrianglePairsGiveTheAnalyticFirstContact) {
    const Scene s;
    FirstContact first;
    int pairsTouching = 0;
    // Brute force: every sphere triangle is tested against every plate triangle, each pair with
    // its own SgTriIntersector, and the earliest hit is kept.
    for (std::uint16_t i = 0; i < s.sphere.TriangleCount(); ++i) {
        for (std::uint16_t j = 0; j < s.plate.TriangleCount(); ++j) {
            const SgVector3* a = &s.sphere.vertices[0];
            const SgVector3* b = &s.plate.vertices[0];
            const std::uint16_t* ta = &s.sphere.triangles[3 * i];
            const std::uint16_t* tb = &s.plate.triangles[3 * j];
            SgTriIntersector query;
            // Corners are passed as pointers into the vertex arrays, offset by the triangle's
            // indices, together with each mesh's velocity.
            query.Init(a + ta[0], a + ta[1], a + ta[2], &s.sphereVelocity, b + tb[0], b + tb[1], b + tb[2],
                       &s.plateVelocity);
            float time = 0.0f;
            SgVector3 point;
            SgVector3 na;
            SgVector3 nb;
            if (query.Find(s.timeStep, time, point, true, na, nb)) {
                ++pairsTouching;
                first.Add(time, point);
            }
        }
    }
    ASSERT_TRUE(first.any);
    EXPECT_NEAR(first.time, s.expectedTime, kTimeTolerance);
    EXPECT_TRUE(VectorNear(first.point, s.expectedPoint, kPointTolerance));
    EXPECT_GT(pairsTouching, 0);
}

TEST_F(SgMeshContactTest, OBBTreesGiveTheAnalyticFirstContact) {
    const Scene s;
    const std::vector<SgVector3> sphereWorld = s.sphere.vertices;
    const std::vector<SgVector3> plateWorld = s.plate.vertices;
    // Threshold 1 makes every leaf a single triangle, while 4 keeps terminal boxes that hold
    // several triangles.
    for (const std::uint32_t threshold : {1u, 4u}) {
        SCOPED_TRACE(threshold);
        // The world arrays are plain copies because neither mesh is transformed.
        auto sphere = SgOBBRoot::Create(s.sphere.TriangleCount(), s.sphere.triangles, s.sphere.vertices.data(),
                                        sphereWorld.data(), static_cast<std::uint32_t>(sphereWorld.size()), threshold);
        auto plate = SgOBBRoot::Create(s.plate.TriangleCount(), s.plate.triangles, s.plate.vertices.data(),
                                       plateWorld.data(), static_cast<std::uint32_t>(plateWorld.size()), threshold);
        sphere->SetTimeStep(s.timeStep);
        sphere->SetVelocity(s.sphereVelocity);
        plate->SetTimeStep(s.timeStep);
        plate->SetVelocity(s.plateVelocity);
        SgPointer<SgNode> sphereObject = new SgNode;
        SgPointer<SgNode> plateObject = new SgNode;
        // Only the sphere's node is given the callback that fills Collected().
        sphereObject->SetCollisionCallback(&Collect);

        EXPECT_TRUE(sphere->TestCollision(*plate, -1, -1));
        Collected() = {};
        // FindCollision reports false here because Collect never answers nonzero; the contacts
        // themselves arrive through the callback.
        EXPECT_FALSE(sphere->FindCollision(*plate, sphereObject, plateObject, sphereObject, plateObject, -1, -1));
        const FirstContact first = Collected();
        ASSERT_TRUE(first.any);
        if (threshold == 1) {
            // Leaves on both sides: triangle contacts.
            EXPECT_NEAR(first.time, s.expectedTime, kTimeTolerance);
            EXPECT_TRUE(VectorNear(first.point, s.expectedPoint, kPointTolerance));
        } else {
            // Terminal boxes report box contacts, which come no later than the triangles meet.
            EXPECT_LE(first.time, s.expectedTime + kTimeTolerance);
        }

        // Too short a step: they do not meet.
        sphere->SetTimeStep(0.4f);
        // Over 0.4 the meshes close only 0.8 of the 1.0 gap.
        plate->SetTimeStep(0.4f);
        Collected() = {};
        EXPECT_FALSE(sphere->FindCollision(*plate, sphereObject, plateObject, sphereObject, plateObject, -1, -1));
        EXPECT_FALSE(Collected().any);
        EXPECT_FALSE(sphere->TestCollision(*plate, -1, -1));
    }
}

}  // namespace sg_mesh_contact_test
