/*
 * Dithering property whose only state of its own is flag bit 0. Cloning copies the SgProperty
 * members.
 */
#include "engine/core/properties/SgDitherProperty.h"

SgObject* SgDitherProperty::CreateClone() {
    auto* copy = new SgDitherProperty;
    CopyMembersTo(copy);
    return copy;
}

bool SgDitherProperty::IsEqualTo(const SgObject* other) const {
    // Other flag bits are ignored, so properties differing only there compare equal.
    return SgObjectNET::IsEqualTo(other) &&
           GetDithering() == static_cast<const SgDitherProperty*>(other)->GetDithering();
}

void SgDitherProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bDither", GetDithering()));
}
