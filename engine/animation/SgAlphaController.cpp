/*
 * Sets a material property's alpha to the float value sampled at the given time and marks the
 * property changed; the other methods serve the class system's type check, cloning and viewer.
 */
#include "engine/animation/SgAlphaController.h"

#include "engine/core/properties/SgMaterialProperty.h"

void SgAlphaController::Update(float time) {
    float alpha = 0.0f;
    auto* material = SgDynamicCast<SgMaterialProperty>(GetTarget());
    // With no material target or no sample, the alpha and the changed flag stay as they were.
    if (material == nullptr || !Sample(time, alpha)) {
        return;
    }
    material->SetAlpha(alpha);
    material->SetChanged(true);
}

bool SgAlphaController::TargetIsRequiredType() const {
    return SgDynamicCast<SgMaterialProperty>(GetTarget()) != nullptr;
}

SgObject* SgAlphaController::CreateClone() {
    auto* copy = new SgAlphaController;
    CopyMembersTo(copy);
    return copy;
}

void SgAlphaController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
