/*
 * Clone, comparison and viewer lines of the shade property, whose only state is flag bit 0 of the
 * base flags word.
 */
#include "engine/core/properties/SgShadeProperty.h"

SgObject* SgShadeProperty::CreateClone() {
    auto* copy = new SgShadeProperty;
    // The base copy step carries the whole flags word, so the smooth bit reaches the copy.
    CopyMembersTo(copy);
    return copy;
}

bool SgShadeProperty::IsEqualTo(const SgObject* other) const {
    return SgObjectNET::IsEqualTo(other) && GetSmooth() == static_cast<const SgShadeProperty*>(other)->GetSmooth();
}

void SgShadeProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bSmooth", GetSmooth()));
}
