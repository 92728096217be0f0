/*
 * Clones, streams, compares and lists fog settings. The switch and the fog function live in the
 * SgProperty flag word, so they travel with the SgProperty part, and depth and colour follow it.
 */
#include "engine/core/properties/SgFogProperty.h"

#include <iterator>

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStringColor.h"

SgObject* SgFogProperty::CreateClone() {
    auto* copy = new SgFogProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgFogProperty::CopyMembersTo(SgFogProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->depth_ = depth_;
    copy->color_ = color_;
}

void SgFogProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    // Fields are read in the order SaveToStream writes them, depth before colour; changing one
    // order without the other shifts every later field.
    stream.ReadFloat(depth_);
    color_.LoadFromStream(stream);
}

void SgFogProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    stream.WriteFloat(depth_);
    color_.SaveToStream(stream);
}

bool SgFogProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgFogProperty*>(other);
    // Only flag bit 1 and bits 3-4 are compared here; other bits of the flag word do not affect
    // this part of the result.
    return GetFog() == o->GetFog() && depth_ == o->depth_ && GetFogFunction() == o->GetFogFunction() &&
           color_ == o->color_;
}

void SgFogProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bFog", GetFog()));
    lines.push_back(SgViewerStringFloat("m_fDepth", depth_));
    lines.push_back(SgViewerStringEnum("m_uiFunc", GetFogFunction(), kFogFunctionNames,
                                       static_cast<std::uint32_t>(std::size(kFogFunctionNames))));
    lines.push_back(SgViewerStringColor("m_color", color_));
}
