/*
 * Adds no members: cloning copies the SgLight members, and the viewer appends only the class
 * header.
 */
#include "engine/core/properties/SgAmbientLight.h"

SgObject* SgAmbientLight::CreateClone() {
    auto* copy = new SgAmbientLight;
    CopyMembersTo(copy);
    return copy;
}

void SgAmbientLight::AddViewerStrings(SgViewerStrings& lines) const {
    SgLight::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
