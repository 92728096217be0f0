// The controller scene of the samples: saved, loaded and saved again to the same bytes, cloned to
// an equal copy, and updated at a table of times with every animated value worked out by hand
// from the keys (linear keys, step keys, arc length of straight segments, the look-at frame).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/SgFlipController.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "samples/ControllerScenes.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_controller_scene_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::MatrixNear;
using halvorn::test::VectorNear;

class SgControllerSceneTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

std::vector<std::uint8_t> SavedScene() {
    SgStream stream;
    halvorn::samples::BuildControllerScene(stream);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveToMemory(bytes));
    return bytes;
}

// Rotation by `angle` about Z taking x toward y.
SgMatrix3x3 TurnZ(float angle) {
    return {std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1};
}

TEST_F(SgControllerSceneTest, SavesLoadsAndSavesToTheSameBytesAndClonesEqual) {
    const std::vector<std::uint8_t> bytes = SavedScene();
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes)) << stream.GetLastResult().detail;
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(stream.SaveToMemory(again));
    EXPECT_EQ(again, bytes);

    SgObject* stage = stream.GetTopObject(0);
    const std::uint32_t naming = SgObjectNET::GetCloneNaming();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    SgPointer<SgObject> copy = stage->Clone();
    SgObjectNET::SetCloneNaming(naming);
    EXPECT_TRUE(copy->IsEqualTo(stage));
    // The copy's look-at controller aims at the copy's beacon, not the original's.
    auto* copyRoot = static_cast<SgNode*>(copy.Get());
    auto* aim = static_cast<SgLookAtController*>(copyRoot->GetObjectByName("watcher")->GetControllers());
    EXPECT_EQ(aim->GetLookAt(), copyRoot->GetObjectByName("beacon"));
}

TEST_F(SgControllerSceneTest, UpdatesGiveTheKeyedValuesAtEachTime) {
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(SavedScene()));
    auto* stage = static_cast<SgNode*>(stream.GetTopObject(0));
    SgAVObject* panel = stage->GetObjectByName("panel");
    auto* paint = static_cast<SgMaterialProperty*>(*panel->GetProperties().begin());
    auto* lamp = static_cast<SgPointLight*>(stage->GetObjectByName("lamp"));
    SgAVObject* screen = stage->GetObjectByName("screen");
    auto* pictures = static_cast<SgTexturingProperty*>(*screen->GetProperties().begin());
    auto* flip = static_cast<SgFlipController*>(pictures->GetControllers());
    SgAVObject* blinker = stage->GetObjectByName("blinker");
    SgAVObject* wheel = stage->GetObjectByName("wheel");
    SgAVObject* mover = stage->GetObjectByName("mover");
    SgAVObject* watcher = stage->GetObjectByName("watcher");
    auto* sheet = static_cast<SgGeometry*>(stage->GetObjectByName("sheet"));
    auto* blob = static_cast<SgGeometry*>(stage->GetObjectByName("blob"));
    SgTimeController* morpher = blob->GetControllers();
    ASSERT_EQ(pictures->GetBaseMap(), nullptr) << "the first update makes the base map";

    struct Row {
        float time;
        float alpha;
        SgRGB diffuse;
        float lampLevel;
        std::uint32_t frame;
        bool culled;
        float rolled;  // the sum of the roll angles so far
        SgVector3 position;
        float heading;  // of the path frame, about Z
        float scroll;   // U offset of the sheet; its V tiling is 1 + 2 * scroll
        float weight;   // of the blob's offset target
    };
    const Row rows[] = {
        {0.0f, 1.0f, {1, 0, 0}, 0.0f, 0, false, 0.0f, {0, 0, 0}, 0.0f, 0.0f, 0.0f},
        {0.25f, 0.875f, {0.75f, 0.25f, 0}, 0.25f, 1, false, 0.125f, {1, 0, 0}, 0.0f, 0.125f, 0.25f},
        {0.5f, 0.75f, {0.5f, 0.5f, 0}, 0.5f, 2, false, 0.375f, {2, 0, 0}, -1.0f, 0.25f, 0.5f},
        {0.75f, 0.625f, {0.25f, 0.75f, 0}, 0.75f, 3, false, 0.75f, {2, 1, 0}, 1.5707964f, 0.375f, 0.75f},
        {1.0f, 0.5f, {0, 1, 0}, 1.0f, 3, true, 1.25f, {2, 2, 0}, 1.5707964f, 0.5f, 1.0f},
        {1.5f, 0.25f, {0.75f, 0.4f, 0.25f}, 1.0f, 3, true, 2.0f, {2, 2, 0}, 1.5707964f, 0.5f, 1.0f},
        {2.0f, 0.0f, {1, 0, 0.5f}, 1.0f, 3, false, 3.0f, {2, 2, 0}, 1.5707964f, 0.5f, 1.0f},
    };
    // Moving the light raises its revision too; the controller adds 3 to that.
    std::uint32_t revision = lamp->GetRevision();
    stage->Update(0.0f, false);
    const std::uint32_t moved = lamp->GetRevision() - revision;
    revision = lamp->GetRevision();
    std::uint32_t updates = 0;
    float lastWeight = 0.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        stage->Update(row.time, true);
        ++updates;
        EXPECT_FLOAT_EQ(paint->GetAlpha(), row.alpha);
        EXPECT_TRUE(paint->IsChanged());
        paint->CommitChange();
        EXPECT_NEAR(paint->GetDiffuseColor().r, row.diffuse.r, 1e-6f);
        EXPECT_NEAR(paint->GetDiffuseColor().g, row.diffuse.g, 1e-6f);
        EXPECT_NEAR(paint->GetDiffuseColor().b, row.diffuse.b, 1e-6f);
        EXPECT_EQ(lamp->GetAmbientColor(), SgRGB(0, 0, 0));
        EXPECT_EQ(lamp->GetDiffuseColor(), SgRGB(row.lampLevel, row.lampLevel, row.lampLevel));
        EXPECT_EQ(lamp->GetSpecularColor(), lamp->GetDiffuseColor());
        EXPECT_EQ(lamp->GetRevision(), revision + (3 + moved) * updates);
        EXPECT_EQ(flip->GetCurrentIndex(), row.frame);
        EXPECT_EQ(pictures->GetBaseMap()->GetTexture(), flip->GetTexture(row.frame));
        EXPECT_EQ(blinker->GetAppCulled(), row.culled);
        EXPECT_TRUE(MatrixNear(wheel->GetLocalRotation(), TurnZ(row.rolled), 1e-5f));
        EXPECT_TRUE(VectorNear(mover->GetLocalTranslation(), row.position, 1e-5f));
        // At the middle key the frame may belong to either segment; elsewhere it is known.
        if (row.heading >= 0.0f) {
            EXPECT_TRUE(MatrixNear(mover->GetLocalRotation(), TurnZ(row.heading), 1e-5f));
        }
        // The watcher's world X axis points at the beacon, Z stays up, whatever its parent's turn.
        const SgMatrix3x3 world = watcher->GetWorldRotation();
        EXPECT_TRUE(VectorNear(world.GetColumn(0), {1, 0, 0}, 1e-6f));
        EXPECT_TRUE(VectorNear(world.GetColumn(1), {0, 0, 1}, 1e-6f));
        EXPECT_TRUE(VectorNear(world.GetColumn(2), {0, -1, 0}, 1e-6f));
        EXPECT_TRUE(VectorNear(watcher->GetLocalRotation().GetColumn(0), {0, 1, 0}, 1e-6f))
            << "the parent is turned a quarter about Z, so the local X axis is turned back";

        // The sheet's corner (1, 1) moves down by the U offset; V scales about the centre.
        const SgTexCoord corner = sheet->GetModelData()->GetTextures()[2];
        EXPECT_FLOAT_EQ(corner.u, 1.0f - row.scroll);
        EXPECT_FLOAT_EQ(corner.v, (1.0f + 2.0f * row.scroll) * 0.5f + 0.5f);
        EXPECT_FLOAT_EQ(sheet->GetModelData()->GetTextures()[0].u, -row.scroll);

        // The blob blends only when drawn, and once per update.
        const SgVector3* blobVertices = blob->GetModelData()->GetVertices();
        EXPECT_EQ(blobVertices[0], SgVector3(0, 0, lastWeight));
        morpher->UpdateBeforeDraw();
        const std::uint16_t blended = blob->GetModelData()->GetRevision();
        morpher->UpdateBeforeDraw();
        EXPECT_EQ(blob->GetModelData()->GetRevision(), blended);
        EXPECT_TRUE(VectorNear(blobVertices[0], {0, 0, row.weight}, 1e-6f));
        EXPECT_TRUE(VectorNear(blobVertices[1], {1, 0, 0}, 1e-6f));
        EXPECT_TRUE(VectorNear(blobVertices[2], {0, 1, -row.weight}, 1e-6f));
        lastWeight = blobVertices[0].z;
    }
    const std::uint32_t created = pictures->GetMapCount();
    stage->Update(0.1f, true);
    EXPECT_EQ(pictures->GetMapCount(), created) << "later updates only swap the texture";
}

}  // namespace

}  // namespace sg_controller_scene_test
