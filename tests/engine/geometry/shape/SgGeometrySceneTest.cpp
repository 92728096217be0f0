// A generated scene of every geometry kind: saved, loaded, saved again to the same bytes, cloned
// with its skin bound to the cloned bones, and drawn through the recording renderer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/SgMath.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "samples/GeometryScenes.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"

namespace sg_geometry_scene_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;

class SgGeometrySceneTest : public EngineTest {
protected:
    // Classes are registered once for the suite before any generated scene is saved or loaded.
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    // The generated file and a stream that loaded it.
    void LoadGenerated(SgStream& loaded) {
        SgStream written;
        halvorn::samples::BuildGeometryScene(written);
        ASSERT_TRUE(written.SaveToMemory(file_));
        ASSERT_TRUE(loaded.LoadFromMemory(file_)) << loaded.GetLastResult().detail;
        // The root node is top-level object 0 and the camera object 1.
        ASSERT_EQ(loaded.GetTopObjectCount(), 2u);
    }

    std::vector<std::uint8_t> file_;
};

// Null when no object has that name or it is not a tri shape.
SgTriShape* SkinnedShape(SgNode* root) { return SgDynamicCast<SgTriShape>(root->GetObjectByName("skinned")); }

TEST_F(SgGeometrySceneTest, GeneratedSceneLoadsAndSavesBackToTheSameBytes) {
    SgStream loaded;
    LoadGenerated(loaded);
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(loaded.SaveToMemory(again));
    // Loading then saving must reproduce the generated bytes exactly.
    EXPECT_EQ(again, file_);

    auto* camera = SgDynamicCast<SgCamera>(loaded.GetTopObject(1));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetScene(), loaded.GetTopObject(0));
    ASSERT_EQ(camera->GetScreenPolygonCount(), 1u);
    EXPECT_EQ(camera->GetScreenPolygon(0)->GetVertexCount(), 4u);
}

TEST_F(SgGeometrySceneTest, CloneComparesEqualAndBindsItsSkinToTheClonedBones) {
    SgStream loaded;
    LoadGenerated(loaded);
    auto* root = SgDynamicCast<SgNode>(loaded.GetTopObject(0));
    ASSERT_NE(root, nullptr);
    // Copies keep their names, so that the copy compares equal.
    const std::uint32_t naming = SgObjectNET::GetCloneNaming();
    // Same-name cloning is set only around Clone and the previous mode restored, so other tests
    // see the prior naming.
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    SgPointer<SgObject> copy = root->Clone();
    SgObjectNET::SetCloneNaming(naming);
    ASSERT_TRUE(root->IsEqualTo(copy.Get()));

    SgTriShape* original = SkinnedShape(root);
    SgTriShape* cloned = SkinnedShape(static_cast<SgNode*>(copy.Get()));
    ASSERT_NE(original, nullptr);
    ASSERT_NE(cloned, nullptr);
    // Cloning copies the shape but shares its model data.
    EXPECT_EQ(cloned->GetModelData(), original->GetModelData());  // data is shared
    SgSkinInstance* skin = original->GetSkinInstance();
    SgSkinInstance* clonedSkin = cloned->GetSkinInstance();
    ASSERT_NE(clonedSkin, nullptr);
    ASSERT_NE(clonedSkin, skin);
    EXPECT_EQ(clonedSkin->GetSkinData(), skin->GetSkinData());
    // The cloned skin is rebound to the cloned parent rather than the original root.
    EXPECT_EQ(clonedSkin->GetRootParent(), cloned->GetParent());
    ASSERT_EQ(clonedSkin->GetBones().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Each cloned bone is the cloned parent's child at the same index, and none is the
        // original bone.
        EXPECT_EQ(clonedSkin->GetBones()[i], static_cast<SgNode*>(cloned->GetParent())->GetAt(i)) << i;
        EXPECT_NE(clonedSkin->GetBones()[i], skin->GetBones()[i]) << i;
    }

    // Cloned alone, the shape's skin stays bound to the nodes outside what was cloned.
    SgPointer<SgObject> alone = original->Clone();
    SgSkinInstance* aloneSkin = static_cast<SgTriShape*>(alone.Get())->GetSkinInstance();
    // Bones outside the cloned subtree are kept as they were.
    EXPECT_EQ(aloneSkin->GetBones(), skin->GetBones());
    EXPECT_EQ(aloneSkin->GetRootParent(), skin->GetRootParent());
}

TEST_F(SgGeometrySceneTest, SkinForgetsANodeThatGoesAway) {
    SgPointer<SgNode> bone = new SgNode;
    SgTriShape* shape = nullptr;
    SgPointer<SgNode> root = halvorn::samples::BuildSkinnedStrip(1, 1, shape);
    // An SgPointer keeps the skin alive after the root, which owns the shape, is released.
    SgPointer<SgSkinInstance> skin = shape->GetSkinInstance();
    skin->SetBone(0, bone);
    // Dropping the last reference to the bone must clear the skin's entry rather than leave it
    // dangling.
    bone = nullptr;
    EXPECT_EQ(skin->GetBones()[0], nullptr);
    // The same holds for the root parent.
    root = nullptr;
    EXPECT_EQ(skin->GetRootParent(), nullptr);
}

TEST_F(SgGeometrySceneTest, SceneDrawsEveryShapeThenTheScreenPolygon) {
    SgStream loaded;
    LoadGenerated(loaded);
    auto* root = SgDynamicCast<SgNode>(loaded.GetTopObject(0));
    auto* camera = SgDynamicCast<SgCamera>(loaded.GetTopObject(1));
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);
    // World transforms, property states and effects are updated, then the camera, before the frame
    // is drawn.
    root->Update(0.0f, false);
    root->UpdateProperties();
    root->UpdateEffects();
    camera->Update(0.0f, false);
    // Statistics are reset so the counts below cover only this frame.
    SgDrawStatistics::Get().Reset();

    camera->RenderFrame();

    // Index 2 is the first tri shape, the quad; index 8 the skinned one; index 9 the screen
    // polygon, drawn after every shape.
    const std::vector<std::string> expected = {
        "camera",       "begin",         "DrawTriShape", "DrawTriShape", "DrawTriangles",
        "DrawTriStrip", "DrawTriStrips", "DrawLines",    "DrawTriShape", "DrawScreenPolygon",
        "end"};
    EXPECT_EQ(renderer->GetFrameOperations(), expected);
    const auto& calls = renderer->GetFrameCalls();
    ASSERT_EQ(calls.size(), expected.size());
    // The skinned mesh hands over its skin instance; the others none.
    SgTriShape* skinned = SkinnedShape(root);
    EXPECT_EQ(calls[8].skin, skinned->GetSkinInstance());
    EXPECT_EQ(calls[8].data, skinned->GetModelData());
    EXPECT_EQ(calls[8].world, skinned->GetWorldTransform());
    EXPECT_EQ(calls[8].bound, skinned->GetWorldBound());
    EXPECT_EQ(calls[2].skin, nullptr);
    // Shapes draw under their property state (the root's material); the polygon under its own
    // bundle and no effects.
    EXPECT_EQ(calls[2].properties.Get(),
              SgDynamicCast<SgTriShape>(root->GetObjectByName("quad"))->GetPropertyState().Get());
    const SgScreenPolygon* polygon = camera->GetScreenPolygon(0);
    EXPECT_EQ(calls[9].properties.Get(), polygon->GetPropertyBundle());
    EXPECT_EQ(calls[9].effects.Get(), nullptr);
    EXPECT_EQ(calls[9].vertexCount, 4u);
    EXPECT_EQ(calls[9].positions, polygon->GetVertices());
    EXPECT_EQ(calls[9].colors, polygon->GetColors());

    // Lines add nothing; the others add their (active) triangles and vertices: quad 2/4, dynamic
    // 1/3, triangles 2/6, strip 3/5, strips 3/6 (all), skinned strip 6/8.
    const SgDrawStatistics& statistics = SgDrawStatistics::Get();
    // Six draws are the seven shape calls less the lines: 2+1+2+3+3+6 = 17 triangles and
    // 4+3+6+5+6+8 = 32 vertices.
    EXPECT_EQ(statistics.draws, 6u);
    EXPECT_EQ(statistics.triangles, 17u);
    EXPECT_EQ(statistics.vertices, 32u);
}

TEST_F(SgGeometrySceneTest, CameraWithoutSceneBoundDrawsOnlyItsPolygons) {
    SgPointer<SgCamera> camera = new SgCamera;
    SgPointer<RecordingRenderer> renderer = new RecordingRenderer;
    camera->SetRenderer(renderer);
    const SgVector3 positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // Three positions with no colours or texture coordinates.
    SgPointer<SgScreenPolygon> polygon = new SgScreenPolygon(3, positions, nullptr, nullptr);
    camera->AddScreenPolygon(polygon);
    camera->AddScreenPolygon(polygon);
    // One removal after adding the same polygon twice empties one slot; the other still draws
    // once.
    camera->RemoveScreenPolygon(polygon);
    camera->RenderFrame();
    EXPECT_EQ(renderer->GetFrameOperations(),
              (std::vector<std::string>{"camera", "begin", "DrawScreenPolygon", "end"}));
    EXPECT_EQ(renderer->GetFrameCalls()[2].texCoords, nullptr);
    EXPECT_EQ(camera->GetScreenPolygonCount(), 2u);  // the emptied slot stays
}

TEST_F(SgGeometrySceneTest, ApplyTransformMovesVerticesAndLeavesNormalsUnderASingularRotation) {
    // Each call builds a fresh scene; the SgPointer taken from it keeps the quad alive after the
    // stream goes.
    const auto quad = [] {
        SgStream stream;
        halvorn::samples::BuildTriShapeScene(stream);
        return SgPointer<SgTriShape>(
            SgDynamicCast<SgTriShape>(static_cast<SgNode*>(stream.GetTopObject(0))->GetObjectByName("quad")));
    };
    SgPointer<SgTriShape> shape = quad();
    SgMatrix3x3 turn;
    // A quarter turn about z: vertex 1 at (1, 0, 0) goes to (0, ±1, 0), then up 5 to z = 5.
    turn.MakeZRotation(SgMath::HALF_PI);
    shape->ApplyTransform(turn, {0.0f, 0.0f, 5.0f}, false);
    const SgVector3 moved = shape->GetVertices()[1];  // (1, 0, 0) turned a quarter about z, then up 5
    const SgVector3 expected = turn * SgVector3(1, 0, 0) + SgVector3(0, 0, 5);
    EXPECT_NEAR(moved.x, expected.x, 1e-6f);
    EXPECT_NEAR(moved.y, expected.y, 1e-6f);
    EXPECT_NEAR(moved.z, 5.0f, 1e-6f);
    EXPECT_NEAR(std::abs(moved.y), 1.0f, 1e-6f);
    // A rotation about z leaves the +z normals pointing up.
    EXPECT_NEAR(shape->GetNormals()[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(shape->GetModelBound().center.z, 5.0f, 1e-6f);
    // Applying a transform bumps the data's revision.
    EXPECT_NE(shape->GetModelData()->GetRevision(), 0u);

    SgPointer<SgTriShape> flat = quad();
    // Only entry (0, 0) is 1, so y and z are zeroed and the matrix has no inverse.
    SgMatrix3x3 singular = SgMatrix3x3::ZERO;
    singular.SetEntry(0, 0, 1.0f);
    flat->ApplyTransform(singular, {}, false);
    // With y and z zeroed, the vertex lies on the x axis.
    EXPECT_EQ(flat->GetVertices()[2], SgVector3(1, 0, 0));
    EXPECT_EQ(flat->GetNormals()[0], SgVector3(0, 0, 1));  // no inverse: left as they were
}

TEST_F(SgGeometrySceneTest, WorldCachesFollowTheTransformAndTheDataSize) {
    SgTriShape* shape = nullptr;
    // A strip of 6 vertices whose shape is returned through shape.
    SgPointer<SgNode> root = halvorn::samples::BuildSkinnedStrip(2, 1, shape);
    root->SetLocalTranslation({0.0f, 0.0f, 10.0f});
    root->Update(0.0f, false);
    // The cache pointer is taken before the refresh, so the check below shows the refresh fills
    // the same storage when the size is unchanged.
    SgVector3* cache = shape->GetWorldVertices();
    shape->RefreshWorldVertices();
    // Vertex 1 at (0, 1, 0) moved up 10 by the root's translation.
    EXPECT_EQ(cache[1], SgVector3(0, 1, 10));
    SgTriShape* first = shape;
    // shape now points at the second, 10-vertex strip's shape.
    SgPointer<SgNode> otherRoot = halvorn::samples::BuildSkinnedStrip(4, 1, shape);
    first->ReplaceData(shape->GetModelData());  // 10 vertices instead of 6: the cache is made again
    ASSERT_NE(first->WorldVertexCache(), nullptr);
    // Index 9 exists only because the cache was made again at 10 entries; (4, 1, 0) plus 10 in z.
    EXPECT_EQ(first->WorldVertexCache()[9], SgVector3(4, 1, 10));
}

}  // namespace

}  // namespace sg_geometry_scene_test
