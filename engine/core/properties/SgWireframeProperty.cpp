/*
 * Clones, compares and describes the wireframe property; its only state is flag bit 0 of the
 * inherited flags, so the clone uses the inherited member copy.
 */
#include "engine/core/properties/SgWireframeProperty.h"

SgObject* SgWireframeProperty::CreateClone() {
    auto* copy = new SgWireframeProperty;
    CopyMembersTo(copy);
    return copy;
}

bool SgWireframeProperty::IsEqualTo(const SgObject* other) const {
    // The cast holds because the SgObjectNET comparison has already matched the class names.
    return SgObjectNET::IsEqualTo(other) &&
           GetWireframe() == static_cast<const SgWireframeProperty*>(other)->GetWireframe();
}

void SgWireframeProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bWireframe", GetWireframe()));
}
