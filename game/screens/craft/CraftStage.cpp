/*
 * Builds a small scene of its own to preview one model: a root carrying material and depth-test
 * properties, a turntable child placed in front of a camera, and two lights that affect only the
 * turntable. Step moves the angle forward and rotates the turntable about y, and SetModel swaps
 * what rides on the turntable. Render attaches the root to the camera only for the length of one
 * draw. The destructor undoes every link before the counted pointers let go.
 */
#include "game/screens/craft/CraftStage.h"

#include <cmath>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgRenderer.h"

namespace {

constexpr float kStagePi = 3.14159265358979f;
constexpr float kFullTurn = 2.0f * kStagePi;

// Near plane at distance 1, 0.5 wide and 0.375 high, a 4:3 view.
SgViewFrustum StageFrustum() {
    SgViewFrustum frustum;
    frustum.left = -0.25f;
    frustum.right = 0.25f;
    frustum.top = 0.1875f;
    frustum.bottom = -0.1875f;
    frustum.nearDistance = 1.0f;
    frustum.farDistance = 1000.0f;
    return frustum;
}

template <class Light>
void SetUpLight(Light& light, float dimmer, float ambient) {
    light.SetDimmer(dimmer);
    light.SetAmbientColor({ambient, ambient, ambient});
    light.SetDiffuseColor({1.0f, 1.0f, 1.0f});
    light.SetSpecularColor({1.0f, 1.0f, 1.0f});
}

}  // namespace

CraftStage::CraftStage()
    : camera_(new SgCamera),
      root_(new SgNode),
      turntable_(new SgNode),
      ambient_(new SgAmbientLight),
      directional_(new SgDirectionalLight) {
    // The frustum is set and the camera updated once here, so it is ready before any renderer is
    // given.
    camera_->SetFrustumWithNearClamp(StageFrustum());
    camera_->Update(0.0f, false);

    auto* material = new SgMaterialProperty;
    material->SetAmbientColor({1.0f, 1.0f, 1.0f});
    material->SetDiffuseColor({1.0f, 1.0f, 1.0f});
    material->SetEmittance({0.0f, 0.0f, 0.0f});
    root_->AttachProperty(material);
    auto* depth = new SgZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    depth->SetTestFunction(SgZBufferProperty::TEST_LESSEQUAL);
    root_->AttachProperty(depth);

    turntable_->SetLocalTranslation({kTurntableX, kTurntableY, kTurntableZ});
    root_->AttachChild(turntable_.Get());

    // Arguments are the dimmer first, then the grey level of the ambient colour.
    SetUpLight(*ambient_, 0.5f, 0.15f);
    SetUpLight(*directional_, 0.6f, 0.5f);
    SgMatrix3x3 turn;
    // The directional light is turned a quarter turn about z.
    turn.MakeRotationAboutAxis(kStagePi * 0.5f, 0.0f, 0.0f, 1.0f);
    directional_->SetLocalRotation(turn);
    directional_->Update(0.0f, false);
    ambient_->AttachAffectedNode(turntable_.Get());
    directional_->AttachAffectedNode(turntable_.Get());

    // Applies angle 0 and propagates properties and effects, so the stage can be drawn before the
    // first Step.
    ApplyTurn();
    root_->UpdateProperties();
    root_->UpdateEffects();
}

// Undoes the links in reverse order: the model leaves the turntable, the lights drop it, it leaves
// the root, and the camera lets go of its scene and renderer.
CraftStage::~CraftStage() {
    SetModel(nullptr);
    ambient_->DetachAllAffectedNodes();
    directional_->DetachAllAffectedNodes();
    root_->DetachChild(turntable_.Get());
    camera_->SetScene(nullptr);
    camera_->SetRenderer(nullptr);
}

void CraftStage::SetRenderer(SgRenderer* renderer) { camera_->SetRenderer(renderer); }

void CraftStage::SetModel(SgNode* model) {
    if (model_) {
        turntable_->DetachChild(model_.Get());
        model_ = nullptr;
    }
    if (model == nullptr) {
        // The tree is updated even when left empty, so the detached model is no longer counted in
        // it.
        root_->Update(0.0f, false);
        return;
    }
    model_ = model;
    turntable_->AttachChild(model);
    SgMatrix3x3 tilt;
    // The tilt replaces any local rotation the model had.
    tilt.MakeRotationAboutAxis(kTiltRadians, -1.0f, 0.0f, 0.0f);
    model->SetLocalRotation(tilt);
    // Properties and effects are passed down again so the new subtree gets the root's material and
    // depth settings and the turntable's lights.
    root_->UpdateProperties();
    root_->UpdateEffects();
    root_->Update(0.0f, false);
}

float CraftStage::AdvanceAngle(float angle, float seconds) {
    // Example: 0.1 s at 0.25 turns per second adds 0.025 turns, about 0.157 rad. Only one full
    // turn is taken off per call.
    angle += kFullTurn * seconds * kTurnsPerSecond;
    if (angle >= kFullTurn) {
        angle -= kFullTurn;
    }
    return angle;
}

void CraftStage::ApplyTurn() {
    SgMatrix3x3 turn;
    // The turntable rotates about y by the negated angle.
    turn.MakeRotationAboutAxis(-angle_, 0.0f, 1.0f, 0.0f);
    turntable_->SetLocalRotation(turn);
    root_->Update(0.0f, false);
}

void CraftStage::Step(float seconds) {
    angle_ = AdvanceAngle(angle_, seconds);
    ApplyTurn();
}

void CraftStage::Render() {
    // Without a renderer nothing is drawn and the camera's scene is left alone.
    if (camera_->GetRenderer() == nullptr) {
        return;
    }
    // The root is attached only during the draw and detached after it, so the camera holds no
    // scene between frames.
    camera_->SetScene(root_.Get());
    camera_->BeginFrame();
    // Only depth is cleared, so the stage draws over the colour already in the frame.
    camera_->ClearViewport(SgRenderer::kClearDepth);
    camera_->RenderFrame();
    camera_->SetScene(nullptr);
}
