/*
 * Streams, compares and lists the triangle count kept on top of the base geometry data, and checks
 * index arrays against the vertex count.
 */
#include "engine/geometry/shape/SgTriBasedGeomData.h"

#include "engine/core/object/SgStream.h"

void SgTriBasedGeomData::LoadFromStream(SgStream& stream) {
    SgGeometryData::LoadFromStream(stream);
    // The triangle count is read after the base record, in the same order SaveToStream writes it.
    stream.ReadUInt16(triangleCount_);
}

void SgTriBasedGeomData::SaveToStream(SgStream& stream) {
    SgGeometryData::SaveToStream(stream);
    stream.WriteUInt16(triangleCount_);
}

bool SgTriBasedGeomData::IsEqualTo(const SgObject* other) const {
    // The cast runs only after the base comparison has passed, because && short-circuits.
    return SgGeometryData::IsEqualTo(other) &&
           triangleCount_ == static_cast<const SgTriBasedGeomData*>(other)->triangleCount_;
}

void SgTriBasedGeomData::AddViewerStrings(SgViewerStrings& lines) const {
    SgGeometryData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU16("m_usTriangles", triangleCount_));
}

bool SgTriBasedGeomData::CheckIndices(SgStream& stream, const std::uint16_t* indices, std::uint64_t count) const {
    for (std::uint64_t i = 0; i < count; ++i) {
        // The loop stops at the first index at or past the vertex count and returns the stream's
        // failure result; an empty array passes.
        if (indices[i] >= GetVertexCount()) {
            return stream.Fail(std::string(GetClassInfo().GetName()) +
                               ": a vertex index is not below the vertex count");
        }
    }
    return true;
}
