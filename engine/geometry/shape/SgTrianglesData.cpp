/*
 * Holds a non-indexed triangle list whose drawn part is its first activeTriangles_ triangles.
 * Every setter and the loader keep that count at or below the triangle count. Active vertex counts
 * convert by a factor of three, and triangle indices follow from a triangle's position alone. Flat
 * normals are rebuilt from consecutive vertex triples. Loading reads the base record, then the
 * active count, then checks that the vertices cover every triangle.
 */
#include "engine/geometry/shape/SgTrianglesData.h"

#include <algorithm>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"

SgTrianglesData::SgTrianglesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                                 TexCoords texCoords, std::uint16_t triangleCount)
    : SgTriBasedGeomData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords),
                         triangleCount),
      activeTriangles_(triangleCount) {}

void SgTrianglesData::SetActiveTriangleCount(std::uint16_t count) {
    // Example: with 8 triangles, a request for 20 leaves 8 active, and a request for 5 leaves 5.
    activeTriangles_ = std::min(count, GetTriangleCount());
}

void SgTrianglesData::GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                         std::uint16_t& i2) const {
    i0 = static_cast<std::uint16_t>(3 * index);
    i1 = static_cast<std::uint16_t>(3 * index + 1);
    i2 = static_cast<std::uint16_t>(3 * index + 2);
}

void SgTrianglesData::BuildVertexNormals() {
    AllocateNormals(true);
    SgVector3* v = GetVertices();
    SgVector3* n = GetNormals();
    // Only complete vertex triples are used: 4 triangles over 10 vertices get normals for 10 / 3 =
    // 3 triangles.
    const std::uint32_t triangles = std::min<std::uint32_t>(GetTriangleCount(), GetVertexCount() / 3u);
    for (std::uint32_t t = 0; v != nullptr && t < triangles; ++t) {
        SgVector3 face = SgVec3::Cross(v[3 * t + 1] - v[3 * t], v[3 * t + 2] - v[3 * t + 1]);
        SgVec3::FastNormalize(face);
        n[3 * t] = n[3 * t + 1] = n[3 * t + 2] = face;
    }
    IncrementRevision();
}

void SgTrianglesData::LoadFromStream(SgStream& stream) {
    SgTriBasedGeomData::LoadFromStream(stream);
    if (!stream.ReadUInt16(activeTriangles_)) {
        return;
    }
    // An active count beyond the triangles would have drawing read past the vertices.
    activeTriangles_ = std::min(activeTriangles_, GetTriangleCount());
    // Each triangle needs three vertices of its own, so 4 triangles with 10 vertices fail because
    // 12 > 10.
    if (3u * GetTriangleCount() > GetVertexCount()) {
        stream.Fail("SgTrianglesData: more triangles than the vertices hold");
    }
}

void SgTrianglesData::SaveToStream(SgStream& stream) {
    SgTriBasedGeomData::SaveToStream(stream);
    stream.WriteUInt16(activeTriangles_);
}

void SgTrianglesData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeomData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
