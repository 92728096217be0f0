/*
 * Builds SgOBBRoot trees over generated meshes and checks them against independent references. The
 * tests cover refusal of unusable input, the tree shape each leaf threshold gives, and that each
 * triangle sits in exactly one leaf under boxes that hold it. They also check finite boxes for
 * zero-area triangles, ray picks that match a brute-force SgRayTriangleIntersect sweep, single-box
 * queries, and depth-limited collisions between two trees. Walk and TrianglesBelow traverse a tree
 * depth first through GetChild. Collision callbacks push records into a static vector that each
 * test clears before a search.
 */
#include "engine/geometry/collision/SgOBBRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "engine/geometry/collision/SgOBBLeaf.h"
#include "engine/geometry/collision/SgOBBNode.h"
#include "engine/geometry/collision/SgRayTriangleIntersect.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_obb_root_test {

using halvorn::test::Mesh;
using halvorn::test::VectorNear;

namespace {

class SgOBBRootTest : public halvorn::test::EngineTest {};

// The vertex count comes from the mesh, so world must have as many entries as mesh.vertices.
std::unique_ptr<SgOBBRoot> Build(const Mesh& mesh, const std::vector<SgVector3>& world, std::uint32_t threshold) {
    return SgOBBRoot::Create(mesh.TriangleCount(), mesh.triangles, mesh.vertices.data(), world.data(),
                             static_cast<std::uint32_t>(mesh.vertices.size()), threshold);
}

// Visits every node below `node`, depth first.
void Walk(SgOBBNode* node, const std::function<void(SgOBBNode&)>& visit) {
    if (node == nullptr) {
        return;
    }
    visit(*node);
    Walk(node->GetChild(0), visit);
    Walk(node->GetChild(1), visit);
}

bool BoxHolds(const SgOBBox& box, const SgVector3& p, float tolerance) {
    const SgVector3 d = p - box.worldCenter;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(SgVec3::Dot(d, box.worldAxes[k])) > box.worldExtents[k] + tolerance) {
            return false;
        }
    }
    return true;
}

// Collects the triangles below a node.
std::vector<std::uint16_t> TrianglesBelow(SgOBBNode* node) {
    std::vector<std::uint16_t> found;
    Walk(node, [&](SgOBBNode& n) {
        if (n.IsLeaf()) {
            // The downcast rests on IsLeaf: only nodes that report being a leaf are treated as
            // SgOBBLeaf.
            found.push_back(static_cast<SgOBBLeaf&>(n).GetTriangle());
        }
    });
    return found;
}

// Vertices fill a box 4 by 2 by 1, so the extents differ by axis. Indices are drawn independently,
// so a triangle can repeat a vertex and have zero area.
Mesh RandomMesh(std::mt19937& random, int triangles, int vertices) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Mesh mesh;
    for (int i = 0; i < vertices; ++i) {
        mesh.vertices.emplace_back(unit(random) * 2.0f, unit(random), unit(random) * 0.5f);
    }
    std::uniform_int_distribution<int> index(0, vertices - 1);
    for (int i = 0; i < 3 * triangles; ++i) {
        mesh.triangles.push_back(static_cast<std::uint16_t>(index(random)));
    }
    return mesh;
}

}  // namespace

TEST_F(SgOBBRootTest, RefusesWhatCannotMakeATree) {
    const Mesh one = halvorn::test::MakePlate(1, 1.0f, 0.0f);
    const std::vector<SgVector3> world = one.vertices;
    EXPECT_EQ(SgOBBRoot::Create(0, one.triangles, one.vertices.data(), world.data(), 4, 1), nullptr)
        << "no triangle: no leaf over a triangle that does not exist";
    // Three triangles need nine indices, and the one-cell plate has six.
    EXPECT_EQ(SgOBBRoot::Create(3, one.triangles, one.vertices.data(), world.data(), 4, 1), nullptr) << "short list";
    EXPECT_EQ(SgOBBRoot::Create(2, one.triangles, one.vertices.data(), nullptr, 4, 1), nullptr)
        << "no world vertices to point into";
    // The plate's indices reach 3, one past a vertex count of 3.
    EXPECT_EQ(SgOBBRoot::Create(2, one.triangles, one.vertices.data(), world.data(), 3, 1), nullptr)
        << "index past the vertices";
}

TEST_F(SgOBBRootTest, ShapeOfTheTreeFollowsTheLeafThreshold) {
    const Mesh plate = halvorn::test::MakePlate(1, 1.0f, 0.0f);  // two triangles
    const std::vector<SgVector3> world = plate.vertices;
    struct Case {
        std::uint16_t triangles;
        std::uint32_t threshold;
        bool rootIsLeaf;
        bool rootHasChildren;
    };
    const Case cases[] = {
        {1, 1, true, false},   // one triangle: a single leaf
        {2, 1, false, true},   // threshold 1 on two triangles: two leaves
        {2, 0, false, true},   // 0 is taken as 1
        {2, 2, false, false},  // a larger threshold keeps a terminal box
    };
    for (const Case& c : cases) {
        // Each case reads only the first c.triangles triangles of the plate's list.
        auto root =
            SgOBBRoot::Create(c.triangles, plate.triangles, plate.vertices.data(), world.data(), 4, c.threshold);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetRoot()->IsLeaf(), c.rootIsLeaf) << c.triangles << " / " << c.threshold;
        EXPECT_EQ(root->GetRoot()->HasChildren(), c.rootHasChildren) << c.triangles << " / " << c.threshold;
        // Where the root splits, a threshold of 1 or less puts one triangle in each child, so both
        // children must be leaves.
        if (c.rootHasChildren) {
            EXPECT_TRUE(root->GetRoot()->GetChild(0)->IsLeaf());
            EXPECT_TRUE(root->GetRoot()->GetChild(1)->IsLeaf());
        }
    }
}

TEST_F(SgOBBRootTest, EveryTriangleIsInOneLeafAndEveryBoxHoldsItsTriangles) {
    std::mt19937 random(7);
    const Mesh meshes[] = {
        RandomMesh(random, 300, 200),
        halvorn::test::MakeSphere(10, 12, 1.0f, {1.0f, 2.0f, 3.0f}),
        // Identical triangles: every centroid lies on every splitting plane.
        Mesh{{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, std::vector<std::uint16_t>(3 * 40, 0)},
    };
    // Taken by value so the index rewrite below does not touch the const array.
    for (Mesh mesh : meshes) {
        // The third mesh's all-zero list becomes 0, 1, 2 repeated, which gives forty identical
        // triangles. The sphere's list starts 0, 2 and is left as built.
        if (mesh.triangles[0] == 0 && mesh.triangles[1] == 0) {
            for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
                mesh.triangles[i] = static_cast<std::uint16_t>(i % 3);
            }
        }
        const std::vector<SgVector3> world = mesh.vertices;
        auto root = Build(mesh, world, 1);
        ASSERT_NE(root, nullptr);
        std::vector<std::uint16_t> found = TrianglesBelow(root->GetRoot());
        std::sort(found.begin(), found.end());
        std::vector<std::uint16_t> expected(mesh.TriangleCount());
        for (std::uint16_t i = 0; i < expected.size(); ++i) {
            expected[i] = i;
        }
        // After sorting, equality with 0..n-1 means each triangle appears in exactly one leaf; a
        // duplicate or a missing index breaks it.
        EXPECT_EQ(found, expected);
        // Every node, not just the root, must hold the corners of every triangle below it. An
        // ASSERT that fails inside the lambda ends only that node's check.
        Walk(root->GetRoot(), [&](SgOBBNode& node) {
            for (std::uint16_t t : TrianglesBelow(&node)) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_TRUE(BoxHolds(node.GetBox(), mesh.vertices[mesh.triangles[3 * t + k]], 1e-4f))
                        << "triangle " << t;
                }
            }
        });
    }
}

TEST_F(SgOBBRootTest, DegenerateTrianglesGiveFiniteBoxes) {
    // Every triangle has zero area, so area weights would divide by zero.
    Mesh mesh;
    // Triangle 0 is three collinear points on the x axis, triangle 1 repeats vertex 2 and triangle
    // 2 repeats vertex 3, so none of them spans any area.
    mesh.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 0.0f}};
    mesh.triangles = {0, 1, 2, 1, 2, 2, 3, 3, 3};
    const std::vector<SgVector3> world = mesh.vertices;
    auto root = Build(mesh, world, 1);
    ASSERT_NE(root, nullptr);
    Walk(root->GetRoot(), [](SgOBBNode& node) {
        const SgOBBox& box = node.GetBox();
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(box.worldExtents[k]));
        }
        EXPECT_TRUE(std::isfinite(box.worldCenter.x) && std::isfinite(box.worldCenter.y));
    });
    SgScenePicker picker;
    bool found = false;
    // The ray drops straight through (1, 0, 0), a point on the first two triangles, so only their
    // zero area can keep it from a hit.
    root->FindIntersections({1.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, picker, found, nullptr);
    EXPECT_FALSE(found) << "degenerate triangles are never hit";
}

TEST_F(SgOBBRootTest, RayPickThroughTheTreeFindsWhatBruteForceFinds) {
    std::mt19937 random(99);
    const Mesh mesh = halvorn::test::MakeSphere(16, 24, 1.5f, {0.0f, 0.0f, 0.0f});
    // The tree reads world corners from the world array; move the mesh by a transform.
    SgXform transform;
    transform.rotation.MakeRotationAboutVector(0.7f, {0.0f, 0.6f, 0.8f});
    transform.translation = {3.0f, -1.0f, 2.0f};
    transform.scale = 1.5f;
    std::vector<SgVector3> world;
    for (const SgVector3& v : mesh.vertices) {
        // World corners are the local vertices placed by the transform; scale 1.5 makes the radius
        // 2.25.
        world.push_back(transform.TransformPoint(v));
    }
    auto root = Build(mesh, world, 1);
    ASSERT_NE(root, nullptr);
    // The tree is given the same transform that produced world.
    root->SetWorldTransform(transform);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hits = 0;
    for (int n = 0; n < 300; ++n) {
        // Origins lie within 6 of the sphere's centre on each axis and targets within 2 of it,
        // near the 2.25 radius, so many rays cross the sphere.
        const SgVector3 origin =
            transform.translation + SgVector3(6.0f * unit(random), 6.0f * unit(random), 6.0f * unit(random));
        const SgVector3 target =
            transform.translation + SgVector3(2.0f * unit(random), 2.0f * unit(random), 2.0f * unit(random));
        // The direction is left unnormalised; pairs are compared exactly, so the tree must report
        // the same distance SgRayTriangleIntersect gives for this direction.
        const SgVector3 direction = target - origin;
        for (const bool cull : {true, false}) {
            // A multiset of (distance, triangle) keeps pairs with equal distances and compares
            // them regardless of hit order.
            std::multiset<std::pair<float, std::uint16_t>> expected;
            for (std::uint16_t t = 0; t < mesh.TriangleCount(); ++t) {
                SgVector3 point;
                float distance = 0.0f;
                float u = 0.0f;
                float v = 0.0f;
                if (SgRayTriangleIntersect(origin, direction, world[mesh.triangles[3 * t]],
                                           world[mesh.triangles[3 * t + 1]], world[mesh.triangles[3 * t + 2]], cull,
                                           point, distance, u, v)) {
                    expected.insert({distance, t});
                }
            }
            SgScenePicker picker;
            picker.cullBackFaces = cull;
            bool found = false;
            root->FindIntersections(origin, direction, picker, found, nullptr);
            std::multiset<std::pair<float, std::uint16_t>> actual;
            for (std::uint32_t i = 0; i < picker.GetHitCount(); ++i) {
                actual.insert({picker.GetHit(i)->distance, picker.GetHit(i)->triangle});
            }
            EXPECT_EQ(actual, expected) << "ray " << n;
            EXPECT_EQ(found, !expected.empty());
            hits += static_cast<int>(expected.size());
        }
    }
    // Across 600 queries, more than 200 hits show that the rays really reach the sphere instead of
    // passing trivially with nothing found.
    EXPECT_GT(hits, 200);
}

TEST_F(SgOBBRootTest, BoxQueries) {
    Mesh plate = halvorn::test::MakePlate(1, 2.0f, 0.0f);
    const std::vector<SgVector3> world = plate.vertices;
    auto root = Build(plate, world, 1);
    // With threshold 1 and two triangles, child 0 of the root is a leaf box over one triangle of
    // the z = 0 plate.
    const SgOBBox& leaf = root->GetRoot()->GetChild(0)->GetBox();
    // A flat leaf box: the normal is its third axis, the triangle normal.
    EXPECT_TRUE(VectorNear(leaf.GetNormal({0.3f, 0.2f, 0.0f}), {0.0f, 0.0f, 1.0f}, 1e-6f));
    // A ray starting inside the box enters it; one pointing away from it misses.
    const SgOBBox& box = root->GetRoot()->GetBox();
    EXPECT_TRUE(box.TestRay({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(box.TestRay({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}));
    EXPECT_FALSE(box.TestRay({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}));
    // x = 5 lies outside the plate's span of -1 to 1.
    EXPECT_FALSE(box.TestRay({5.0f, 0.0f, 3.0f}, {0.0f, 0.0f, -1.0f}));
}

namespace {

// Static so that Record and StopAtOnce, as plain function pointers, can append to it; tests clear
// it before each search.
std::vector<SgCollisionRecord>& Contacts() {
    static std::vector<SgCollisionRecord> contacts;
    return contacts;
}
// Answers 0, letting the search report every contact.
std::uint32_t Record(SgCollisionRecord& record) {
    Contacts().push_back(record);
    return 0;
}
// Answers 1, which ends the search after the first contact and makes FindCollision return true.
std::uint32_t StopAtOnce(SgCollisionRecord& record) {
    Contacts().push_back(record);
    return 1;
}

}  // namespace

TEST_F(SgOBBRootTest, DepthLimitsChooseBoxOrTriangleContacts) {
    // Two plates, one above the other, overlapping from the start (no motion).
    const Mesh lower = halvorn::test::MakePlate(2, 2.0f, 0.0f);
    Mesh upper = halvorn::test::MakePlate(2, 2.0f, 0.0f);
    for (SgVector3& v : upper.vertices) {
        // Maps (x, y, z) to (0.5x, z - 0.5, y). The new plate stands in the plane y = -0.5 and
        // spans x from -0.5 to 0.5 and z from -1 to 1. It therefore crosses z = 0 inside the lower
        // plate.
        v = {v.x * 0.5f, v.z - 0.5f, v.y};  // upright plate through the lower one
    }
    const std::vector<SgVector3> lowerWorld = lower.vertices;
    const std::vector<SgVector3> upperWorld = upper.vertices;
    // Threshold 1, so the -1 depth limits reach single triangles.
    auto a = Build(lower, lowerWorld, 1);
    auto b = Build(upper, upperWorld, 1);
    SgPointer<SgNode> objectA = new SgNode;
    SgPointer<SgNode> objectB = new SgNode;
    // Only objectA gets a callback, and the loop below checks that every record names it as
    // object0.
    objectA->SetCollisionCallback(&Record);

    EXPECT_FALSE(a->TestCollision(*a, -1, -1)) << "never against itself";
    EXPECT_TRUE(a->TestCollision(*b, 0, 0));
    // -1 on both sides goes down to the triangles, as the contacts found below show.
    EXPECT_TRUE(a->TestCollision(*b, -1, -1));

    Contacts().clear();
    EXPECT_FALSE(a->FindCollision(*b, objectA, objectB, objectA, objectB, 0, 0));
    ASSERT_EQ(Contacts().size(), 1u) << "depth 0: one box contact of the roots";
    // Neither tree moves, so a contact present from the start has time 0.
    EXPECT_EQ(Contacts()[0].time, 0.0f);
    EXPECT_TRUE(VectorNear(Contacts()[0].point,
                           (a->GetRoot()->GetBox().worldCenter + b->GetRoot()->GetBox().worldCenter) * 0.5f, 1e-6f));

    Contacts().clear();
    EXPECT_FALSE(a->FindCollision(*b, objectA, objectB, objectA, objectB, -1, -1));
    const std::size_t triangleContacts = Contacts().size();
    EXPECT_GT(triangleContacts, 0u);
    for (const SgCollisionRecord& c : Contacts()) {
        EXPECT_EQ(c.object0, objectA.Get());
        EXPECT_NEAR(c.point.z, 0.0f, 1e-5f) << "triangle contacts lie on the lower plate";
        // The upright plate spans x from -0.5 to 0.5, so any contact on it lies within that band.
        EXPECT_LE(std::fabs(c.point.x), 0.5f + 1e-5f) << "and on the upright one";
    }

    objectA->SetCollisionCallback(&StopAtOnce);
    Contacts().clear();
    EXPECT_TRUE(a->FindCollision(*b, objectA, objectB, objectA, objectB, -1, -1));
    EXPECT_EQ(Contacts().size(), 1u) << "a callback answering true ends the search";
}

}  // namespace sg_obb_root_test
