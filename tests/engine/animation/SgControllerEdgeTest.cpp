// Controllers driven in code: the cases at the edges of their data (no keys, no frames, one-key
// and zero-length paths, looking straight up or down), the follow frame's options and the update
// gate, each with values worked out from the key formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/SgAlphaController.h"
#include "engine/animation/SgFlipController.h"
#include "engine/animation/SgLightColorController.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/animation/SgMaterialColorController.h"
#include "engine/animation/SgPathController.h"
#include "engine/animation/SgRollController.h"
#include "engine/animation/SgVisController.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "samples/ControllerScenes.h"
#include "tests/engine/core/math/MathTestSupport.h"
#include "tests/support/EngineTest.h"

namespace sg_controller_edge_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::MatrixNear;
using halvorn::test::VectorNear;

// Engine classes are registered once for the whole suite before any test runs; each test then
// builds its own targets and controllers.
class SgControllerEdgeTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Forwards (time, value) pairs to the sample helper; the tests hand the result straight to a
// controller as its key data.
SgFloatData* Floats(std::vector<std::pair<float, float>> keys) {
    return halvorn::samples::LinearFloats(std::move(keys));
}
SgPosData* Points(std::vector<std::pair<float, SgVector3>> keys) {
    return halvorn::samples::LinearPoints(std::move(keys));
}

// Checks all nine entries, so one NaN or infinity anywhere in the rotation fails the test.
bool Finite(const SgMatrix3x3& m) {
    for (const auto& row : m.m) {
        for (float v : row) {
            if (!std::isfinite(v)) {
                return false;
            }
        }
    }
    return true;
}

// Columns of unit length, at right angles.
bool Orthonormal(const SgMatrix3x3& m) {
    // Each column is compared with the next one in cyclic order (0 with 1, 1 with 2, 2 with 0),
    // which covers all three pairs. The 1e-5 tolerance allows for rounding from sines, cosines and
    // normalising.
    const SgVector3 c[3] = {m.GetColumn(0), m.GetColumn(1), m.GetColumn(2)};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(SgVec3::Length(c[i]) - 1.0f) > 1e-5f || std::fabs(SgVec3::Dot(c[i], c[(i + 1) % 3])) > 1e-5f) {
            return false;
        }
    }
    return true;
}

// Sets a key range and a target and returns the controller with its own type, so a test can keep
// configuring it. The default range of -100 to 100 contains every time these tests pass.
template <class C>
C* On(C* controller, SgObjectNET* target, float lo = -100.0f, float hi = 100.0f) {
    controller->SetKeyTimes(lo, hi);
    controller->SetTarget(target);
    return controller;
}

// Controllers with no data, and with data that holds no keys, share one target. After an update
// the material keeps alpha 0.5 and its default grey ambient, and its changed flag stays false. The
// light's revision does not move, and the node keeps the identity rotation and its culled flag.
TEST_F(SgControllerEdgeTest, FloatAndColourControllersWithoutKeysLeaveTheirTargetAlone) {
    SgPointer<SgMaterialProperty> material = new SgMaterialProperty;
    material->SetAlpha(0.5f);
    // Clears the flag that SetAlpha set, so the later check sees only changes made by the
    // controllers.
    material->SetChanged(false);
    On(new SgAlphaController, material.Get());
    auto* empty = new SgAlphaController;
    empty->SetFloatData(new SgFloatData);
    On(empty, material.Get());
    On(new SgMaterialColorController, material.Get());
    On(new SgMaterialColorController(new SgPosData), material.Get());
    material->UpdateControllers(1.0f);
    EXPECT_EQ(material->GetAlpha(), 0.5f);
    EXPECT_EQ(material->GetAmbientColor(), SgRGB(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(material->IsChanged());

    SgPointer<SgPointLight> light = new SgPointLight;
    On(new SgLightColorController, light.Get());
    // The revision is read before the update; an equal value afterwards shows that no colour was
    // written.
    const std::uint32_t revision = light->GetRevision();
    light->UpdateControllers(1.0f);
    EXPECT_EQ(light->GetRevision(), revision);
    EXPECT_EQ(light->GetDiffuseColor(), SgRGB(1, 1, 1));

    SgPointer<SgNode> node = new SgNode;
    On(new SgRollController, node.Get());
    On(new SgVisController(new SgVisData), node.Get());
    node->SetAppCulled(true);
    node->UpdateControllers(1.0f);
    EXPECT_EQ(node->GetLocalRotation(), SgMatrix3x3::IDENTITY);
    EXPECT_TRUE(node->GetAppCulled());
}

// The key value (1.5, -0.2, 0.5) is written as (1, 0, 0.5), so colours are clamped to 0..1. Fields
// 0 to 3 pick ambient, diffuse, specular and emittance. Fields 4 to 7 write no colour and leave
// the changed flag false.
TEST_F(SgControllerEdgeTest, MaterialColourSelectionPicksTheColourAndValuesBeyondEmissiveWriteNothing) {
    for (std::uint16_t field = 0; field < 8; ++field) {
        SCOPED_TRACE(field);
        SgPointer<SgMaterialProperty> material = new SgMaterialProperty;
        material->SetChanged(false);
        auto* controller = On(new SgMaterialColorController(Points({{0, {1.5f, -0.2f, 0.5f}}})), material.Get());
        controller->SetField(field);
        EXPECT_EQ(controller->GetField(), field);
        controller->Update(0.0f);
        const SgRGB written(1, 0, 0.5f);
        EXPECT_EQ(material->GetAmbientColor() == written, field == 0);
        EXPECT_EQ(material->GetDiffuseColor() == written, field == 1);
        EXPECT_EQ(material->GetSpecularColor() == written, field == 2);
        EXPECT_EQ(material->GetEmittance() == written, field == 3);
        EXPECT_EQ(material->IsChanged(), field < 4);
    }
}

// The key value 0.5 is added to the node's rotation each time an update runs. A second Update at
// the same time 1.0 is skipped. ForceUpdate lets that time through again, making 1.0 rad in total.
// After Stop, an update at a new time changes nothing. Column 0's y is the sine of the total
// angle.
TEST_F(SgControllerEdgeTest, UpdatesRunOncePerTimeUnlessForced) {
    SgPointer<SgNode> node = new SgNode;
    auto* roll = On(new SgRollController, node.Get());
    roll->SetFloatData(Floats({{0, 0.5f}}));
    roll->Update(1.0f);
    roll->Update(1.0f);
    EXPECT_NEAR(node->GetLocalRotation().GetColumn(0).y, std::sin(0.5f), 1e-6f) << "rolled once";
    roll->ForceUpdate();
    roll->Update(1.0f);
    EXPECT_NEAR(node->GetLocalRotation().GetColumn(0).y, std::sin(1.0f), 1e-6f) << "rolled twice";
    roll->Stop();
    roll->Update(2.0f);
    EXPECT_NEAR(node->GetLocalRotation().GetColumn(0).y, std::sin(1.0f), 1e-6f) << "stopped";
}

TEST_F(SgControllerEdgeTest, FlipPicksEquallySpacedFramesAndMakesTheMissingMap) {
    SgPointer<SgTexturingProperty> property = new SgTexturingProperty;
    auto* flip = new SgFlipController;
    std::vector<SgPointer<SgSourceTexture>> frames;
    for (std::uint32_t i = 0; i < 4; ++i) {
        frames.push_back(SgSourceTexture::CreateFromPixelData(SgPixelData::Create(1, 1, SgPixelLayout::RGB24).Get(),
                                                              SgTextureDefaultPrefs));
        flip->SetTexture(frames.back().Get(), i);
    }
    flip->SetSecondsPerFrame(0.25f);
    flip->SetStartTime(0.0f);
    EXPECT_EQ(flip->GetLoKeyTime(), 0.0f);
    // The end of the range is the start 0 plus four frames times 0.25.
    EXPECT_EQ(flip->GetHiKeyTime(), 1.0f);
    // Slot 4 lies past the four frames set, so nothing is stored there.
    EXPECT_EQ(flip->GetTexture(4), nullptr);
    flip->SetAffectedMap(SgTexturingProperty::BUMP_MAP);
    flip->SetTarget(property.Get());
    const std::pair<float, std::uint32_t> table[] = {{0.0f, 0}, {0.3f, 1}, {0.6f, 2}, {0.99f, 3}, {1.0f, 3}, {5.0f, 3}};
    for (const auto& [time, frame] : table) {
        SCOPED_TRACE(time);
        flip->Update(time);
        EXPECT_EQ(flip->GetCurrentIndex(), frame);
        // The property had no bump map before the first update. The controller creates one with
        // wrap clamping, bilinear filtering, luma scale 1 and a bump matrix diagonal of 0.5, and
        // these values are checked after every update.
        auto* bump = static_cast<SgTexturingProperty::BumpMap*>(property->GetMap(SgTexturingProperty::BUMP_MAP));
        ASSERT_NE(bump, nullptr);
        ASSERT_TRUE(bump->IsBumpMap());
        EXPECT_EQ(bump->GetTexture(), frames[frame].Get());
        EXPECT_EQ(bump->GetClampMode(), SgTexturingProperty::WRAP_S_WRAP_T);
        EXPECT_EQ(bump->GetFilterMode(), SgTexturingProperty::FILTER_BILERP);
        EXPECT_EQ(bump->GetLumaScale(), 1.0f);
        EXPECT_EQ(bump->GetBumpMat(0, 0), 0.5f);
        EXPECT_EQ(bump->GetBumpMat(1, 1), 0.5f);
    }
    // A clone starts at the same time and shows the same frames.
    SgPointer<SgObject> copy = property->Clone();
    // The cloned property carries its controller list; the first entry is the flip controller's
    // copy.
    auto* clone = static_cast<SgFlipController*>(static_cast<SgTexturingProperty*>(copy.Get())->GetControllers());
    EXPECT_TRUE(clone->IsEqualTo(flip));
    EXPECT_EQ(clone->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(clone->GetTexture(2), frames[2].Get());

    // A slot far beyond the property's gets no map made for it.
    flip->SetAffectedMap(1u << 30);
    flip->Update(0.5f);
    // The map count stays within the initial slots, so slot 2^30 did not make the map array grow
    // to reach it.
    EXPECT_LE(property->GetMapCount(), SgTexturingProperty::kInitialSlots);
}

// Two controllers that each write no base map: one has no frames, the other has one frame but zero
// seconds per frame.
TEST_F(SgControllerEdgeTest, FlipWithoutFramesOrTimeDoesNothing) {
    SgPointer<SgTexturingProperty> property = new SgTexturingProperty;
    auto* none = On(new SgFlipController, property.Get());
    none->SetStartTime(0.0f);
    none->Update(0.5f);
    EXPECT_EQ(property->GetBaseMap(), nullptr);

    auto* instant = On(new SgFlipController, property.Get());
    instant->SetTexture(SgSourceTexture::CreateFromPixelData(SgPixelData::Create(1, 1, SgPixelLayout::RGB24).Get(),
                                                             SgTextureDefaultPrefs)
                            .Get(),
                        0);
    instant->SetSecondsPerFrame(0.0f);
    instant->SetStartTime(0.0f);
    instant->Update(0.5f);
    EXPECT_EQ(property->GetBaseMap(), nullptr);
}

// Keys are true at 0, false at 1 and true at 2, forming a step function. A time takes the value of
// the last key at or before it; times before 0 take the first key and times after 2 the last. The
// backward sequence shows that earlier times are found again after later ones: 1.2 after 0.5 gives
// false.
TEST_F(SgControllerEdgeTest, VisibilityIsAStepFunctionInEitherDirection) {
    SgPointer<SgNode> node = new SgNode;
    auto* data = new SgVisData;
    data->ReplaceKeys({{0, true}, {1, false}, {2, true}});
    auto* vis = On(new SgVisController(data), node.Get());
    const std::pair<float, bool> forward[] = {{-1, true}, {0.5f, true}, {1, false}, {1.5f, false}, {3, true}};
    for (const auto& [time, visible] : forward) {
        vis->Update(time);
        EXPECT_EQ(node->GetAppCulled(), !visible) << time;
    }
    const std::pair<float, bool> backward[] = {{2.5f, true}, {1.5f, false}, {0.5f, true}, {1.2f, false}};
    for (const auto& [time, visible] : backward) {
        vis->Update(time);
        EXPECT_EQ(node->GetAppCulled(), !visible) << time;
    }
}

// A path along x: keys (0, 0, 0) at 0, (1, 0, 0) at 0.5 and (3, 0, 0) at 1.
SgPathController* StraightPath(SgNode* node, bool constantVelocity) {
    // The percent keys (0, 0) and (1, 1) map each time to the same fraction, and the key range
    // 0..1 clamps times outside it.
    auto* path =
        On(new SgPathController(Points({{0, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {1, {3, 0, 0}}}), Floats({{0, 0}, {1, 1}})),
           node, 0, 1);
    path->SetFlag(SgPathController::kConstantVelocityBit, constantVelocity);
    return path;
}

// Without constant velocity the fraction is read as a time on the path keys. So 0.25 lies half way
// between the keys at 0 and 0.5, giving x 0.5, and 0.75 lies half way from 1 to 3, giving 2. With
// constant velocity it is a share of the total length 3: 0.25 gives 0.75 and 0.5 gives 1.5. The
// times -1 and 2 clamp to the ends, 0 and 3.
TEST_F(SgControllerEdgeTest, PathFractionsByTimeAndByLength) {
    struct Case {
        bool constantVelocity;
        float percent;
        float x;
    };
    // By time, 0.25 is half way along the first segment; by length, 0.25 of 3 is 0.75 along x.
    const Case cases[] = {{false, 0, 0}, {false, 1, 3},        {false, 0.25f, 0.5f}, {false, 0.75f, 2}, {true, 0, 0},
                          {true, 1, 3},  {true, 0.25f, 0.75f}, {true, 0.5f, 1.5f},   {true, -1, 0},     {false, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.constantVelocity << " " << c.percent);
        SgPointer<SgNode> node = new SgNode;
        SgPathController* path = StraightPath(node.Get(), c.constantVelocity);
        std::uint32_t i0 = 0, i1 = 0;
        float u = 0;
        path->FindSegment(c.percent, i0, i1, u);
        // Whatever the fraction, clamped ones included, FindSegment reports two consecutive keys.
        EXPECT_EQ(i1, i0 + 1);
        // The percent keys map time t to fraction t; the key range clamps times to 0..1.
        path->Update(c.percent);
        EXPECT_TRUE(VectorNear(node->GetLocalTranslation(), {c.x, 0, 0}, 1e-5f));
    }
}

// With a single key the target sits on that key and keeps the identity rotation even with follow
// on. Three keys at one point give a total length of 0. Constant velocity, follow and smoothing
// must still yield that point and a finite rotation at every time.
TEST_F(SgControllerEdgeTest, PathsOfOneKeyOrNoLengthPlaceTheTargetWithoutNaN) {
    SgPointer<SgNode> node = new SgNode;
    auto* one = On(new SgPathController(Points({{0, {4, 5, 6}}}), Floats({{0, 0}, {1, 1}})), node.Get(), 0, 1);
    one->SetFlag(SgPathController::kFollowBit, true);
    one->Update(0.5f);
    EXPECT_EQ(node->GetLocalTranslation(), SgVector3(4, 5, 6));
    EXPECT_EQ(node->GetLocalRotation(), SgMatrix3x3::IDENTITY);

    for (const bool constantVelocity : {false, true}) {
        SgPointer<SgNode> still = new SgNode;
        auto* path =
            On(new SgPathController(Points({{0, {1, 1, 1}}, {0, {1, 1, 1}}, {0, {1, 1, 1}}}), Floats({{0, 0}, {1, 1}})),
               still.Get(), 0, 1);
        path->SetFlag(SgPathController::kConstantVelocityBit, constantVelocity);
        path->SetFlag(SgPathController::kFollowBit, true);
        path->SetFlag(SgPathController::kSmoothBit, true);
        path->SetSmoothing(0.5f);
        for (const float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
            path->Update(t);
            EXPECT_EQ(still->GetLocalTranslation(), SgVector3(1, 1, 1));
            EXPECT_TRUE(Finite(still->GetLocalRotation()));
        }
        EXPECT_EQ(path->GetTotalLength(), 0.0f);
    }
}

// The path runs along +x, so the chosen axis is turned onto +x. With axis y, column 1 becomes (1,
// 0, 0) and column 0 (0, -1, 0); with axis z, column 2 becomes (1, 0, 0). Flip reverses both the
// forward and the side column. A bank of 0.5 rad turns y and z about x.
TEST_F(SgControllerEdgeTest, FollowFrameAxesFlipAndBank) {
    struct Case {
        const char* what;
        std::uint16_t axis;
        bool flip;
        float bank;
        SgVector3 column0, column1, column2;
    };
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Along +x the frame is the identity: x forward, y to the left, z up.
    const Case cases[] = {
        {"x follows", 0, false, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y follows", 1, false, 0, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"z follows", 2, false, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"flipped", 0, true, 0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"banked about the direction", 0, false, 0.5f, {1, 0, 0}, {0, c, s}, {0, -s, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SgPointer<SgNode> node = new SgNode;
        SgPathController* path = StraightPath(node.Get(), false);
        path->SetFlag(SgPathController::kFollowBit, true);
        path->SetFlag(SgPathController::kFlipBit, k.flip);
        path->SetFollowAxis(k.axis);
        // Banking is switched on only where an angle is given, so the zero-bank cases also run
        // with the flag off.
        path->SetFlag(SgPathController::kBankBit, k.bank != 0);
        path->SetMaxBankAngle(k.bank);
        // Time 0.25 lies inside the first segment, whose direction is +x.
        path->Update(0.25f);
        const SgMatrix3x3& m = node->GetLocalRotation();
        EXPECT_TRUE(VectorNear(m.GetColumn(0), k.column0, 1e-6f));
        EXPECT_TRUE(Orthonormal(m));
        // Without bank all three columns are fixed exactly. With bank only the cosine and the size
        // of the sine are fixed, since the sense of the turn is not.
        if (k.bank == 0) {
            EXPECT_TRUE(VectorNear(m.GetColumn(1), k.column1, 1e-6f));
            EXPECT_TRUE(VectorNear(m.GetColumn(2), k.column2, 1e-6f));
        } else {
            // Turned by the bank angle about x, in whichever sense the rotation takes.
            EXPECT_NEAR(SgVec3::Dot(m.GetColumn(1), {0, 1, 0}), c, 1e-6f);
            EXPECT_NEAR(std::fabs(m.GetColumn(1).z), s, 1e-6f);
        }
    }
}

TEST_F(SgControllerEdgeTest, SmoothFrameBlendsTheNormalAcrossSegmentEnds) {
    // A square turn: along +x, then along +y. Near the corner the smoothed frame stays a rotation
    // and its tangent column is the segment's own.
    SgPointer<SgNode> node = new SgNode;
    auto* path =
        On(new SgPathController(Points({{0, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {1, {1, 1, 0}}}), Floats({{0, 0}, {1, 1}})),
           node.Get(), 0, 1);
    path->SetFlag(SgPathController::kFollowBit, true);
    path->SetFlag(SgPathController::kSmoothBit, true);
    path->SetSmoothing(0.25f);
    // The same corner is checked with the curve open and closed. Times below 0.5 are on the +x
    // segment; 0.5 and later count as the +y segment.
    for (const bool open : {true, false}) {
        path->SetFlag(SgPathController::kOpenCurveBit, open);
        for (const float t : {0.05f, 0.45f, 0.5f, 0.55f, 0.95f}) {
            SCOPED_TRACE(testing::Message() << open << " " << t);
            path->Update(t);
            const SgMatrix3x3& m = node->GetLocalRotation();
            EXPECT_TRUE(Finite(m));
            EXPECT_TRUE(VectorNear(m.GetColumn(0), t < 0.5f ? SgVector3(1, 0, 0) : SgVector3(0, 1, 0), 1e-6f));
        }
    }
}

// The clone points at the very same path and percent data objects as the original. It also carries
// the straight path's total length 3, the bank direction -1 and the smoothing 0.125.
TEST_F(SgControllerEdgeTest, PathClonesShareTheirDataAndCarryTheLengths) {
    SgPointer<SgNode> node = new SgNode;
    SgPathController* path = StraightPath(node.Get(), true);
    path->SetSmoothing(0.125f);
    path->SetBankDirection(-1);
    SgPointer<SgObject> copy = path->Clone();
    auto* clone = static_cast<SgPathController*>(copy.Get());
    EXPECT_EQ(clone->GetPathData(), path->GetPathData());
    EXPECT_EQ(clone->GetPercentData(), path->GetPercentData());
    EXPECT_EQ(clone->GetTotalLength(), 3.0f);
    EXPECT_EQ(clone->GetBankDirection(), -1);
    EXPECT_EQ(clone->GetSmoothing(), 0.125f);
}

// The target stays at the origin. With flip the chosen column points at the object; without flip
// it points away. The straight up and down cases give a direction parallel to z. In the
// almost-down case the normalised direction is about (0.001, 0, -1); pointed away, that gives
// about (-0.001, 0, 1), within the 1e-3 tolerance.
TEST_F(SgControllerEdgeTest, LookAtAimsTheChosenAxis) {
    struct Case {
        const char* what;
        SgVector3 lookAt;
        std::uint16_t axis;
        bool flip;
        SgVector3 aimed;  // the expected aimed column
    };
    const Case cases[] = {
        {"x toward", {10, 0, 0}, 0, true, {1, 0, 0}},
        {"x away", {10, 0, 0}, 0, false, {-1, 0, 0}},
        {"y toward", {0, 10, 0}, 1, true, {0, 1, 0}},
        {"z toward", {3, 4, 0}, 2, true, {0.6f, 0.8f, 0}},
        {"straight down", {0, 0, -10}, 0, true, {0, 0, -1}},
        {"straight up", {0, 0, 10}, 0, true, {0, 0, 1}},
        {"almost straight down", {0.01f, 0, -10}, 1, false, {-0.001f, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgPointer<SgNode> target = new SgNode;
        SgPointer<SgNode> beacon = new SgNode;
        beacon->SetLocalTranslation(c.lookAt);
        // The beacon's world transform is computed before the controller reads the beacon's
        // position.
        beacon->Update(0, false);
        auto* aim = On(new SgLookAtController(beacon.Get()), target.Get());
        aim->SetAxis(c.axis);
        aim->SetFlip(c.flip);
        aim->Update(1.0f);
        const SgMatrix3x3& m = target->GetLocalRotation();
        EXPECT_TRUE(VectorNear(m.GetColumn(c.axis), c.aimed, 1e-3f));
        EXPECT_TRUE(Finite(m));
        EXPECT_TRUE(Orthonormal(m));
    }
}

// The parent sits at (1, 0, 0), turned a quarter about z. The beacon at (1.02, 0.02, 0) is
// sqrt(0.02² + 0.02²) ≈ 0.028 from the target's world position; at that distance the controller
// replaces the quarter turn with the identity. After the beacon moves to (1, 5, 0), the direction
// (0, 5, 0) is aimed in world space, so the world x column is (0, 1, 0) despite the parent's turn.
TEST_F(SgControllerEdgeTest, LookAtNearbyObjectResetsTheRotationAndFollowsTheParent) {
    SgPointer<SgNode> parent = new SgNode;
    SgMatrix3x3 quarter;
    quarter.MakeZRotation(1.5707964f);
    parent->SetLocalRotation(quarter);
    parent->SetLocalTranslation({1, 0, 0});
    auto* target = new SgNode;
    parent->AttachChild(target);
    target->SetLocalRotation(quarter);
    SgPointer<SgNode> beacon = new SgNode;
    beacon->SetLocalTranslation({1.02f, 0.02f, 0});
    beacon->Update(0, false);
    auto* aim = On(new SgLookAtController(beacon.Get()), target);
    aim->SetFlip(true);
    // The controller runs through the parent's update of its child, not through a direct call.
    parent->Update(0, true);
    EXPECT_EQ(target->GetLocalRotation(), SgMatrix3x3::IDENTITY) << "0.028 away: not trusted";

    beacon->SetLocalTranslation({1, 5, 0});
    beacon->Update(0, false);
    parent->Update(1, true);
    EXPECT_TRUE(VectorNear(target->GetWorldRotation().GetColumn(0), {0, 1, 0}, 1e-6f));
}

// The beacon's reference is held by hand so that DecRefCount destroys it. Both the controller and
// its clone then report no look-at object, and an update leaves the target's rotation as it was.
TEST_F(SgControllerEdgeTest, LookAtForgetsAnObjectThatIsDestroyed) {
    SgPointer<SgNode> target = new SgNode;
    auto* beacon = new SgNode;
    beacon->IncRefCount();
    auto* aim = On(new SgLookAtController(beacon), target.Get());
    SgPointer<SgObject> copy = aim->Clone();
    beacon->DecRefCount();
    EXPECT_EQ(aim->GetLookAt(), nullptr);
    EXPECT_EQ(static_cast<SgLookAtController*>(copy.Get())->GetLookAt(), nullptr);
    aim->Update(1.0f);
    EXPECT_EQ(target->GetLocalRotation(), SgMatrix3x3::IDENTITY);
}

// Each node's controller points at the other node, so a comparison that follows the look-at link
// reaches each node again. The test finishes only if IsEqualTo does not follow that cycle without
// end.
TEST_F(SgControllerEdgeTest, ObjectsLookingAtEachOtherCompareWithoutEnd) {
    SgPointer<SgNode> a = new SgNode, b = new SgNode;
    On(new SgLookAtController(b.Get()), a.Get());
    On(new SgLookAtController(a.Get()), b.Get());
    EXPECT_TRUE(a->IsEqualTo(b.Get()));
}

}  // namespace

}  // namespace sg_controller_edge_test
