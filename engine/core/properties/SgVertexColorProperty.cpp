/*
 * Clones, streams, compares and lists a vertex-colour property made of two modes, a source mode
 * and a lighting mode, each stored as a 32-bit word after the SgProperty part of the record.
 */
#include "engine/core/properties/SgVertexColorProperty.h"

#include <iterator>

#include "engine/core/object/SgStream.h"

SgObject* SgVertexColorProperty::CreateClone() {
    auto* copy = new SgVertexColorProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgVertexColorProperty::CopyMembersTo(SgVertexColorProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->source_ = source_;
    copy->lighting_ = lighting_;
}

void SgVertexColorProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    std::uint32_t source = 0;
    std::uint32_t lighting = 0;
    // Each mode is read as a 32-bit word and cast to its enum, in the order SaveToStream writes
    // them.
    stream.ReadUInt32(source);
    stream.ReadUInt32(lighting);
    source_ = static_cast<SourceMode>(source);
    lighting_ = static_cast<LightingMode>(lighting);
}

void SgVertexColorProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    stream.WriteUInt32(source_);
    stream.WriteUInt32(lighting_);
}

bool SgVertexColorProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgVertexColorProperty*>(other);
    return source_ == o->source_ && lighting_ == o->lighting_;
}

void SgVertexColorProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    // The bounds come from std::size of each name table, so they follow the tables without a
    // separate count constant.
    lines.push_back(SgViewerStringEnum("m_eSource", source_, kSourceModeNames,
                                       static_cast<std::uint32_t>(std::size(kSourceModeNames))));
    lines.push_back(SgViewerStringEnum("m_eLighting", lighting_, kLightingModeNames,
                                       static_cast<std::uint32_t>(std::size(kLightingModeNames))));
}
