/*
 * Tests the camera from several sides: projecting world points to viewport fractions, the six
 * culling planes, the clip box of a bounding sphere, turning toward a point, clamping the near
 * distance, viewer strings, and the camera's part in its parent's bound. They also drive frames
 * through a RecordingRenderer, with and without an accumulator, and load hand-built byte records
 * through SgStream, including the checks that drop scene links forming loops, chains too deep or
 * checks beyond the load's step budget. MakeCamera gives the geometric tests a placed, updated
 * camera. WriteCameraRecord writes the field values that ExpectFixtureCamera later expects, so the
 * two must change together.
 */
#include "engine/core/scene/SgCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "tests/engine/core/scene/SceneGraphRecords.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SgTestLeaf.h"

namespace sg_camera_test {

namespace {

using halvorn::test::AVRecord;
using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using halvorn::test::SceneBytes;
using halvorn::test::SgTestLeaf;
using Operations = std::vector<std::string>;

// Used as the scene link of a camera record that names no scene; such a camera loads with a null
// scene.
constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgCameraTest : public EngineTest {
protected:
    // Runs once before the suite's first test, not before each test, so every stream load below
    // can create cameras and nodes from their records.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Compares each component on its own, so an error shows which axis is off; the default tolerance
// suits exact unit-axis results, and the clip-box cases pass a looser one.
void ExpectNear(const SgVector3& actual, const SgVector3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A camera at `location` looking along `direction` with `up`; right is direction x up.
SgCamera* MakeCamera(const SgVector3& location, const SgVector3& direction, const SgVector3& up) {
    // The caller owns the raw pointer; the tests hand it straight to an SgPointer.
    auto* camera = new SgCamera;
    SgMatrix3x3 rotation;
    // The columns are direction, up and right, in that order, with nothing normalized here, so
    // callers pass unit, perpendicular vectors; for direction (0,0,-1) and up (0,1,0) the cross
    // product gives right (1,0,0).
    rotation.SetColumns(direction, up, SgVec3::Cross(direction, up));
    camera->SetLocalRotation(rotation);
    camera->SetLocalTranslation(location);
    // Updating here makes the world axes and culling planes current, which the projection and
    // plane tests read straight after construction.
    camera->Update(0.0f, false);
    return camera;
}

// Worked case: at two units ahead the half-width is 0.5 × 2 = 1, so y = 0.5 lies halfway from the
// centre to the top, giving 0.5 + 0.25 = 0.75; the same holds for z and x.
TEST_F(SgCameraTest, WorldToViewportGivesTheFractionsOfKnownPoints) {
    struct Case {
        const char* what;
        SgVector3 point;
        bool visible;
        float x;
        float y;
    };
    // The default camera at the origin looks along X with Y up and Z right; its frustum is 0.5
    // wide on each side at unit distance.
    const Case cases[] = {
        {"one unit ahead", {1, 0, 0}, true, 0.5f, 0.5f},
        {"on the top edge", {1, 0.5f, 0}, true, 0.5f, 1.0f},
        {"on the bottom edge", {1, -0.5f, 0}, true, 0.5f, 0.0f},
        {"on the right edge", {1, 0, 0.5f}, true, 1.0f, 0.5f},
        {"on the left edge", {1, 0, -0.5f}, true, 0.0f, 0.5f},
        {"halfway to the corner, two units ahead", {2, 0.5f, 0.5f}, true, 0.75f, 0.75f},
        {"beyond the far distance (not tested)", {10, 0, 0}, true, 0.5f, 0.5f},
        {"above the top edge", {1, 0.6f, 0}, false, 0, 0},
        {"at the camera", {0, 0, 0}, false, 0, 0},
        {"in the camera plane", {0, 0.1f, 0.1f}, false, 0, 0},
        {"behind", {-1, 0, 0}, false, 0, 0},
    };
    // A fresh camera needs no Update for the default pose: the cases rely on its world axes and
    // frustum being set at construction.
    SgPointer<SgCamera> camera = new SgCamera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sentinel −7 is outside every valid fraction, so the hidden cases prove the outputs
        // are left untouched when the point is rejected.
        float x = -7.0f, y = -7.0f;
        EXPECT_EQ(camera->WorldToViewport(c.point, x, y), c.visible);
        if (c.visible) {
            EXPECT_NEAR(x, c.x, 1e-6f);
            EXPECT_NEAR(y, c.y, 1e-6f);
        } else {
            EXPECT_EQ(x, -7.0f);
            EXPECT_EQ(y, -7.0f);
        }
    }
}

TEST_F(SgCameraTest, WorldToViewportFollowsTheTransformFrustumAndViewport) {
    // At (0, 0, 5) looking down -Z with Y up: right is +X.
    SgPointer<SgCamera> camera = MakeCamera({0, 0, 5}, {0, 0, -1}, {0, 1, 0});
    // Right is direction × up: (0,0,−1) × (0,1,0) = (1,0,0).
    ExpectNear(camera->GetWorldRight(), {1, 0, 0});
    float x = 0, y = 0;
    // The point is one unit ahead of the camera (z 5 → 4) and 0.5 to the right, exactly on the
    // right edge at unit distance, so x is 1 and y stays centred.
    ASSERT_TRUE(camera->WorldToViewport({0.5f, 0, 4}, x, y));
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    // z = 6 is behind a camera at z = 5 that looks down −Z, so the point is rejected.
    EXPECT_FALSE(camera->WorldToViewport({0, 0, 6}, x, y));

    // An off-centre frustum: left -0.25, right 0.75 puts the view line at a quarter of the width.
    SgViewFrustum frustum;
    frustum.left = -0.25f;
    frustum.right = 0.75f;
    camera->SetFrustum(frustum);
    // The frustum change is applied before projecting again; the next projection relies on this
    // Update.
    camera->Update(0.0f, false);
    // With left −0.25 and right 0.75 the width is 1, so the view line at 0 falls at (0 − (−0.25))
    // / 1 = 0.25.
    ASSERT_TRUE(camera->WorldToViewport({0, 0, 4}, x, y));
    EXPECT_NEAR(x, 0.25f, 1e-6f);

    // The viewport maps the frustum's square onto its part of the target.
    camera->SetViewPort({0.5f, 1.0f, 1.0f, 0.5f});
    // x 0.75 is the frustum's right edge and y 0.5 its top edge at distance 1, so frustum
    // fractions (1, 1) map to the viewport's far corner (1, 1).
    ASSERT_TRUE(camera->WorldToViewport({0.75f, 0.5f, 4}, x, y));
    EXPECT_NEAR(x, 1.0f, 1e-6f);
    EXPECT_NEAR(y, 1.0f, 1e-6f);
    // The left and bottom edges give frustum fractions (0, 0), which map to the viewport's
    // lower-left corner (0.5, 0.5).
    ASSERT_TRUE(camera->WorldToViewport({-0.25f, -0.5f, 4}, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
}

TEST_F(SgCameraTest, CullingPlanesFaceIntoTheFrustum) {
    SgPointer<SgCamera> camera = new SgCamera;
    // Six planes are active on a default camera: near, far and the four sides.
    ASSERT_EQ(camera->GetActivePlaneCount(), 6u);
    // The left side passes through the origin and the edge point (1, 0, −0.5); (0.5, 0, 1) is
    // perpendicular to both, and dividing by its length √1.25 makes it a unit normal.
    const float k = 1.0f / std::sqrt(1.25f);  // the side normals are (0.5, 0, +-1) and (0.5, +-1, 0)
    struct Expected {
        SgCamera::Plane plane;
        SgVector3 normal;
        float constant;
    };
    const Expected planes[] = {
        {SgCamera::NEAR_PLANE, {1, 0, 0}, 1.0f},        {SgCamera::FAR_PLANE, {-1, 0, 0}, -2.0f},
        {SgCamera::LEFT_PLANE, {0.5f * k, 0, k}, 0.0f}, {SgCamera::RIGHT_PLANE, {0.5f * k, 0, -k}, 0.0f},
        {SgCamera::TOP_PLANE, {0.5f * k, -k, 0}, 0.0f}, {SgCamera::BOTTOM_PLANE, {0.5f * k, k, 0}, 0.0f},
    };
    for (const Expected& e : planes) {
        SCOPED_TRACE(e.plane);
        ExpectNear(camera->GetCullingPlane(e.plane).normal, e.normal);
        EXPECT_NEAR(camera->GetCullingPlane(e.plane).constant, e.constant, 1e-6f);
        // A point in the middle of the frustum is inside every plane.
        EXPECT_GT(camera->GetCullingPlane(e.plane).Distance({1.5f, 0.1f, -0.1f}), 0.0f);
    }

    // Moved and turned, the planes follow: at (0, 0, 5) looking down -Z, near passes z = 4.
    camera = MakeCamera({0, 0, 5}, {0, 0, -1}, {0, 1, 0});
    // Near distance 1 from z = 5 along −Z puts the plane at z = 4; with normal (0,0,−1), n·p = −4
    // there, hence the constant −4.
    ExpectNear(camera->GetCullingPlane(SgCamera::NEAR_PLANE).normal, {0, 0, -1});
    EXPECT_NEAR(camera->GetCullingPlane(SgCamera::NEAR_PLANE).constant, -4.0f, 1e-6f);
}

TEST_F(SgCameraTest, BoundToClipBoxCoversTheSphereAndClampsToTheView) {
    struct Case {
        const char* what;
        SgSphereBound sphere;
        SgVector3 lo;
        SgVector3 hi;
    };
    // Inside case: depth 1.5 gives half-width 0.75, so radius 0.25 spans ±0.25 / 0.75 = ±1/3;
    // depth runs 1.25..1.75 over near 1 and far 2, giving z 0.25..0.75.
    const float third = 1.0f / 3.0f;
    const Case cases[] = {
        {"inside", SgSphereBound({1.5f, 0, 0}, 0.25f), {-third, -third, 0.25f}, {third, third, 0.75f}},
        {"centre behind the camera", SgSphereBound({-1, 0, 0}, 0.1f), {-1, -1, 0}, {1, 1, 0}},
        {"beyond the far plane", SgSphereBound({5, 0, 0}, 0.5f), {-0.2f, -0.2f, 1}, {0.2f, 0.2f, 1}},
        {"reaching before the near plane",
         SgSphereBound({1.1f, 0, 0}, 0.5f),
         {-1 / 1.1f, -1 / 1.1f, 0},
         {1 / 1.1f, 1 / 1.1f, 0.6f}},
        {"wider than the view", SgSphereBound({1, 0, 0}, 0.9f), {-1, -1, 0}, {1, 1, 0.9f}},
    };
    SgPointer<SgCamera> camera = new SgCamera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgVector3 lo, hi;
        // x and y come out in −1..1 and z in 0..1; every case's expectations lie within those
        // ranges.
        camera->BoundToClipBox(c.sphere, lo, hi);
        ExpectNear(lo, c.lo, 1e-5f);
        ExpectNear(hi, c.hi, 1e-5f);
    }
}

TEST_F(SgCameraTest, LookAtWorldPointTurnsTheCameraOrRefuses) {
    SgPointer<SgCamera> camera = new SgCamera;
    // The given up (0,1,1) is not perpendicular to the view line; the camera keeps only its part
    // across the line, (0,1,0).
    ASSERT_TRUE(camera->LookAtWorldPoint({0, 0, 5}, {0, 1, 1}));
    ExpectNear(camera->GetWorldDirection(), {0, 0, 1});
    ExpectNear(camera->GetWorldUp(), {0, 1, 0});
    // (0,0,1) × (0,1,0) = (−1,0,0), so right flips to −X when the camera looks down +Z.
    ExpectNear(camera->GetWorldRight(), {-1, 0, 0});
    float x = 0, y = 0;
    // The target lies on the view line and must project to the viewport centre.
    ASSERT_TRUE(camera->WorldToViewport({0, 0, 5}, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);

    const SgMatrix3x3 before = camera->GetLocalRotation();
    // An up vector along the view line leaves no perpendicular part, so no frame can be built and
    // the call refuses.
    EXPECT_FALSE(camera->LookAtWorldPoint({0, 0, 7}, {0, 0, 1})) << "up along the view line";
    EXPECT_FALSE(camera->LookAtWorldPoint({0, 0, 0}, {0, 1, 0})) << "target at the camera";
    // Refused calls must leave the rotation exactly as before, not partly changed.
    EXPECT_EQ(camera->GetLocalRotation(), before);

    // Under a turned and moved parent the world axes still come out as asked.
    SgPointer<SgNode> parent = new SgNode;
    SgMatrix3x3 quarter;
    // A quarter turn about Z: the parent's local X maps to world +Y and its local Y to world −X.
    quarter.SetColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    parent->SetLocalRotation(quarter);
    parent->SetLocalTranslation({1, 1, 1});
    SgCamera* child = new SgCamera;
    parent->AttachChild(child);
    parent->Update(0.0f, false);
    // The child sits at the parent's origin, world (1,1,1), so the target is straight ahead along
    // world +Z; LookAtWorldPoint must undo the parent's turn for the world axes to match.
    ASSERT_TRUE(child->LookAtWorldPoint({1, 1, 6}, {0, 1, 0}));
    ExpectNear(child->GetWorldDirection(), {0, 0, 1});
    ExpectNear(child->GetWorldUp(), {0, 1, 0});
    // Updating the parent again recomputes the child's world axes from its local rotation, proving
    // that rotation, not only a cached world value, was set.
    parent->Update(0.0f, false);
    ExpectNear(child->GetWorldDirection(), {0, 0, 1});
    ExpectNear(child->GetWorldRight(), {-1, 0, 0});
}

TEST_F(SgCameraTest, FrustumNearClampAndViewerLines) {
    struct Case {
        float nearDistance;
        float farDistance;
        float clamped;
    };
    // Each case is near, far and the expected near after the clamp: a small near is raised by an
    // amount that depends on far, while a near of 2 is left alone.
    for (const Case& c : {Case{0.01f, 100.0f, 0.1f}, Case{0.01f, 5000.0f, 0.5f}, Case{2.0f, 100.0f, 2.0f}}) {
        SgPointer<SgCamera> camera = new SgCamera;
        SgViewFrustum frustum;
        frustum.nearDistance = c.nearDistance;
        frustum.farDistance = c.farDistance;
        camera->SetFrustumWithNearClamp(frustum);
        EXPECT_FLOAT_EQ(camera->GetFrustum().nearDistance, c.clamped);
        EXPECT_EQ(camera->GetFrustum().farDistance, c.farDistance);
        // Plain SetFrustum stores near unchanged, unlike the clamping setter.
        camera->SetFrustum(frustum);
        EXPECT_EQ(camera->GetFrustum().nearDistance, c.nearDistance);
    }

    SgPointer<SgCamera> camera = new SgCamera;
    SgViewerStrings lines;
    camera->AddViewerStrings(lines);
    // Only the last six lines are compared, the camera's own part; earlier lines come from the
    // base classes and do not matter here.
    const std::vector<std::string> tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--- SgCamera ---", "m_kFrustum = (N=1,F=2,L=-0.5,R=0.5,T=0.5,B=-0.5)",
                                              "m_kPort = (L=0,R=1,T=1,B=0)", "m_kWorldDir = (1,0,0)",
                                              "m_kWorldUp = (0,1,0)", "m_kWorldRight = (0,0,1)"}));
}

TEST_F(SgCameraTest, ACameraNeverAddsToItsParentsBound) {
    SgPointer<SgNode> root = new SgNode;
    root->AttachChild(new SgTestLeaf(SgSphereBound({0, 0, 0}, 1.0f)));
    SgCamera* camera = new SgCamera;
    camera->SetLocalTranslation({100, 0, 0});
    root->AttachChild(camera);
    root->Update(0.0f, false);
    // The camera is 100 units away, yet the root bound stays the leaf's unit sphere, so the camera
    // is left out of its parent's bound.
    EXPECT_EQ(root->GetWorldBound(), SgSphereBound({0, 0, 0}, 1.0f));
    // The camera's own world bound still follows its translation.
    EXPECT_EQ(camera->GetWorldBound().center, SgVector3(100, 0, 0));
}

// An accumulator that keeps every geometry and draws it when the frame's scene is done.
class KeepingAccumulator : public SgAccumulator {
public:
    // Keeps each geometry pointer without drawing it and accepts every object.
    bool RegisterObject(SgGeometry* geometry) override {
        kept.push_back(geometry);
        return true;
    }
    void FinishAccumulating() override {
        // GetCamera is null when no frame is accumulating; then nothing is drawn and kept is left
        // as it is.
        SgCamera* camera = GetCamera();
        if (camera != nullptr) {
            for (SgGeometry* geometry : kept) {
                camera->GetRenderer()->RenderImmediate(camera, geometry);
            }
            kept.clear();
        }
        // The base call runs after drawing, and the first accumulator test expects the camera to
        // be null once a frame is done.
        SgAccumulator::FinishAccumulating();
    }
    // The refusal test checks that this stays empty when the accumulator turns a frame away.
    std::vector<SgGeometry*> kept;
};

TEST_F(SgCameraTest, FramesGoThroughTheRendererInOrder) {
    SgPointer<SgCamera> camera = new SgCamera;
    // Without a renderer nothing happens.
    camera->RenderFrame();
    camera->ClearViewport(SgRenderer::kClearColor);
    camera->DisplayFrame();

    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);
    camera->SetViewPort({0.25f, 0.75f, 1.0f, 0.5f});
    camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    camera->RenderFrame();  // no scene: an empty frame
    camera->DisplayFrame();
    // The clear comes before the frame; RenderFrame with no scene still sets the camera and
    // brackets an empty begin/end pair, and DisplayFrame adds the last entry.
    EXPECT_EQ(renderer->GetFrameOperations(), (Operations{"clear", "camera", "begin", "end", "display"}));
    const RecordingRenderer::FrameCall& clear = renderer->GetFrameCalls()[0];
    // The combined colour and depth flags are recorded as one value.
    EXPECT_EQ(clear.clearFlags, 5u);
    // The clear covers only the viewport rectangle set above, so its left and bottom match 0.25
    // and 0.5.
    ASSERT_TRUE(clear.hasRectangle);
    EXPECT_EQ(clear.rectangle.left, 0.25f);
    EXPECT_EQ(clear.rectangle.bottom, 0.5f);
    EXPECT_EQ(renderer->GetFrameCamera(), camera.Get());
    const RecordingRenderer::CameraData& data = renderer->GetCameraData();
    // The renderer receives the default pose and frustum, matching the viewer strings of the
    // default camera.
    EXPECT_EQ(data.location, SgVector3(0, 0, 0));
    EXPECT_EQ(data.direction, SgVector3(1, 0, 0));
    EXPECT_EQ(data.up, SgVector3(0, 1, 0));
    EXPECT_EQ(data.right, SgVector3(0, 0, 1));
    EXPECT_EQ(data.frustum, SgViewFrustum());
    EXPECT_EQ(data.viewport.right, 0.75f);

    // A scene whose node has no bound draws nothing; one with a leaf in view draws it.
    SgPointer<SgNode> scene = new SgNode;
    camera->SetScene(scene);
    // The node has no children and so no bound; the frame draws nothing, but the camera/begin/end
    // steps still happen.
    scene->Update(0.0f, false);
    renderer->ClearFrameCalls();
    camera->RenderFrame();
    EXPECT_EQ(renderer->GetFrameOperations(), (Operations{"camera", "begin", "end"}));
    auto* leaf = new SgTestLeaf(SgSphereBound({0, 0, 0}, 0.1f), "leaf");
    // At x 1.5 the leaf's sphere lies between the near (1) and far (2) planes, so it passes
    // culling.
    leaf->SetLocalTranslation({1.5f, 0, 0});
    scene->AttachChild(leaf);
    scene->Update(0.0f, false);
    renderer->ClearFrameCalls();
    // BeginFrame and EndFrame called on their own produce their own camera/begin and end entries,
    // ahead of the full frame's.
    camera->BeginFrame();
    camera->EndFrame();
    camera->RenderFrame();
    EXPECT_EQ(renderer->GetFrameOperations(),
              (Operations{"camera", "begin", "end", "camera", "begin", "DrawTriShape", "end"}));
    // Only the leaf is drawn; the bare scene node itself produces no draw.
    EXPECT_EQ(renderer->GetDrawnSources(), (std::vector<const SgObject*>{leaf}));
}

TEST_F(SgCameraTest, AnAccumulatorDrawsWhenTheSceneIsDoneUnlessItRefusesTheFrame) {
    SgPointer<SgCamera> camera = new SgCamera;
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);
    SgPointer<SgNode> scene = new SgNode;
    auto* a = new SgTestLeaf(SgSphereBound({1.5f, 0, 0}, 0.1f), "a");
    // Both leaves sit at depth 1.5, inside the default frustum, so both reach the accumulator.
    auto* b = new SgTestLeaf(SgSphereBound({1.5f, 0.1f, 0}, 0.1f), "b");
    scene->AttachChild(a);
    scene->AttachChild(b);
    scene->Update(0.0f, false);
    camera->SetScene(scene);

    SgPointer<KeepingAccumulator> accumulator = new KeepingAccumulator;
    // The accumulator is set on the renderer, not on the camera; the camera picks it up through
    // the renderer during RenderFrame.
    renderer->SetAccumulator(accumulator);
    camera->RenderFrame();
    // Both leaves are drawn in attach order by KeepingAccumulator when the scene finishes, not as
    // they are registered.
    EXPECT_EQ(renderer->GetDrawnSources(), (std::vector<const SgObject*>{a, b}));
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
    // After the frame the accumulator is released, with no camera left set.
    EXPECT_EQ(accumulator->GetCamera(), nullptr);

    // An accumulator busy with another frame refuses; the frame is drawn at once and the
    // accumulator is given back to the renderer afterwards.
    SgPointer<SgCamera> other = new SgCamera;
    // Starting on another camera makes the accumulator busy, so the next frame's start request is
    // refused.
    ASSERT_TRUE(accumulator->StartAccumulating(other));
    renderer->ClearFrameCalls();
    camera->RenderFrame();
    // The refused frame is drawn directly, and the accumulator's kept list stays empty.
    EXPECT_EQ(renderer->GetDrawnSources(), (std::vector<const SgObject*>{a, b}));
    EXPECT_TRUE(accumulator->kept.empty());
    EXPECT_EQ(renderer->GetAccumulator(), accumulator.Get());
    EXPECT_EQ(accumulator->GetCamera(), other.Get());
    // Ends the other camera's accumulation so the accumulator is not left busy when the test
    // finishes.
    accumulator->FinishAccumulating();
}

// A camera record: the scene-graph object part, frustum, viewport, LOD adjust, scene link, the
// spare word of old files when given, and the screen-polygon links.
SceneBytes& WriteCameraRecord(SceneBytes& b, const AVRecord& r, std::uint32_t scene, bool spareWord = false,
                              const std::vector<std::uint32_t>& polygons = {}) {
    // The record opens with the class name and the shared scene-graph object fields before the
    // camera's own fields.
    halvorn::test::WriteAVRecord(b, "SgCamera", r);
    // Frustum order: left, right, top, bottom, near, far, matching what ExpectFixtureCamera
    // checks.
    for (float v : {-0.25f, 0.75f, 0.6f, -0.4f, 0.5f, 100.0f}) {
        b.F32(v);
    }
    // Viewport order: left, right, top, bottom.
    for (float v : {0.0f, 0.5f, 1.0f, 0.5f}) {
        b.F32(v);
    }
    // 2.0 is the LOD adjust, followed by the scene link as an object index or kNone.
    b.F32(2.0f).U32(scene);
    // Only the old file layout carries this word; current records must not have it.
    if (spareWord) {
        b.U32(0xDEADBEEF);
    }
    // The screen-polygon links are a count followed by that many object indices; naming anything
    // else makes the load fail, as later tests use.
    b.U32(static_cast<std::uint32_t>(polygons.size()));
    for (std::uint32_t id : polygons) {
        b.U32(id);
    }
    return b;
}

// Every expected value mirrors a number written by WriteCameraRecord, so a change in one needs the
// same change in the other.
void ExpectFixtureCamera(const SgCamera& camera) {
    EXPECT_STREQ(camera.GetName(), "eye");
    EXPECT_EQ(camera.GetLocalTranslation(), SgVector3(0, 0, 5));
    const SgViewFrustum& f = camera.GetFrustum();
    EXPECT_EQ(f.left, -0.25f);
    EXPECT_EQ(f.right, 0.75f);
    EXPECT_EQ(f.top, 0.6f);
    EXPECT_EQ(f.bottom, -0.4f);
    EXPECT_EQ(f.nearDistance, 0.5f);
    EXPECT_EQ(f.farDistance, 100.0f);
    const SgViewPort& p = camera.GetViewPort();
    EXPECT_EQ(p.left, 0.0f);
    EXPECT_EQ(p.right, 0.5f);
    EXPECT_EQ(p.top, 1.0f);
    EXPECT_EQ(p.bottom, 0.5f);
    EXPECT_EQ(camera.GetLODAdjust(), 2.0f);
}

TEST_F(SgCameraTest, HandBuiltCameraRecordsLoadToTheirFieldValues) {
    SceneBytes current;
    current.Header(2);
    // Object 0 is the camera, whose scene link names object 1, the "world" node.
    WriteCameraRecord(current, AVRecord("eye").Translation(0, 0, 5).Flags(0x0004), 1);
    halvorn::test::WriteNodeRecord(current, AVRecord("world"), {});
    halvorn::test::WriteTopLevel(current, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(current.Span())) << stream.GetLastResult().detail;
    const auto* camera = SgDynamicCast<SgCamera>(stream.GetTopObject(0));
    ASSERT_NE(camera, nullptr);
    ExpectFixtureCamera(*camera);
    ASSERT_NE(camera->GetScene(), nullptr);
    EXPECT_STREQ(camera->GetScene()->GetName(), "world");
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    // Saving must reproduce the hand-built bytes exactly, so every field is written back in the
    // same order and format.
    EXPECT_EQ(saved, current.Bytes());

    // Files of version 3.3.0.7 carry one more word after the scene link; they have no object
    // count and no top-level list, and end with "End Of File".
    SceneBytes old;
    // The old layout starts with a text line and a version word in place of the header and object
    // count.
    old.Line("Scenegraph File Format, Version 4.0.0.2").U32(0x03030007);
    old.String("Top Level Object");
    // The old record carries the extra word and no scene, so the loader must skip the word and
    // leave the scene null.
    WriteCameraRecord(old, AVRecord("eye").Translation(0, 0, 5), kNone, true);
    old.String("End Of File");
    SgStream oldStream;
    ASSERT_TRUE(oldStream.LoadFromMemory(old.Span())) << oldStream.GetLastResult().detail;
    ASSERT_EQ(oldStream.GetTopObjectCount(), 1u);
    const auto* oldCamera = SgDynamicCast<SgCamera>(oldStream.GetTopObject(0));
    ASSERT_NE(oldCamera, nullptr);
    ExpectFixtureCamera(*oldCamera);
    EXPECT_EQ(oldCamera->GetScene(), nullptr);
}

TEST_F(SgCameraTest, ALoadedSceneThatHoldsItsCameraIsDropped) {
    // The camera is a child of its own scene.
    SceneBytes inside;
    inside.Header(2);
    // The node "world" holds object 1, the camera, and the camera names object 0 as its scene: a
    // loop.
    halvorn::test::WriteNodeRecord(inside, AVRecord("world"), {1});
    WriteCameraRecord(inside, AVRecord("eye"), 0);
    halvorn::test::WriteTopLevel(inside, {0});
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(inside.Span())) << stream.GetLastResult().detail;
    const auto* world = SgDynamicCast<SgNode>(stream.GetTopObject(0));
    ASSERT_NE(world, nullptr);
    const auto* camera = SgDynamicCast<SgCamera>(world->GetAt(0));
    ASSERT_NE(camera, nullptr);
    // The loop is broken by clearing the camera's scene link, while the camera stays a child of
    // the node.
    EXPECT_EQ(camera->GetScene(), nullptr);

    // Two cameras, each inside the other's scene; and a camera that is its own scene.
    SceneBytes crossed;
    crossed.Header(5);
    // First world holds first eye and second world holds second eye; first eye draws second world
    // and second eye draws first world, closing one loop through both cameras.
    halvorn::test::WriteNodeRecord(crossed, AVRecord("first world"), {2});
    halvorn::test::WriteNodeRecord(crossed, AVRecord("second world"), {3});
    WriteCameraRecord(crossed, AVRecord("first eye"), 1);
    WriteCameraRecord(crossed, AVRecord("second eye"), 0);
    // Object 4 names itself as its scene.
    WriteCameraRecord(crossed, AVRecord("narcissus"), 4);
    halvorn::test::WriteTopLevel(crossed, {0, 1, 4});
    ASSERT_TRUE(stream.LoadFromMemory(crossed.Span())) << stream.GetLastResult().detail;
    EXPECT_EQ(static_cast<const SgCamera*>(stream.GetTopObject(2))->GetScene(), nullptr);
    const auto* first = static_cast<const SgCamera*>(static_cast<const SgNode*>(stream.GetTopObject(0))->GetAt(0));
    const auto* second = static_cast<const SgCamera*>(static_cast<const SgNode*>(stream.GetTopObject(1))->GetAt(0));
    // The first camera to be checked finds the loop and lets go of its scene; that opens it.
    EXPECT_EQ(first->GetScene(), nullptr);
    // Once first eye's link is cleared, the path from second eye through first world ends at first
    // eye, so no loop is left.
    EXPECT_EQ(second->GetScene(), stream.GetTopObject(0));

    // A load that fails after the camera's scene link leaves neither alive (the fixture checks
    // the live count): here a screen-polygon link names a camera.
    SceneBytes failing;
    failing.Header(2);
    halvorn::test::WriteNodeRecord(failing, AVRecord("world"), {1});
    // The polygon link names object 1, a camera, so the load fails after the scene link is read.
    WriteCameraRecord(failing, AVRecord("eye"), 0, false, {1});
    halvorn::test::WriteTopLevel(failing, {0});
    // The node holds the camera and the camera links back to the node; the failed load must still
    // free both.
    EXPECT_FALSE(stream.LoadFromMemory(failing.Span()));

    // A scene that does not hold the camera stays.
    SceneBytes apart;
    apart.Header(3);
    // The root holds both the camera and world, but world does not hold the camera, so no loop is
    // formed.
    halvorn::test::WriteNodeRecord(apart, AVRecord("root"), {1, 2});
    WriteCameraRecord(apart, AVRecord("eye"), 2);
    halvorn::test::WriteNodeRecord(apart, AVRecord("world"), {});
    halvorn::test::WriteTopLevel(apart, {0});
    ASSERT_TRUE(stream.LoadFromMemory(apart.Span())) << stream.GetLastResult().detail;
    const auto* root = static_cast<const SgNode*>(stream.GetTopObject(0));
    EXPECT_EQ(static_cast<const SgCamera*>(root->GetAt(0))->GetScene(), root->GetAt(1));
}

TEST_F(SgCameraTest, ALoadedSceneChainDeeperThanATreeMayBeIsDropped) {
    // Cameras each drawing the next one: what the first keeps alive is one level per camera.
    const auto chain = [](std::uint32_t cameras) {
        SceneBytes b;
        b.Header(cameras);
        for (std::uint32_t i = 0; i < cameras; ++i) {
            // Camera i draws camera i + 1, and the last one has no scene, so the chain is exactly
            // `cameras` levels deep.
            WriteCameraRecord(b, AVRecord(), i + 1 < cameras ? i + 1 : kNone);
        }
        return halvorn::test::WriteTopLevel(b, {0});
    };
    SgStream stream;
    // kMaxLoadedLevels + 1 cameras is the deepest chain that keeps the first camera's scene.
    ASSERT_TRUE(stream.LoadFromMemory(chain(SgNode::kMaxLoadedLevels + 1).Span())) << stream.GetLastResult().detail;
    EXPECT_NE(static_cast<const SgCamera*>(stream.GetTopObject(0))->GetScene(), nullptr);
    // One more camera crosses the limit and the first camera's scene is dropped.
    ASSERT_TRUE(stream.LoadFromMemory(chain(SgNode::kMaxLoadedLevels + 2).Span())) << stream.GetLastResult().detail;
    EXPECT_EQ(static_cast<const SgCamera*>(stream.GetTopObject(0))->GetScene(), nullptr);
}

TEST_F(SgCameraTest, TheScenesOfOneLoadAreCheckedWithinOneBudget) {
    // Many cameras over one wide scene: each check visits every child, so the checks of the whole
    // load would grow with cameras times children. Once the load's steps are used up, the cameras
    // checked after that drop their scene; the first ones keep it.
    constexpr std::uint32_t kChildren = 4095;
    // Checking one camera visits at least the node's 4095 child slots and the 4095 children, plus
    // the node itself.
    const std::uint64_t stepsPerCamera = 2 * kChildren + 1;  // a lower bound: every slot, every child
    // With q = budget / stepsPerCamera rounded down, q + 2 cameras need at least (q + 2) ×
    // stepsPerCamera steps, which exceeds the budget plus one camera's share, so the last camera
    // cannot be checked in time.
    const auto cameras = static_cast<std::uint32_t>(SgCamera::kLoadedSceneCheckSteps / stepsPerCamera + 2);
    SceneBytes wide;
    // Index layout: world is 0, its children are 1..4095, and the cameras follow from 4096.
    wide.Header(1 + kChildren + cameras);
    std::vector<std::uint32_t> children;
    for (std::uint32_t i = 0; i < kChildren; ++i) {
        children.push_back(1 + i);
    }
    halvorn::test::WriteNodeRecord(wide, AVRecord("world"), children);
    for (std::uint32_t i = 0; i < kChildren; ++i) {
        halvorn::test::WriteNodeRecord(wide, AVRecord(), {});
    }
    std::vector<std::uint32_t> top{0};
    for (std::uint32_t i = 0; i < cameras; ++i) {
        // Every camera draws the world node, so each check walks all of its children.
        WriteCameraRecord(wide, AVRecord(), 0);
        top.push_back(1 + kChildren + i);
    }
    halvorn::test::WriteTopLevel(wide, top);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(wide.Span())) << stream.GetLastResult().detail;
    ASSERT_EQ(stream.GetTopObjectCount(), 1 + cameras);
    const auto sceneOf = [&stream](std::uint32_t camera) {
        return static_cast<const SgCamera*>(stream.GetTopObject(1 + camera))->GetScene();
    };
    // The first camera is checked while steps remain and keeps its scene.
    EXPECT_EQ(sceneOf(0), stream.GetTopObject(0));
    // The last camera comes after the budget is spent and loses its scene, though no loop exists.
    EXPECT_EQ(sceneOf(cameras - 1), nullptr);

    // The next load has a budget of its own, also after a load that failed before its cameras were
    // checked.
    SceneBytes failing;
    failing.Header(2);
    halvorn::test::WriteNodeRecord(failing, AVRecord("world"), {});
    // The polygon link names object 0, a node, so this load fails.
    WriteCameraRecord(failing, AVRecord("eye"), 0, false, {0});
    halvorn::test::WriteTopLevel(failing, {1});
    SgStream other;
    EXPECT_FALSE(other.LoadFromMemory(failing.Span()));
    SceneBytes small;
    small.Header(2);
    halvorn::test::WriteNodeRecord(small, AVRecord("world"), {});
    WriteCameraRecord(small, AVRecord("eye"), 0);
    halvorn::test::WriteTopLevel(small, {1});
    // A later load in the same stream gets a fresh budget, so the camera's scene survives the
    // earlier failure.
    ASSERT_TRUE(other.LoadFromMemory(small.Span())) << other.GetLastResult().detail;
    const auto* eye = static_cast<const SgCamera*>(other.GetTopObject(0));
    ASSERT_NE(eye->GetScene(), nullptr);
    EXPECT_STREQ(eye->GetScene()->GetName(), "world");
}

TEST_F(SgCameraTest, CloneCopiesTheViewButNotTheSceneOrRenderer) {
    SgPointer<SgCamera> camera = MakeCamera({0, 0, 5}, {0, 0, -1}, {0, 1, 0});
    SgViewFrustum frustum;
    frustum.farDistance = 50.0f;
    camera->SetFrustum(frustum);
    camera->SetLODAdjust(0.5f);
    camera->Update(0.0f, false);
    SgPointer<SgNode> scene = new SgNode;
    camera->SetScene(scene);
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);

    // Clone returns the base type, so the cast relies on the clone of a camera being a camera.
    SgPointer<SgCamera> copy = static_cast<SgCamera*>(camera->Clone());
    EXPECT_TRUE(copy->IsEqualTo(camera));
    // The clone shares neither the scene nor the renderer; both links start null.
    EXPECT_EQ(copy->GetScene(), nullptr);
    EXPECT_EQ(copy->GetRenderer(), nullptr);
    ExpectNear(copy->GetWorldDirection(), {0, 0, -1});
    EXPECT_EQ(copy->GetWorldLocation(), SgVector3(0, 0, 5));
    // World data and culling planes come across already computed, so the copy works without an
    // Update.
    EXPECT_EQ(copy->GetCullingPlane(SgCamera::FAR_PLANE), camera->GetCullingPlane(SgCamera::FAR_PLANE));
    float x = 0, y = 0;
    // The copy projects the same point to the right edge, as its source does in the transform
    // test.
    ASSERT_TRUE(copy->WorldToViewport({0.5f, 0, 4}, x, y));
    EXPECT_NEAR(x, 1.0f, 1e-6f);

    // IsEqualTo compares the LOD adjust, so changing it alone breaks equality.
    copy->SetLODAdjust(1.0f);
    EXPECT_FALSE(copy->IsEqualTo(camera));
}

}  // namespace

}  // namespace sg_camera_test
