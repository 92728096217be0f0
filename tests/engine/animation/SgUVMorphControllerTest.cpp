// The controllers that animate a shape's model data: texture coordinates scrolled and scaled
// about the texture centre, and morph targets blended once per draw.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/SgGeomMorpherController.h"
#include "engine/animation/SgUVController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "samples/ControllerScenes.h"
#include "tests/support/EngineTest.h"

namespace sg_uv_morph_controller_test {

namespace {

using halvorn::test::EngineTest;

class SgUVMorphControllerTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Copies the values into a new heap array of the same length, the form the SgTriShape constructor
// takes.
template <class T>
std::unique_ptr<T[]> Array(std::initializer_list<T> values) {
    auto array = std::make_unique<T[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array;
}

// Each pair is a key time and its value, turned into linear float keys.
SgKeyArray Keys(std::vector<std::pair<float, float>> keys) {
    return halvorn::samples::LinearFloatKeys(std::move(keys));
}

// One triangle with one texture set: (0.5, 0.5), (0.75, 0), (0, 1).
SgTriShape* Triangle() {
    return new SgTriShape(3, Array<SgVector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
                          Array<SgTexCoord>({{0.5f, 0.5f}, {0.75f, 0.0f}, {0.0f, 1.0f}}), 1,
                          Array<std::uint16_t>({0, 1, 2}));
}

// Builds an SgUVData with keys in just one group and targets the new controller at shape.
SgUVController* Scroller(SgTriShape* shape, SgUVData::Group group, std::vector<std::pair<float, float>> keys) {
    auto* data = new SgUVData;
    data->ReplaceKeys(group, Keys(std::move(keys)));
    auto* controller = new SgUVController(data);
    controller->SetTarget(shape);
    return controller;
}

TEST_F(SgUVMorphControllerTest, OffsetAndTilingMoveAndScaleAboutTheCentre) {
    SgPointer<SgTriShape> shape = Triangle();
    SgGeometryData* model = shape->GetModelData();
    SgUVController* scroll = Scroller(shape.Get(), SgUVData::U_OFFSET, {{0, 0.25f}});
    // A U offset of 0.25 takes u from 0.5 to 0.25, and v stays at 0.5.
    scroll->Update(1.0f);
    EXPECT_FLOAT_EQ(model->GetTextures()[0].u, 0.25f);
    EXPECT_FLOAT_EQ(model->GetTextures()[0].v, 0.5f);
    const std::uint16_t revision = model->GetRevision();
    scroll->Update(1.0f);
    EXPECT_EQ(model->GetRevision(), revision) << "the same time without a forced update changes nothing";
    // The forced update bumps the revision once but works from the loaded coordinates, so u stays
    // at 0.25 rather than going to 0.
    scroll->ForceUpdate();
    scroll->Update(1.0f);
    EXPECT_FLOAT_EQ(model->GetTextures()[0].u, 0.25f) << "evaluating the same time again moves nothing";
    EXPECT_EQ(model->GetRevision(), revision + 1);

    SgPointer<SgTriShape> tiled = Triangle();
    auto* data = new SgUVData;
    data->ReplaceKeys(SgUVData::U_TILING, Keys({{0, 2}, {1, 1}}));
    data->ReplaceKeys(SgUVData::V_OFFSET, Keys({{0, 0.1f}}));
    auto* tile = new SgUVController(data);
    // The key range spans the keys of all groups: 0 from both groups and 1 from the tiling keys.
    EXPECT_EQ(tile->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(tile->GetHiKeyTime(), 1.0f);
    tile->SetTarget(tiled.Get());
    tile->Update(0.0f);
    const SgTexCoord* uv = tiled->GetModelData()->GetTextures();
    // Tiling 2 about the centre 0.5: u = 0.5 + 2 × (0.75 − 0.5) = 1.
    EXPECT_FLOAT_EQ(uv[1].u, 1.0f);
    EXPECT_FLOAT_EQ(uv[1].v, 0.1f);  // V offset moves up
    EXPECT_FLOAT_EQ(tile->GetAppliedUTiling(), 2.0f);
    tile->Update(1.0f);
    // At time 1 the tiling is back to 1, and u returns to 0.75.
    EXPECT_FLOAT_EQ(uv[1].u, 0.75f);
}

TEST_F(SgUVMorphControllerTest, ZeroTilingAndMissingSetsLeaveNoNaN) {
    SgPointer<SgTriShape> shape = Triangle();
    SgUVController* squash = Scroller(shape.Get(), SgUVData::V_TILING, {{0, 0}, {1, 0}, {2, 1}});
    const SgTexCoord* uv = shape->GetModelData()->GetTextures();
    // Keys of 0 at times 0 and 1 give tiling 0 at time 0.5, which pulls every v onto the centre
    // 0.5.
    squash->Update(0.5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(uv[i].v, 0.5f);
    }
    squash->Update(2.0f);
    EXPECT_EQ(uv[2].v, 1.0f) << "tiling 1 gives back the coordinates as loaded";

    SgPointer<SgTriShape> other = Triangle();
    SgUVController* beyond = Scroller(other.Get(), SgUVData::U_OFFSET, {{0, 0.5f}});
    // Set 1 is beyond the triangle's only texture set, so nothing is written and the revision does
    // not change.
    beyond->SetTextureSet(1);
    const std::uint16_t revision = other->GetModelData()->GetRevision();
    beyond->Update(0.0f);
    EXPECT_EQ(other->GetModelData()->GetTextures()[0].u, 0.5f);
    EXPECT_EQ(other->GetModelData()->GetRevision(), revision);

    SgPointer<SgNode> node = new SgNode;
    SgUVController* misplaced = Scroller(nullptr, SgUVData::U_OFFSET, {{0, 0.5f}});
    // held keeps the controller alive, since it starts with no target whose chain could hold it,
    // while it is pointed at a plain node.
    SgPointer<SgUVController> held = misplaced;
    misplaced->SetTarget(node.Get());
    misplaced->Update(0.0f);  // not a shape: nothing to animate
}

TEST_F(SgUVMorphControllerTest, ControllersOnClonesSharingDataDoNotCompound) {
    SgPointer<SgTriShape> shape = Triangle();
    Scroller(shape.Get(), SgUVData::U_OFFSET, {{0, 0.25f}});
    SgPointer<SgObject> copy = shape->Clone();
    auto* twin = static_cast<SgTriShape*>(copy.Get());
    ASSERT_EQ(twin->GetModelData(), shape->GetModelData());
    // Both controllers write the shared model data at time 0. u ends at 0.5 − 0.25 = 0.25, not 0,
    // because each works from the loaded coordinates.
    shape->GetControllers()->Update(0.0f);
    twin->GetControllers()->Update(0.0f);
    EXPECT_FLOAT_EQ(shape->GetModelData()->GetTextures()[0].u, 0.25f);
}

// Two relative targets. The base is zero except vertex 1 at (4,0,0). The second adds (0,0,1) to
// every vertex, with a weight rising from 0 at time 0 to 1 at time 1.
SgMorphData* RisingOffset(std::uint32_t perTarget) {
    auto* data = new SgMorphData;
    data->SetNumTargets(2);
    data->SetNumVertsPerTarget(perTarget);
    data->SetRelativeTargets(true);
    std::vector<SgVector3> base(perTarget, SgVector3(0, 0, 0)), offset(perTarget, SgVector3(0, 0, 1));
    if (perTarget > 1) {
        base[1] = {4, 0, 0};
    }
    data->ReplaceTargetVertices(0, base);
    data->ReplaceTargetVertices(1, offset);
    data->ReplaceTargetKeys(1, Keys({{0, 0}, {1, 1}}));
    return data;
}

TEST_F(SgUVMorphControllerTest, MorphBlendsOncePerDrawIntoTheShape) {
    SgPointer<SgTriShape> shape = Triangle();
    auto* morph = new SgGeomMorpherController(RisingOffset(3));
    morph->SetTarget(shape.Get());
    SgGeometryData* model = shape->GetModelData();
    // The base vertex at x = 4 and the origin span 4 units, so the bound's radius is at least 2.
    EXPECT_GE(model->GetBound().radius, 2.0f) << "the bound covers every target";
    morph->Update(0.5f);
    EXPECT_EQ(model->GetVertices()[0], SgVector3(0, 0, 0)) << "the blend waits for the draw";
    const std::uint16_t revision = model->GetRevision();
    morph->UpdateBeforeDraw();
    // At time 0.5 the weight is 0.5: the base plus half of (0,0,1).
    EXPECT_EQ(model->GetVertices()[0], SgVector3(0, 0, 0.5f));
    EXPECT_EQ(model->GetVertices()[1], SgVector3(4, 0, 0.5f));
    EXPECT_EQ(model->GetRevision(), revision + 1);
    morph->UpdateBeforeDraw();
    EXPECT_EQ(model->GetRevision(), revision + 1) << "a second draw without an update blends nothing";
}

TEST_F(SgUVMorphControllerTest, MorphTargetsOfAnotherSizeStayInsideTheShape) {
    for (const std::uint32_t perTarget : {1u, 3u, 7u}) {
        SCOPED_TRACE(perTarget);
        SgPointer<SgTriShape> shape = Triangle();
        auto* morph = new SgGeomMorpherController(RisingOffset(perTarget));
        morph->SetTarget(shape.Get());
        morph->Update(1.0f);
        morph->UpdateBeforeDraw();
        // Vertex 0 is the base (0,0,0) plus the full offset at time 1. With 3 or 7 vertices per
        // target, vertex 2 gets the same value, and target vertices past the triangle's three are
        // not used.
        EXPECT_EQ(shape->GetModelData()->GetVertices()[0], SgVector3(0, 0, 1));
        EXPECT_EQ(shape->GetModelData()->GetVertices()[2], perTarget >= 3 ? SgVector3(0, 0, 1) : SgVector3(0, 0, 0));
    }
}

TEST_F(SgUVMorphControllerTest, MorpherTakesOnlyShapesAsTargets) {
    SgPointer<SgGeomMorpherController> morph = new SgGeomMorpherController(RisingOffset(3));
    SgPointer<SgPointLight> light = new SgPointLight;
    SgPointer<SgNode> node = new SgNode;
    // A light and a plain node are both refused, which leaves the morpher with no target.
    morph->SetTarget(light.Get());
    EXPECT_EQ(morph->GetTarget(), nullptr);
    morph->SetTarget(node.Get());
    EXPECT_EQ(morph->GetTarget(), nullptr);
    EXPECT_FALSE(morph->TargetIsRequiredType());
    morph->Update(1.0f);
    morph->UpdateBeforeDraw();  // nothing to blend into
}

}  // namespace

}  // namespace sg_uv_morph_controller_test
