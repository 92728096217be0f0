/*
 * Clone, comparison and viewer lines of the specular switch, kept in flag bit 0 of the base flags
 * word. A fresh instance starts with the bit off.
 */
#include "engine/core/properties/SgSpecularProperty.h"

SgObject* SgSpecularProperty::CreateClone() {
    auto* copy = new SgSpecularProperty;
    // The base copy step carries the whole flags word, bit 0 included.
    CopyMembersTo(copy);
    return copy;
}

bool SgSpecularProperty::IsEqualTo(const SgObject* other) const {
    return SgObjectNET::IsEqualTo(other) &&
           GetSpecular() == static_cast<const SgSpecularProperty*>(other)->GetSpecular();
}

void SgSpecularProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bSpec", GetSpecular()));
}
