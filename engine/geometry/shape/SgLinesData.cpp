/*
 * Adds one flag byte per vertex to the geometry data record. The flags are read after the base
 * record and written even when absent, as zeros. They are compared along with the base arrays.
 */
#include "engine/geometry/shape/SgLinesData.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgGeometryStream.h"

SgLinesData::SgLinesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                         TexCoords texCoords, std::unique_ptr<std::uint8_t[]> flags)
    : SgGeometryData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords)),
      flags_(std::move(flags)) {}

SgLinesData::~SgLinesData() = default;

void SgLinesData::LoadFromStream(SgStream& stream) {
    SgGeometryData::LoadFromStream(stream);
    // The flags follow the base record directly, so they are read only when that record loaded.
    // Their count is the vertex count.
    if (!stream.HasFailed()) {
        SgGeometryStream::ReadArray(stream, GetVertexCount(), flags_);
    }
}

void SgLinesData::SaveToStream(SgStream& stream) {
    SgGeometryData::SaveToStream(stream);
    // The record always holds the flag bytes; data made without flags writes zeros.
    for (std::uint32_t i = 0; i < GetVertexCount(); ++i) {
        stream.WriteUInt8(flags_ ? flags_[i] : 0);
    }
}

// ArraysEqual treats a null flag array and a present one as unequal. Two null arrays are equal.
bool SgLinesData::IsEqualTo(const SgObject* other) const {
    return SgGeometryData::IsEqualTo(other) &&
           SgGeometryStream::ArraysEqual(flags_.get(), static_cast<const SgLinesData*>(other)->flags_.get(),
                                         GetVertexCount());
}

void SgLinesData::AddViewerStrings(SgViewerStrings& lines) const {
    SgGeometryData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringPointer("m_pkFlags", flags_.get()));
}
