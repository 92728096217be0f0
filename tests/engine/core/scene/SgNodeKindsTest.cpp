// Rules of the node kinds one by one: switch stamps, animation steps, BSP sides, billboard turns
// and the sort-adjust node's accumulator handling.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/scene/SgBSPNode.h"
#include "engine/core/scene/SgBillboardNode.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgCollisionSwitch.h"
#include "engine/core/scene/SgFltAnimationNode.h"
#include "engine/core/scene/SgLODNode.h"
#include "engine/core/scene/SgSortAdjustNode.h"
#include "engine/core/scene/SgSwitchNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_node_kinds_test {

namespace {

using halvorn::test::RecordingRenderer;
using halvorn::test::SgTestLeaf;
using halvorn::test::VectorNear;

float Determinant(const SgMatrix3x3& m) {
    return SgVec3::Dot(m.GetColumn(0), SgVec3::Cross(m.GetColumn(1), m.GetColumn(2)));
}

class SgNodeKindsTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    static SgTestLeaf* Leaf(const char* name, float radius = 1.0f) {
        return new SgTestLeaf(SgSphereBound({0.0f, 0.0f, 0.0f}, radius), name);
    }
    // A camera at the origin looking along +X with a wide frustum and a recording renderer.
    static SgPointer<SgCamera> Camera(RecordingRenderer* renderer) {
        SgPointer<SgCamera> camera = new SgCamera;
        SgViewFrustum frustum;
        frustum.left = frustum.bottom = -1.0f;
        frustum.right = frustum.top = 1.0f;
        frustum.farDistance = 1000.0f;
        camera->SetFrustum(frustum);
        camera->SetRenderer(renderer);
        camera->Update(0.0f, false);
        return camera;
    }
    static std::vector<std::string> Drawn(const RecordingRenderer& renderer) {
        std::vector<std::string> names;
        for (const SgObject* source : renderer.GetDrawnSources()) {
            names.push_back(static_cast<const SgTestLeaf*>(source)->GetName());
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(SgNodeKindsTest, ASwitchUpdatesOnlyItsActiveChildAndCatchesUpAChildThatBecomesActive) {
    SgPointer<SgSwitchNode> node = new SgSwitchNode;
    node->SetLocalTranslation({10.0f, 0.0f, 0.0f});
    SgTestLeaf* a = Leaf("a");
    SgTestLeaf* b = Leaf("b");
    node->AttachChild(a);
    node->AttachChild(b);
    a->SetLocalTranslation({0.0f, 1.0f, 0.0f});
    b->SetLocalTranslation({0.0f, -1.0f, 0.0f});

    // Index -1: nothing at all is updated.
    node->Update(0.0f, false);
    EXPECT_EQ(node->GetWorldTranslation(), SgVector3());

    node->SetIndex(0);
    node->Update(0.0f, false);
    EXPECT_EQ(node->GetWorldTranslation(), SgVector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(a->GetWorldTranslation(), SgVector3(10.0f, 1.0f, 0.0f));
    EXPECT_EQ(b->GetWorldTranslation(), SgVector3());  // not active, not updated
    EXPECT_EQ(node->GetWorldBound(), a->GetWorldBound());
    EXPECT_EQ(node->GetChildStamp(0), node->GetUpdateCounter());

    // Set at index 2 and selected without an update: brought up to date when first drawn.
    SgTestLeaf* c = Leaf("c");
    c->SetLocalTranslation({0.0f, 0.0f, 2.0f});
    node->SetAt(2, c);
    node->SetIndex(2);
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    SgPointer<SgCamera> camera = Camera(renderer);
    node->OnVisible(*camera);
    EXPECT_EQ(c->GetWorldTranslation(), SgVector3(10.0f, 0.0f, 2.0f));
    EXPECT_EQ(Drawn(*renderer), (Names{"c"}));
    EXPECT_EQ(node->GetChildStamp(2), node->GetUpdateCounter());

    // An index beyond the children, or an empty slot, selects nothing.
    for (const std::int32_t index : {3, 100, -1}) {
        node->SetIndex(index);
        EXPECT_EQ(node->GetActiveChild(), nullptr);
    }
    node->DetachChildAt(2);
    node->SetIndex(2);
    EXPECT_EQ(node->GetActiveChild(), nullptr);

    // With the flag clear it updates every child like a plain node.
    node->SetUpdateOnlyActive(false);
    node->Update(1.0f, false);
    EXPECT_EQ(b->GetWorldTranslation(), SgVector3(10.0f, -1.0f, 0.0f));
}

TEST_F(SgNodeKindsTest, AnAnimationNodeStepsThroughItsChildrenOverItsPeriod) {
    SgPointer<SgFltAnimationNode> node = new SgFltAnimationNode;
    node->SetPeriod(2.0f);
    struct Case {
        float time;
        bool bounce;
        std::int32_t index;
    };
    const Case cases[] = {
        {0.49f, false, 0}, {1.5f, false, 3}, {-0.5f, false, 3}, {1.99f, false, 3}, {2.0f, false, 0},
        {0.75f, true, 3},  {1.25f, true, 3}, {0.2f, true, 0},   {1.9f, true, 0},   {0.5f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        node->SetBounce(c.bounce);
        EXPECT_EQ(node->IndexAtTime(c.time, 4, 7), c.index);
    }
    // No children, or no positive period: the index stays.
    EXPECT_EQ(node->IndexAtTime(0.5f, 0, 7), 7);
    node->SetPeriod(0.0f);
    EXPECT_EQ(node->IndexAtTime(0.5f, 4, 7), 7);
    node->SetPeriod(NAN);
    EXPECT_EQ(node->IndexAtTime(0.5f, 4, 7), 7);
    node->SetPeriod(2.0f);
    EXPECT_EQ(node->IndexAtTime(INFINITY, 4, 7), 0);
}

TEST_F(SgNodeKindsTest, ALodNodeSelectsTheHighestRangeHoldingTheDistance) {
    SgPointer<SgLODNode> node = new SgLODNode;
    node->AttachChild(Leaf("near"));
    node->AttachChild(Leaf("far"));
    node->AttachChild(Leaf("no range"));
    node->SetRangeCount(2);
    node->SetRange(0, 0.0f, 10.0f);
    node->SetRange(1, 5.0f, 20.0f);
    node->Update(0.0f, false);
    struct Case {
        float distance;
        std::int32_t index;
    };
    for (const Case c : {Case{7.0f, 1}, Case{10.0f, 1}, Case{5.0f, 1}, Case{4.0f, 0}, Case{0.0f, 0}, Case{20.0f, -1},
                         Case{25.0f, -1}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(node->SelectIndex(c.distance * c.distance), c.index);
    }
    // The ranges scale with the node.
    node->SetLocalScale(2.0f);
    node->Update(0.0f, false);
    EXPECT_EQ(node->SelectIndex(30.0f * 30.0f), 1);
    EXPECT_EQ(node->SelectIndex(40.0f * 40.0f), -1);
    // Shrinking the range count keeps the first ranges.
    node->SetRangeCount(1);
    EXPECT_EQ(node->GetRange(0).farDistance, 10.0f);
}

TEST_F(SgNodeKindsTest, ABspNodeDrawsTheFarSideFirstAndPlacesACameraOnThePlaneByItsDirection) {
    // Plane through the origin with normal +X; the camera looks along +X from the origin.
    SgPointer<SgBSPNode> node = new SgBSPNode;
    node->SetModelPlane(SgPlaneEq({1.0f, 0.0f, 0.0f}, 0.0f));
    // Big enough to reach in front of a camera standing on the plane.
    SgTestLeaf* zero = Leaf("0", 6.0f);
    SgTestLeaf* one = Leaf("1", 6.0f);
    zero->SetLocalTranslation({-5.0f, 0.0f, 0.0f});
    one->SetLocalTranslation({5.0f, 0.0f, 0.0f});
    node->AttachChild(zero);
    node->AttachChild(one);
    const SgPointer<SgTestLeaf> third = Leaf("third");
    EXPECT_FALSE(node->AttachChild(third));
    EXPECT_EQ(node->SetAt(2, nullptr), nullptr);
    EXPECT_EQ(node->GetArrayCount(), 2u);
    node->Update(0.0f, false);

    struct Case {
        float x;
        float turn;  // about Y; pi looks along -X
        int side;
        Names order;
    };
    const Case cases[] = {
        {-20.0f, 0.0f, 2, {"1", "0"}},
        {20.0f, 3.14159265f, 1, {"0", "1"}},
        {0.0f, 0.0f, 1, {"0", "1"}},         // on the plane, looking along the normal
        {0.0f, 3.14159265f, 2, {"1", "0"}},  // on the plane, looking against it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.turn);
        SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
        SgPointer<SgCamera> camera = Camera(renderer);
        SgMatrix3x3 turn;
        turn.MakeYRotation(c.turn);
        camera->SetLocalRotation(turn);
        camera->SetLocalTranslation({c.x, 0.0f, 0.0f});
        // A wide view, so both children are inside it wherever the camera stands.
        SgViewFrustum frustum = camera->GetFrustum();
        frustum.left = frustum.bottom = -100.0f;
        frustum.right = frustum.top = 100.0f;
        frustum.nearDistance = 0.01f;
        camera->SetFrustum(frustum);
        camera->Update(0.0f, false);
        EXPECT_EQ(node->CameraSide(*camera), c.side);
        node->OnVisible(*camera);
        EXPECT_EQ(Drawn(*renderer), c.order);
    }

    // The world plane follows the node; moving the node's frame moves the model plane with it.
    node->SetLocalTranslation({3.0f, 0.0f, 0.0f});
    node->SetLocalScale(2.0f);
    node->Update(0.0f, false);
    EXPECT_EQ(node->GetWorldPlane(), SgPlaneEq({1.0f, 0.0f, 0.0f}, 3.0f));
    node->ApplyTransform(SgMatrix3x3::IDENTITY, {4.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(node->GetModelPlane(), SgPlaneEq({1.0f, 0.0f, 0.0f}, 4.0f));
}

TEST_F(SgNodeKindsTest, EveryBillboardModeTurnsWithAProperRotation) {
    SgPointer<SgBillboardNode> node = new SgBillboardNode;
    // A node turned about Z and standing off the view line.
    SgMatrix3x3 spin;
    spin.MakeZRotation(0.4f);
    const SgXform world(spin, {10.0f, 2.0f, -3.0f}, 1.5f);
    // A camera rolled about its view line, looking along +X from the origin.
    SgMatrix3x3 roll;
    roll.MakeXRotation(0.3f);
    const SgVector3 location(0.0f, 0.0f, 0.0f);
    const SgVector3 direction = roll.GetColumn(0);
    const SgVector3 up = roll.GetColumn(1);
    const SgVector3 right = roll.GetColumn(2);
    for (std::uint16_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        node->SetMode(mode);
        const SgMatrix3x3 turned = world.rotation * node->FacingRotation(world, location, direction, up, right);
        EXPECT_NEAR(Determinant(turned), 1.0f, 1e-5f);
        const SgVector3 toCamera = location - world.translation;
        const SgVector3 z = turned.GetColumn(2);
        switch (mode) {
            case SgBillboardNode::ALWAYS_FACE_CAMERA:
                EXPECT_TRUE(VectorNear(z, -direction, 1e-5f));
                break;
            case SgBillboardNode::RIGID_FACE_CAMERA:
                // The camera's own axes, Z pointing back at it.
                EXPECT_TRUE(VectorNear(turned.GetColumn(0), right, 1e-5f));
                EXPECT_TRUE(VectorNear(turned.GetColumn(1), up, 1e-5f));
                EXPECT_TRUE(VectorNear(z, -direction, 1e-5f));
                break;
            case SgBillboardNode::ROTATE_ABOUT_UP: {
                // Z turns toward the camera about the node's own Y, which stays.
                EXPECT_TRUE(VectorNear(turned.GetColumn(1), spin.GetColumn(1), 1e-5f));
                const SgVector3 yAxis = spin.GetColumn(1);
                const SgVector3 flat = toCamera - yAxis * SgVec3::Dot(toCamera, yAxis);
                EXPECT_TRUE(VectorNear(z, flat * (1.0f / SgVec3::Length(flat)), 1e-5f));
                break;
            }
            default:
                EXPECT_EQ(turned, spin);
                break;
        }
    }
    // Mode 1 with the camera straight above the node: no turn.
    node->SetMode(SgBillboardNode::ROTATE_ABOUT_UP);
    const SgXform plain(SgMatrix3x3::IDENTITY, {0.0f, -5.0f, 0.0f}, 1.0f);
    EXPECT_EQ(node->FacingRotation(plain, location, direction, up, right), SgMatrix3x3::IDENTITY);
    // Mode 0 with the node's up along the view line: no turn.
    node->SetMode(SgBillboardNode::ALWAYS_FACE_CAMERA);
    const SgVector3 along(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(node->FacingRotation(plain, location, {0.0f, 1.0f, 0.0f}, along, {0.0f, 0.0f, -1.0f}),
              SgMatrix3x3::IDENTITY);
}

TEST_F(SgNodeKindsTest, ABillboardBoundHoldsItsChildrenWhateverTheTurn) {
    SgPointer<SgBillboardNode> node = new SgBillboardNode;
    node->SetLocalTranslation({5.0f, 0.0f, 0.0f});
    SgTestLeaf* leaf = Leaf("leaf", 1.0f);
    leaf->SetLocalTranslation({0.0f, 0.0f, 3.0f});
    node->AttachChild(leaf);
    node->Update(0.0f, false);
    EXPECT_EQ(node->GetWorldBound(), SgSphereBound({5.0f, 0.0f, 0.0f}, 4.0f));
    // Without children nothing is re-centred.
    SgPointer<SgBillboardNode> empty = new SgBillboardNode;
    empty->SetLocalTranslation({5.0f, 0.0f, 0.0f});
    empty->Update(0.0f, false);
    EXPECT_EQ(empty->GetWorldBound(), SgSphereBound());
}

TEST_F(SgNodeKindsTest, ASortAdjustNodeChangesTheAccumulatorForItsSubtreeAndPutsItBack) {
    const SgPointer<SgAlphaProperty> blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    struct Case {
        std::int32_t mode;
        bool ownAccumulator;
        Names order;          // of the two blended leaves, near (8) and far (20)
        bool keptByRenderer;  // whether the renderer's accumulator kept them for later
    };
    const Case cases[] = {
        {SgSortAdjustNode::SORTING_INHERIT, false, {}, true},
        {SgSortAdjustNode::SORTING_OFF, false, {"near", "far"}, false},
        {SgSortAdjustNode::SORTING_SUBSORT, true, {"far", "near"}, false},
        {SgSortAdjustNode::SORTING_SUBSORT, false, {"near", "far"}, false},
        {7, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SgPointer<SgSortAdjustNode> node = new SgSortAdjustNode;
        node->SetSortingMode(c.mode);
        node->AttachProperty(blend);
        if (c.ownAccumulator) {
            node->SetAccumulator(new SgAlphaAccumulator);
        }
        SgTestLeaf* nearLeaf = Leaf("near");
        nearLeaf->SetLocalTranslation({8.0f, 0.0f, 0.0f});
        SgTestLeaf* farLeaf = Leaf("far");
        farLeaf->SetLocalTranslation({20.0f, 0.0f, 0.0f});
        node->AttachChild(nearLeaf);
        node->AttachChild(farLeaf);
        node->Update(0.0f, false);
        node->UpdateProperties();

        SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
        SgPointer<SgAlphaAccumulator> outer = new SgAlphaAccumulator;
        renderer->SetAccumulator(outer);
        SgPointer<SgCamera> camera = Camera(renderer);
        ASSERT_TRUE(outer->StartAccumulating(camera));
        node->OnVisible(*camera);
        EXPECT_EQ(Drawn(*renderer), c.order);
        EXPECT_EQ(renderer->GetAccumulator(), outer.Get());
        EXPECT_EQ(outer->GetQueueSize(), c.keptByRenderer ? 2u : 0u);
        outer->FinishAccumulating();
        renderer->SetAccumulator(nullptr);
    }
}

TEST_F(SgNodeKindsTest, ACollisionSwitchThatIsOffTakesNoPartInCollisions) {
    SgPointer<SgCollisionSwitch> node = new SgCollisionSwitch;
    EXPECT_TRUE(node->GetCollisionOn());
    node->AttachChild(Leaf("inside"));
    node->Update(0.0f, false);
    SgPointer<SgTestLeaf> other = Leaf("other");
    other->Update(0.0f, false);
    SgCollisionParticipant self{node, node};
    SgCollisionParticipant them{other, other};
    node->SetCollisionPropagation(SgAVObject::NONE);
    other->SetCollisionPropagation(SgAVObject::NONE);
    EXPECT_TRUE(node->TestCollisions(0.0f, self, them));
    node->SetCollisionOn(false);
    EXPECT_FALSE(node->TestCollisions(0.0f, self, them));
    EXPECT_EQ(node->FindCollisions(0.0f, self, them), 0);
}

}  // namespace

}  // namespace sg_node_kinds_test
