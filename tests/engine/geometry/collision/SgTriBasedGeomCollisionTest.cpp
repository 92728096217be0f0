// Collision and pick queries of triangle shapes: the propagation-mode table, triangle pairs and OBB
// trees on two meshes closing on each other, ray picks against brute force, and shapes with no
// triangles, degenerate triangles or no vertices.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "engine/geometry/collision/SgOBBRoot.h"
#include "engine/geometry/collision/SgRayTriangleIntersect.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/engine/geometry/collision/CollisionTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_tri_based_geom_collision_test {

using halvorn::test::Mesh;
using halvorn::test::VectorNear;

namespace {

// Each test runs inside the engine test environment that EngineTest provides.
class SgTriBasedGeomCollisionTest : public halvorn::test::EngineTest {};

// Copies the test mesh into arrays owned by a new SgTriShape and passes null for the three arrays
// after the vertices. The vertex count is narrowed to 16 bits, which is what the shape takes.
SgPointer<SgTriShape> MakeShape(const Mesh& mesh) {
    const auto count = static_cast<std::uint16_t>(mesh.vertices.size());
    auto vertices = std::make_unique<SgVector3[]>(count);
    std::copy(mesh.vertices.begin(), mesh.vertices.end(), vertices.get());
    auto list = std::make_unique<std::uint16_t[]>(mesh.triangles.size());
    std::copy(mesh.triangles.begin(), mesh.triangles.end(), list.get());
    return new SgTriShape(count, std::move(vertices), nullptr, nullptr, nullptr, mesh.TriangleCount(), std::move(list));
}

// The state the collision callback writes to. Tests reset it with Seen() = {} before each find.
struct Contacts {
    std::vector<SgCollisionRecord> records;
    std::uint32_t answer = 0;
};
// A function-local static, because Note is passed as a plain function pointer and cannot carry its
// own state.
Contacts& Seen() {
    static Contacts contacts;
    return contacts;
}
// Keeps a copy of each reported contact and returns the answer set in Seen(). An answer of 1 stops
// the find after that contact, as the first test shows.
std::uint32_t Note(SgCollisionRecord& record) {
    Seen().records.push_back(record);
    return Seen().answer;
}

// Builds a participant whose object and geometry are the same object. depth and leafThreshold
// default to -1 and 1.
SgCollisionParticipant Part(SgAVObject* object, std::int32_t depth = -1, std::uint32_t threshold = 1) {
    SgCollisionParticipant part;
    part.object = object;
    part.geometry = object;
    part.depth = depth;
    part.leafThreshold = threshold;
    return part;
}

// A sphere falling onto a plate that rises: they close at speed 2 from a gap of 1, so they meet at
// t = 0.5 with the sphere's lowest vertex at (0.1, 0.13, 0.5).
struct FallingSphere {
    SgPointer<SgTriShape> plate = MakeShape(halvorn::test::MakePlate(10, 2.0f, 0.0f));
    SgPointer<SgTriShape> sphere = MakeShape(halvorn::test::MakeSphere(12, 16, 0.5f, {0.0f, 0.0f, 0.0f}));
    // Only the sphere gets the callback, so the finds started from the sphere report through Note.
    FallingSphere(SgAVObject::CollisionPropagation mode) {
        plate->SetCollisionPropagation(mode);
        sphere->SetCollisionPropagation(mode);
        plate->SetLocalVelocity({0.0f, 0.0f, 1.0f});
        sphere->SetLocalTranslation({0.1f, 0.13f, 1.5f});
        sphere->SetLocalVelocity({0.0f, 0.0f, -1.0f});
        sphere->SetCollisionCallback(&Note);
        // Update at time 0 brings the world transforms of both shapes up to date before any query
        // reads them.
        plate->Update(0.0f, false);
        sphere->Update(0.0f, false);
    }
};

}  // namespace

TEST_F(SgTriBasedGeomCollisionTest, MeshesClosingGiveTheAnalyticFirstContactInBothModes) {
    // Both modes must give the same first contact, because the triangle pairs and the OBB tree see
    // the same geometry.
    for (const auto mode : {SgAVObject::USE_TRIANGLES, SgAVObject::USE_OBBS}) {
        SCOPED_TRACE(mode);
        FallingSphere scene(mode);
        EXPECT_TRUE(scene.sphere->TestCollisions(1.0f, Part(scene.sphere), Part(scene.plate)));
        Seen() = {};
        // The find returns 0 because Note answers 0, so the search runs on and records every
        // contact.
        EXPECT_EQ(scene.sphere->FindCollisions(1.0f, Part(scene.sphere), Part(scene.plate)), 0);
        ASSERT_FALSE(Seen().records.empty());
        // The sphere touches several plate triangles at once, so the earliest record is taken
        // rather than the first one reported.
        const auto first = std::min_element(Seen().records.begin(), Seen().records.end(),
                                            [](const auto& a, const auto& b) { return a.time < b.time; });
        EXPECT_NEAR(first->time, 0.5f, 1e-4f);
        EXPECT_TRUE(VectorNear(first->point, {0.1f, 0.13f, 0.5f}, 1e-4f));
        EXPECT_EQ(first->object0, scene.sphere.Get());
        EXPECT_EQ(first->geometry1, scene.plate.Get());

        // The shapes meet at t = 0.5, so a step of 0.4 ends before contact.
        EXPECT_FALSE(scene.sphere->TestCollisions(0.4f, Part(scene.sphere), Part(scene.plate))) << "too short a step";
        Seen() = {};
        Seen().answer = 1;
        // With the answer set to 1, the find returns that answer and stops after the first
        // contact.
        EXPECT_EQ(scene.sphere->FindCollisions(1.0f, Part(scene.sphere), Part(scene.plate)), 1);
        EXPECT_EQ(Seen().records.size(), 1u) << "a callback answering true stops the search";
    }
}

// The OBB tree is built lazily. It is null until the first query in OBB mode, and it is dropped
// when the data is replaced.
TEST_F(SgTriBasedGeomCollisionTest, TheTreeReadsTheShapesOwnWorldVerticesAndClonesBuildTheirOwn) {
    FallingSphere scene(SgAVObject::USE_OBBS);
    EXPECT_EQ(scene.sphere->GetCollisionTree(), nullptr);
    EXPECT_TRUE(scene.sphere->TestCollisions(1.0f, Part(scene.sphere), Part(scene.plate)));
    SgOBBRoot* tree = scene.sphere->GetCollisionTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->GetWorldVertices(), nullptr);
    // The tree reads the shape's own cache of world vertices and keeps no copy of its own.
    EXPECT_EQ(tree->GetWorldVertices(), scene.sphere->WorldVertexCache());
    SgViewerStrings lines;
    scene.sphere->AddViewerStrings(lines);
    // The shape reports its tree pointer among its viewer strings under the name m_pkOBBRoot.
    EXPECT_NE(std::find(lines.begin(), lines.end(), SgViewerStringPointer("m_pkOBBRoot", tree)), lines.end());

    // The clone sits beside the plate: the bound spheres meet within the step, the triangles
    // never do. A tree shared with the original would still see the original's corners.
    SgPointer<SgObject> copy = scene.sphere->Clone();
    auto* clone = SgDynamicCast<SgTriShape>(copy.Get());
    ASSERT_NE(clone, nullptr);
    // A clone starts without a tree, even though the original already has one.
    EXPECT_EQ(clone->GetCollisionTree(), nullptr);
    clone->SetLocalTranslation({1.6f, 0.0f, 0.3f});
    clone->Update(0.0f, false);
    // This single-object test succeeds, which shows the bound spheres meet within the step. The
    // triangle query below must still find nothing.
    ASSERT_TRUE(clone->TestCollision(1.0f, *scene.plate));
    EXPECT_FALSE(clone->TestCollisions(1.0f, Part(clone), Part(scene.plate)));
    EXPECT_NE(clone->GetCollisionTree(), nullptr);
    // The clone built its own tree over its own vertices, separate from the original's tree.
    EXPECT_NE(clone->GetCollisionTree(), tree);

    // New data drops the tree built over the old triangles; the next query builds one anew.
    scene.sphere->ReplaceData(scene.plate->GetModelData());
    EXPECT_EQ(scene.sphere->GetCollisionTree(), nullptr);
    lines.clear();
    scene.sphere->AddViewerStrings(lines);
    // After ReplaceData, the viewer strings report a null tree.
    EXPECT_NE(std::find(lines.begin(), lines.end(), SgViewerStringPointer("m_pkOBBRoot", nullptr)), lines.end());
}

TEST_F(SgTriBasedGeomCollisionTest, PropagationModesChooseTheComparison) {
    using M = SgAVObject::CollisionPropagation;
    struct Case {
        M mine;
        M theirs;
        bool test;
        std::size_t contacts;  // callbacks of the find (each contact calls the one callback)
    };
    // The two shapes' bound spheres meet; no volume kind exists, so the volume entries find none.
    const Case cases[] = {
        {M::NONE, M::NONE, true, 1},            // the bound answer
        {M::USE_TRIANGLES, M::NONE, false, 0},  // triangles against a volume that does not exist
        {M::NONE, M::USE_TRIANGLES, false, 0},
        {M::USE_OBBS, M::NONE, true, 1},      // bound answer after looking for a volume
        {M::CONTINUE, M::USE_OBBS, true, 0},  // no geometry-level answer: test true, find false
        {M::USE_OBBS, M::CONTINUE, true, 0},
    };
    // Each case starts from a scene in NONE mode and then sets the two modes under test, so no
    // tree or mode carries over from an earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mine << " against " << c.theirs);
        FallingSphere scene(M::NONE);
        scene.sphere->SetCollisionPropagation(c.mine);
        scene.plate->SetCollisionPropagation(c.theirs);
        EXPECT_EQ(scene.sphere->TestCollisions(1.0f, Part(scene.sphere), Part(scene.plate)), c.test);
        Seen() = {};
        // The answer left at 0 after the reset makes every find return 0. The cases differ only in
        // how many contacts were reported.
        EXPECT_EQ(scene.sphere->FindCollisions(1.0f, Part(scene.sphere), Part(scene.plate)), 0);
        EXPECT_EQ(Seen().records.size(), c.contacts);
    }
}

TEST_F(SgTriBasedGeomCollisionTest, ANodePartnerInTheOBBModeAnswersWithTheSidesSwapped) {
    FallingSphere scene(SgAVObject::USE_OBBS);
    SgPointer<SgNode> node = new SgNode;
    node->AttachChild(scene.plate, false);
    // Updating the node also brings its child, the plate, up to date.
    node->Update(0.0f, false);
    Seen() = {};
    // The sphere is in OBB mode and its partner is a node, so the node descends to its child.
    EXPECT_EQ(scene.sphere->FindCollisions(1.0f, Part(scene.sphere), Part(node)), 0);
    ASSERT_FALSE(Seen().records.empty());
    // The node's descent compared its child, the plate, with the sphere; the sphere's callback sees
    // itself as side 0 and the node as the object of the other side.
    EXPECT_EQ(Seen().records[0].object0, scene.sphere.Get());
    // The node stands as object 1 and the plate it reached stands as geometry 1.
    EXPECT_EQ(Seen().records[0].object1, node.Get());
    EXPECT_EQ(Seen().records[0].geometry1, scene.plate.Get());
}

TEST_F(SgTriBasedGeomCollisionTest, RayPicksMatchBruteForceInOrder) {
    SgPointer<SgTriShape> shape = MakeShape(halvorn::test::MakeSphere(10, 14, 1.0f, {0.0f, 0.0f, 0.0f}));
    // The axis (0.6, 0, 0.8) has length 1. With the scale of 2, the sphere has radius 2 around (2,
    // 1, -3).
    SgMatrix3x3 rotation;
    rotation.MakeRotationAboutVector(0.9f, {0.6f, 0.0f, 0.8f});
    shape->SetLocalRotation(rotation);
    shape->SetLocalTranslation({2.0f, 1.0f, -3.0f});
    shape->SetLocalScale(2.0f);
    shape->Update(0.0f, false);
    const SgXform& world = shape->GetWorldTransform();
    // The same sphere mesh is rebuilt here to get its model-space corners, which are then carried
    // into world space for the brute-force reference.
    const Mesh& mesh = halvorn::test::MakeSphere(10, 14, 1.0f, {0.0f, 0.0f, 0.0f});
    std::vector<SgVector3> corners;
    for (const SgVector3& v : mesh.vertices) {
        corners.push_back(world.TransformPoint(v));
    }
    // A fixed seed makes the rays repeat from run to run. The second pass draws on from the same
    // generator, so it casts 200 different rays.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hits = 0;
    for (const bool trees : {false, true}) {
        shape->SetCollisionPropagation(trees ? SgAVObject::USE_OBBS : SgAVObject::USE_TRIANGLES);
        for (int n = 0; n < 200; ++n) {
            // Origins lie in a cube of half-size 8 around the centre. Each direction aims at a
            // point within 1 of the centre on each axis, so many rays pass through the sphere and
            // hit it twice.
            const SgVector3 origin =
                world.translation + SgVector3(8.0f * unit(random), 8.0f * unit(random), 8.0f * unit(random));
            const SgVector3 direction =
                world.translation + SgVector3(unit(random), unit(random), unit(random)) - origin;
            std::vector<std::pair<float, std::uint16_t>> expected;
            for (std::uint16_t t = 0; t < mesh.TriangleCount(); ++t) {
                SgVector3 point;
                float distance = 0.0f, u = 0.0f, v = 0.0f;
                // The reference culls back faces, so it keeps only the faces the ray enters
                // through.
                if (SgRayTriangleIntersect(origin, direction, corners[mesh.triangles[3 * t]],
                                           corners[mesh.triangles[3 * t + 1]], corners[mesh.triangles[3 * t + 2]], true,
                                           point, distance, u, v)) {
                    expected.push_back({distance, t});
                }
            }
            // Sorting the pairs orders the hits by distance, and hits at equal distances by
            // triangle index. The picker's hits must follow the same order.
            std::stable_sort(expected.begin(), expected.end());
            SgScenePicker picker;
            picker.SetRoot(shape);
            picker.useOBBTrees = trees;
            EXPECT_EQ(picker.PickObjects(origin, direction, false), !expected.empty());
            // A count mismatch ends the test, because the hit-by-hit checks below index both
            // lists.
            ASSERT_EQ(picker.GetHitCount(), expected.size()) << "ray " << n;
            for (std::uint32_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(picker.GetHit(i)->triangle, expected[i].second) << "ray " << n << " hit " << i;
                EXPECT_NEAR(picker.GetHit(i)->distance, expected[i].first, 1e-4f);
                EXPECT_EQ(picker.GetHit(i)->GetObject(), shape.Get());
            }
            hits += static_cast<int>(expected.size());
        }
    }
    // More than 100 hits over the 400 rays keep the comparison from passing only because the rays
    // miss.
    EXPECT_GT(hits, 100);
}

TEST_F(SgTriBasedGeomCollisionTest, FirstHitModeStopsAtTheFirstTriangleIndexHit) {
    // Two parallel squares on the ray; the far one has the lower triangle indices.
    Mesh mesh = halvorn::test::MakePlate(1, 2.0f, -1.0f);
    const Mesh near = halvorn::test::MakePlate(1, 2.0f, 1.0f);
    // The index offset is the far mesh's vertex count. It is read before the near vertices are
    // appended below, and reversing these steps would shift every index too far.
    for (const std::uint16_t i : near.triangles) {
        mesh.triangles.push_back(static_cast<std::uint16_t>(i + mesh.vertices.size()));
    }
    mesh.vertices.insert(mesh.vertices.end(), near.vertices.begin(), near.vertices.end());
    SgPointer<SgTriShape> shape = MakeShape(mesh);
    shape->Update(0.0f, false);
    SgScenePicker picker;
    picker.SetRoot(shape);
    picker.pickMode = SgScenePicker::FIND_FIRST;
    picker.sortMode = SgScenePicker::NO_SORT;
    picker.wantNormals = true;
    // From z = 5 downward, the near square lies at distance 4 and the far one at 6. FIND_FIRST
    // with NO_SORT returns the far square, whose indices come first.
    ASSERT_TRUE(picker.PickObjects({0.3f, 0.2f, 5.0f}, {0.0f, 0.0f, -1.0f}, false));
    ASSERT_EQ(picker.GetHitCount(), 1u);
    EXPECT_FLOAT_EQ(picker.GetHit(0)->distance, 6.0f) << "the first index hit, not the nearest";
    EXPECT_TRUE(VectorNear(picker.GetHit(0)->normal, {0.0f, 0.0f, 1.0f}, 1e-6f));
    EXPECT_TRUE(VectorNear(picker.GetHit(0)->point, {0.3f, 0.2f, -1.0f}, 1e-6f));
}

TEST_F(SgTriBasedGeomCollisionTest, ShapesWithoutTrianglesOrVerticesAnswerNoContact) {
    Mesh degenerate;
    degenerate.vertices = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    // The first triangle has collinear corners and the second repeats one vertex, so neither has
    // any area.
    degenerate.triangles = {0, 1, 2, 1, 1, 1};
    Mesh empty;
    empty.vertices = {{0.0f, 0.0f, 0.0f}};
    // These three shapes cover degenerate triangles, a single vertex with no triangles, and a
    // default shape with no vertices at all.
    SgPointer<SgTriShape> shapes[] = {MakeShape(degenerate), MakeShape(empty), new SgTriShape};
    SgPointer<SgTriShape> other = MakeShape(halvorn::test::MakePlate(2, 4.0f, 0.0f));
    other->Update(0.0f, false);
    for (SgTriShape* shape : shapes) {
        shape->Update(0.0f, false);
        for (const auto mode : {SgAVObject::USE_TRIANGLES, SgAVObject::USE_OBBS}) {
            shape->SetCollisionPropagation(mode);
            other->SetCollisionPropagation(mode);
            // The tree is built even from no usable triangles, so the OBB mode reaches a tree over
            // empty data.
            shape->CreateCollisionTree(1);
            // The answer of this test is not checked. The call only has to complete on these
            // shapes.
            shape->TestCollisions(1.0f, Part(shape), Part(other));
            EXPECT_EQ(shape->FindCollisions(1.0f, Part(shape), Part(other)), 0);
            // The same pair is also queried from the other side, with the plate as side 0.
            EXPECT_EQ(other->FindCollisions(1.0f, Part(other), Part(shape)), 0);
            SgScenePicker picker;
            picker.SetRoot(shape);
            picker.useOBBTrees = true;
            // Culling is off, so a ray would report a hit on either side of any face it crossed.
            picker.cullBackFaces = false;
            EXPECT_FALSE(picker.PickObjects({1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, false));
        }
    }
}

}  // namespace sg_tri_based_geom_collision_test
