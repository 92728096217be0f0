/*
 * Clone, comparison and viewer lines of the renderer-data property. None of them reads data_, so a
 * clone starts without renderer data.
 */
#include "engine/core/properties/SgRendererSpecificProperty.h"

SgRendererSpecificProperty::~SgRendererSpecificProperty() = default;

SgObject* SgRendererSpecificProperty::CreateClone() {
    auto* copy = new SgRendererSpecificProperty;
    CopyMembersTo(copy);
    return copy;
}

bool SgRendererSpecificProperty::IsEqualTo(const SgObject* other) const { return SgObjectNET::IsEqualTo(other); }

void SgRendererSpecificProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
