/*
 * Keeps the world direction in step with the world transform. Each update recomputes it, and
 * copies carry it over.
 */
#include "engine/core/properties/SgDirectionalLight.h"

void SgDirectionalLight::ComputeWorldTransform() {
    SgAVObject::ComputeWorldTransform();
    // The base update must run first, or the column would come from the rotation before this
    // update.
    worldDirection_ = GetWorldRotation().GetColumn(0);
    IncrementRevision();
}

SgObject* SgDirectionalLight::CreateClone() {
    auto* copy = new SgDirectionalLight;
    CopyMembersTo(copy);
    return copy;
}

void SgDirectionalLight::CopyMembersTo(SgDirectionalLight* copy) {
    SgLight::CopyMembersTo(copy);
    copy->worldDirection_ = worldDirection_;
}

void SgDirectionalLight::AddViewerStrings(SgViewerStrings& lines) const {
    SgLight::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
