/*
 * Alpha property whose blend and test settings live in the flag word. testRef_ is its one extra
 * member: it is copied, streamed as one byte after the SgProperty part, and compared.
 */
#include "engine/core/properties/SgAlphaProperty.h"

#include <iterator>

#include "engine/core/object/SgStream.h"

SgObject* SgAlphaProperty::CreateClone() {
    auto* copy = new SgAlphaProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgAlphaProperty::CopyMembersTo(SgAlphaProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->testRef_ = testRef_;
}

void SgAlphaProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    stream.ReadUInt8(testRef_);
}

void SgAlphaProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    stream.WriteUInt8(testRef_);
}

bool SgAlphaProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    // 0x1FFF keeps bits 0-12, so flag words 0xE0EC and 0x00EC compare equal.
    constexpr std::uint16_t kComparedBits = 0x1FFF;
    const auto* o = static_cast<const SgAlphaProperty*>(other);
    return (GetFlags() & kComparedBits) == (o->GetFlags() & kComparedBits) && testRef_ == o->testRef_;
}

void SgAlphaProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bAlpha", GetAlphaBlending()));
    // Only blending and the destination function are listed. The default flags 0x00EC print
    // ALPHA_INVSRCALPHA here, and values 11-15 print as UNKNOWN.
    lines.push_back(SgViewerStringEnum("m_destBlend", GetDestBlendMode(), kAlphaFunctionNames,
                                       static_cast<std::uint32_t>(std::size(kAlphaFunctionNames))));
}
