/*
 * Implements the shape base: the world bound, holding the property and effect states handed down
 * by the scene-graph passes, and the common steps a concrete shape runs before its own draw.
 */
#include "engine/geometry/SgGeometry.h"

#include "engine/animation/SgTimeController.h"
#include "engine/core/SgCamera.h"
#include "engine/core/SgEffectState.h"
#include "engine/core/SgPropertyBundle.h"
#include "engine/core/SgRenderer.h"

SgGeometry::~SgGeometry() {
    // Drops the shape's references to both states.
    effectState_ = nullptr;
    propertyState_ = nullptr;
}

void SgGeometry::UpdateWorldBound() { WorldBound().SetTransformed(GetModelBound(), GetWorldTransform()); }

void SgGeometry::UpdatePropertiesDownward(SgPropertyBundle* state) { propertyState_ = PushLocalProperties(state, true); }

void SgGeometry::UpdateEffectsDownward(SgEffectState* state) {
    if (state == nullptr) {
        effectState_ = nullptr;
        return;
    }
    SgPointer<SgEffectState>& last = LastEffectState();
    // `last` is a reference to the remembered state, so the assignment below changes what the next
    // shape compares against.
    if (state->IsEqualTo(last)) {
        effectState_ = last;
    } else {
        effectState_ = state;
        last = state;
    }
}

SgPointer<SgPropertyBundle> SgGeometry::GetPropertyState() const { return propertyState_; }

SgPointer<SgEffectState> SgGeometry::GetEffectState() const { return effectState_; }

void SgGeometry::OnVisible(SgCamera& camera) { DrawShape(camera); }

SgRenderer* SgGeometry::PrepareDraw(SgCamera& camera) {
    SgRenderer* renderer = camera.GetRenderer();
    if (renderer == nullptr) {
        return nullptr;
    }
    if (propertyState_) {
        renderer->SetPropertyState(propertyState_);
    }
    renderer->SetEffectState(effectState_);
    // The states are already set on the renderer when the accumulator keeps the shape, and the
    // controllers' hooks are then not run here.
    if (renderer->DeferToAccumulator(this)) {
        return nullptr;
    }
    // Controllers form a chain through GetNext; each gets its hook once per draw that is not
    // deferred.
    for (SgTimeController* controller = GetControllers(); controller != nullptr; controller = controller->GetNext()) {
        controller->UpdateBeforeDraw();
    }
    return renderer;
}

void SgGeometry::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
