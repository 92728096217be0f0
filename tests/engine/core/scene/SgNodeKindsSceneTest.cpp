// A scene with every drawing node kind and opaque and blended leaves, drawn through the recording
// renderer with the alpha accumulator: what the draw log must show follows from the node kinds'
// rules and the camera's position, worked out by hand below. Each test runs twice: over test
// leaves that are only a bound, and over real triangle shapes of the same bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/scene/SgBSPNode.h"
#include "engine/core/scene/SgBillboardNode.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgLODNode.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgSortAdjustNode.h"
#include "engine/core/scene/SgSwitchNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_node_kinds_scene_test {

namespace {

using halvorn::test::RecordingRenderer;
using halvorn::test::SgTestLeaf;

float Determinant(const SgMatrix3x3& m) {
    return m.GetEntry(0, 0) * (m.GetEntry(1, 1) * m.GetEntry(2, 2) - m.GetEntry(1, 2) * m.GetEntry(2, 1)) -
           m.GetEntry(0, 1) * (m.GetEntry(1, 0) * m.GetEntry(2, 2) - m.GetEntry(1, 2) * m.GetEntry(2, 0)) +
           m.GetEntry(0, 2) * (m.GetEntry(1, 0) * m.GetEntry(2, 1) - m.GetEntry(1, 1) * m.GetEntry(2, 0));
}

class SgNodeKindsSceneTest : public halvorn::test::EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    // The default properties exist before any test counts objects.
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    // A test leaf, or (with the parameter set) a triangle shape of two triangles whose vertices
    // span the same bound.
    SgGeometry* Leaf(SgNode* parent, const char* name, const SgVector3& at, float radius = 1.0f) {
        SgGeometry* leaf = nullptr;
        if (GetParam()) {
            auto vertices = std::make_unique<SgVector3[]>(4);
            vertices[0] = {-radius, 0.0f, 0.0f};
            vertices[1] = {radius, 0.0f, 0.0f};
            vertices[2] = {0.0f, -radius, 0.0f};
            vertices[3] = {0.0f, radius, 0.0f};
            auto indices = std::make_unique<std::uint16_t[]>(6);
            const std::uint16_t list[6] = {0, 1, 3, 0, 2, 1};
            std::copy(list, list + 6, indices.get());
            auto* shape = new SgTriShape(4, std::move(vertices), nullptr, nullptr, nullptr, 2, std::move(indices));
            shape->SetName(name);
            shapes[shape->GetModelData()] = shape;
            leaf = shape;
        } else {
            leaf = new SgTestLeaf(SgSphereBound({0.0f, 0.0f, 0.0f}, radius), name);
        }
        leaf->SetLocalTranslation(at);
        parent->AttachChild(leaf);
        return leaf;
    }
    template <class Node>
    Node* Child(SgNode* parent, const char* name, const SgVector3& at) {
        auto* node = new Node;
        node->SetName(name);
        node->SetLocalTranslation(at);
        parent->AttachChild(node);
        return node;
    }
    static SgAlphaProperty* Blending() {
        auto* alpha = new SgAlphaProperty;
        alpha->SetAlphaBlending(true);
        return alpha;
    }

    void SetUp() override {
        EngineTest::SetUp();
        root = new SgNode;
        root->SetName("root");
        // Camera at the origin looking along +X (its direction is local X, up Y, right Z).
        eye = new SgCamera;
        SgViewFrustum frustum;
        frustum.left = -1.0f;
        frustum.right = 1.0f;
        frustum.top = 1.0f;
        frustum.bottom = -1.0f;
        frustum.farDistance = 500.0f;
        eye->SetFrustum(frustum);
        eye->SetScene(root);
        renderer = new RecordingRenderer;
        renderer->SetAccumulator(new SgAlphaAccumulator);
        eye->SetRenderer(renderer);

        opaque = Leaf(root, "opaque", {20.0f, 0.0f, 0.0f});
        // Blended leaves, given in no particular order. Along the view line: near (9-11), right
        // (12-14), left and middle (24-26.5, overlapping in depth but apart on screen), a big and a
        // small one whose boxes overlap in depth and on screen (31-41 and 32.5-33.5), and far
        // (59-61).
        SgNode* glass = Child<SgNode>(root, "glass", {});
        glass->AttachProperty(Blending());
        glassNear = Leaf(glass, "glassNear", {10.0f, 0.0f, 0.0f});
        glassFar = Leaf(glass, "glassFar", {60.0f, 0.0f, 0.0f});
        glassMiddle = Leaf(glass, "glassMiddle", {25.0f, 0.5f, 0.0f});
        glassLeft = Leaf(glass, "glassLeft", {25.5f, 0.0f, -15.0f});
        glassRight = Leaf(glass, "glassRight", {13.0f, 0.0f, 8.0f});
        pairSmall = Leaf(glass, "pairSmall", {33.0f, 0.0f, 0.0f}, 0.5f);
        pairBig = Leaf(glass, "pairBig", {36.0f, 0.0f, 0.0f}, 5.0f);

        auto* choice = Child<SgSwitchNode>(root, "switch", {15.0f, 0.0f, 0.0f});
        switch0 = Leaf(choice, "switch0", {0.0f, -2.0f, 0.0f});
        switch1 = Leaf(choice, "switch1", {0.0f, 2.0f, 0.0f});
        choice->SetIndex(1);

        // Ranges [0, 50) and [50, 100) around a centre exactly 50 from the camera.
        lod = Child<SgLODNode>(root, "lod", {50.0f, 0.0f, 3.0f});
        lod->SetCenter({0.0f, 0.0f, -3.0f});
        lod0 = Leaf(lod, "lod0", {});
        lod1 = Leaf(lod, "lod1", {});
        lod->SetRangeCount(2);
        lod->SetRange(0, 0.0f, 50.0f);
        lod->SetRange(1, 50.0f, 100.0f);

        // The plane x = 60 (normal +X through the node): child 0 on the side the normal leaves,
        // child 1 on the side it points to.
        bsp = Child<SgBSPNode>(root, "bsp", {60.0f, 0.0f, 0.0f});
        bsp->SetModelPlane(SgPlaneEq({1.0f, 0.0f, 0.0f}, 0.0f));
        bsp0 = Leaf(bsp, "bsp0", {-5.0f, 0.0f, 0.0f});
        bsp1 = Leaf(bsp, "bsp1", {5.0f, 0.0f, 0.0f});

        billboard = Child<SgBillboardNode>(root, "billboard", {30.0f, 0.0f, 5.0f});
        billboard->SetMode(SgBillboardNode::ALWAYS_FACE_CAMERA);
        // Turned about X, so the facing has something to undo.
        SgMatrix3x3 tilt;
        tilt.MakeXRotation(0.7f);
        billboard->SetLocalRotation(tilt);
        billboardLeaf = Leaf(billboard, "billboardLeaf", {0.0f, 0.0f, 1.0f});

        auto* unsorted = Child<SgSortAdjustNode>(root, "unsorted", {});
        unsorted->SetSortingMode(SgSortAdjustNode::SORTING_OFF);
        unsorted->AttachProperty(Blending());
        unsortedLeaf = Leaf(unsorted, "unsortedLeaf", {35.0f, 0.0f, -5.0f});

        root->Update(0.0f, false);
        root->UpdateProperties();
        root->UpdateEffects();
        eye->Update(0.0f, false);
    }
    void TearDown() override {
        eye->SetRenderer(nullptr);
        eye->SetScene(nullptr);
        renderer = nullptr;
        eye = nullptr;
        root = nullptr;
        EngineTest::TearDown();
    }

    // The leaf a recorded draw drew: test leaves name themselves, shapes are known by their data.
    const SgGeometry* DrawnLeaf(const RecordingRenderer::FrameCall& call) const {
        if (call.source != nullptr) {
            return static_cast<const SgGeometry*>(call.source);
        }
        const auto it = shapes.find(call.data);
        return it != shapes.end() ? it->second : nullptr;
    }
    std::vector<std::string> DrawnNames() const {
        std::vector<std::string> names;
        for (const RecordingRenderer::FrameCall& call : renderer->GetFrameCalls()) {
            if (call.operation.rfind("Draw", 0) == 0) {
                const SgGeometry* leaf = DrawnLeaf(call);
                names.push_back(leaf != nullptr ? leaf->GetName() : "?");
            }
        }
        return names;
    }

    SgPointer<SgNode> root;
    SgPointer<SgCamera> eye;
    SgPointer<RecordingRenderer> renderer;
    std::map<const void*, const SgGeometry*> shapes;
    SgGeometry* opaque = nullptr;
    SgGeometry* glassNear = nullptr;
    SgGeometry* glassFar = nullptr;
    SgGeometry* glassMiddle = nullptr;
    SgGeometry* glassLeft = nullptr;
    SgGeometry* glassRight = nullptr;
    SgGeometry* pairSmall = nullptr;
    SgGeometry* pairBig = nullptr;
    SgGeometry* switch0 = nullptr;
    SgGeometry* switch1 = nullptr;
    SgLODNode* lod = nullptr;
    SgGeometry* lod0 = nullptr;
    SgGeometry* lod1 = nullptr;
    SgBSPNode* bsp = nullptr;
    SgGeometry* bsp0 = nullptr;
    SgGeometry* bsp1 = nullptr;
    SgBillboardNode* billboard = nullptr;
    SgGeometry* billboardLeaf = nullptr;
    SgGeometry* unsortedLeaf = nullptr;
};

using Names = std::vector<std::string>;

TEST_P(SgNodeKindsSceneTest, OpaqueLeavesDrawAtOnceAndBlendedOnesAfterwardsFarToNearByClusters) {
    SgDrawStatistics::Get().Reset();
    eye->RenderFrame();
    // In culling order: the opaque leaf; the switch's active child; the LOD child whose range
    // holds the distance 50 (the near end of range 1 is in it, the far end of range 0 is not);
    // the BSP child beyond the plane, then the one on the camera's side; the billboard's leaf;
    // the blended leaf below the node that switches sorting off. Then the kept blended leaves,
    // far to near by depth clusters: far; the big and small pair, ordered by the pair test (the
    // camera is on the small one's side of the point between them, so the small one is nearer
    // although the big one's box starts nearer); left and middle, split on screen x and drawn
    // from the right (middle) to the left; right; near.
    EXPECT_EQ(DrawnNames(),
              (Names{"opaque", "switch1", "lod1", "bsp1", "bsp0", "billboardLeaf", "unsortedLeaf", "glassFar",
                     "pairBig", "pairSmall", "glassMiddle", "glassLeft", "glassRight", "glassNear"}));
    EXPECT_EQ(eye->GetPlaneState(), SgAVObject::PlaneMask{});
    // Each blended leaf was drawn under its own states after the accumulator gave it back.
    for (const RecordingRenderer::FrameCall& call : renderer->GetFrameCalls()) {
        if (const SgGeometry* leaf = DrawnLeaf(call)) {
            SCOPED_TRACE(leaf->GetName());
            EXPECT_EQ(call.properties.Get(), leaf->GetPropertyState().Get());
            EXPECT_EQ(call.world, leaf->GetWorldTransform());
            EXPECT_EQ(call.bound, leaf->GetWorldBound());
        }
    }
    if (GetParam()) {
        // Fourteen shapes of two triangles and four vertices each.
        EXPECT_EQ(SgDrawStatistics::Get().draws, 14u);
        EXPECT_EQ(SgDrawStatistics::Get().triangles, 28u);
        EXPECT_EQ(SgDrawStatistics::Get().vertices, 56u);
    }
    // The accumulator is the renderer's again, and empty.
    auto* accumulator = static_cast<SgAlphaAccumulator*>(renderer->GetAccumulator());
    ASSERT_NE(accumulator, nullptr);
    EXPECT_EQ(accumulator->GetQueueSize(), 0u);
    EXPECT_EQ(accumulator->GetCamera(), nullptr);
}

TEST_P(SgNodeKindsSceneTest, ACameraBeyondTheBspPlaneDrawsTheOtherChildFirst) {
    // At x = 100 looking back along -X (turned half a circle about Y), on the normal's side.
    SgMatrix3x3 back;
    back.MakeYRotation(3.14159265f);
    eye->SetLocalRotation(back);
    eye->SetLocalTranslation({100.0f, 0.0f, 0.0f});
    eye->Update(0.0f, false);
    eye->RenderFrame();
    Names drawn = DrawnNames();
    const auto at = [&drawn](const char* name) { return std::find(drawn.begin(), drawn.end(), name) - drawn.begin(); };
    ASSERT_LT(at("bsp0"), static_cast<std::ptrdiff_t>(drawn.size()));
    ASSERT_LT(at("bsp1"), static_cast<std::ptrdiff_t>(drawn.size()));
    EXPECT_LT(at("bsp0"), at("bsp1"));
    EXPECT_EQ(bsp->CameraSide(*eye), 1);
    // And the blended ones, seen from the other end, far to near within their cluster.
    EXPECT_LT(at("glassNear"), at("glassMiddle"));
    EXPECT_LT(at("glassMiddle"), at("glassFar"));
}

TEST_P(SgNodeKindsSceneTest, TheLodChildFollowsTheCameraDistance) {
    struct Case {
        float x;       // camera position on the X axis; the centre is at x = 50
        float adjust;  // camera LOD adjust
        const char* drawn;
    };
    // Ranges [0, 50) and [50, 100): ends included only at near.
    const Case cases[] = {
        {0.0f, 1.0f, "lod1"},     // 50: the near end of range 1
        {1.0f, 1.0f, "lod0"},     // 49
        {-50.0f, 1.0f, nullptr},  // 100: the far end of range 1
        {-49.0f, 1.0f, "lod1"},   // 99
        {40.0f, 1.0f, "lod0"},    // 10
        {40.0f, 5.0f, "lod1"},    // 10 scaled to 50
        {30.0f, 5.0f, nullptr},   // 20 scaled to 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(c.adjust);
        eye->SetLocalTranslation({c.x, 0.0f, 0.0f});
        eye->SetLODAdjust(c.adjust);
        eye->Update(0.0f, false);
        renderer->ClearFrameCalls();
        eye->RenderFrame();
        const Names drawn = DrawnNames();
        const bool has0 = std::find(drawn.begin(), drawn.end(), "lod0") != drawn.end();
        const bool has1 = std::find(drawn.begin(), drawn.end(), "lod1") != drawn.end();
        EXPECT_EQ(has0, c.drawn != nullptr && std::string(c.drawn) == "lod0");
        EXPECT_EQ(has1, c.drawn != nullptr && std::string(c.drawn) == "lod1");
        EXPECT_EQ(lod->GetIndex(), c.drawn == nullptr ? -1 : (std::string(c.drawn) == "lod0" ? 0 : 1));
    }
}

TEST_P(SgNodeKindsSceneTest, TheBillboardTurnsItsSubtreeToFaceTheCameraWithAProperRotation) {
    eye->RenderFrame();
    const SgMatrix3x3& world = billboard->GetWorldRotation();
    EXPECT_NEAR(Determinant(world), 1.0f, 1e-5f);
    // Its Z axis points back along the view line; its Y axis stays the node's own up (tilted
    // 0.7 about X), which already lies across the view line.
    using halvorn::test::VectorNear;
    EXPECT_TRUE(VectorNear(world.GetColumn(2), {-1.0f, 0.0f, 0.0f}, 1e-5f));
    EXPECT_TRUE(VectorNear(world.GetColumn(1), billboard->GetLocalRotation().GetColumn(1), 1e-5f));
    // The leaf one unit along the billboard's Z now stands between it and the camera.
    const SgVector3& leaf = billboardLeaf->GetWorldTranslation();
    EXPECT_NEAR(leaf.x, 29.0f, 1e-4f);
    EXPECT_NEAR(leaf.y, 0.0f, 1e-4f);
    EXPECT_NEAR(leaf.z, 5.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Leaves, SgNodeKindsSceneTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("TriShapes") : std::string("TestLeaves");
                         });

}  // namespace

}  // namespace sg_node_kinds_scene_test
