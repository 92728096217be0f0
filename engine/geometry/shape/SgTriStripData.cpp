/*
 * Keeps one triangle strip whose triangles follow from vertex order, so the only extra state is
 * the active triangle count. The active vertex count is derived from that count rather than
 * stored. The setters clamp to the triangle count, normals are summed from pairs of strip faces,
 * and load and save add the count after the base record.
 */
#include "engine/geometry/shape/SgTriStripData.h"

#include <algorithm>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/geometry/shape/SgVertexRoutines.h"

SgTriStripData::SgTriStripData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors,
                               TexCoords texCoords, std::uint16_t triangleCount)
    : SgTriBasedGeomData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords),
                         triangleCount),
      activeTriangles_(triangleCount) {}

void SgTriStripData::SetActiveVertexCount(std::uint16_t count) {
    if (count < 3) {
        SetActiveTriangleCount(0);
    } else if (count >= GetVertexCount()) {
        SetActiveTriangleCount(GetTriangleCount());
    } else {
        // For example, 7 active vertices over a 10-vertex strip give 5 triangles, and
        // GetActiveVertexCount then reports 7 again.
        SetActiveTriangleCount(static_cast<std::uint16_t>(count - 2));
    }
}

std::uint16_t SgTriStripData::GetActiveVertexCount() const {
    return activeTriangles_ == 0 ? 0 : static_cast<std::uint16_t>(activeTriangles_ + 2);
}

void SgTriStripData::SetActiveTriangleCount(std::uint16_t count) {
    activeTriangles_ = std::min(count, GetTriangleCount());
}

void SgTriStripData::GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                        std::uint16_t& i2) const {
    i0 = index;
    // Odd triangles swap the last two indices; triangle 3, for example, is (3, 5, 4).
    if ((index & 1) == 0) {
        i1 = static_cast<std::uint16_t>(index + 1);
        i2 = static_cast<std::uint16_t>(index + 2);
    } else {
        i1 = static_cast<std::uint16_t>(index + 2);
        i2 = static_cast<std::uint16_t>(index + 1);
    }
}

void SgTriStripData::BuildVertexNormals() {
    AllocateNormals(true);
    const SgVector3* p = GetVertices();
    SgVector3* n = GetNormals();
    const auto unit = [](SgVector3 v) {
        SgVec3::FastNormalize(v);
        return v;
    };
    // Only triangles whose vertices exist take part.
    const std::uint32_t active =
        std::min<std::uint32_t>(activeTriangles_, GetVertexCount() >= 2 ? GetVertexCount() - 2u : 0u);
    std::uint32_t k = 0;
    // A missing vertex array leaves 0 triangles, so neither the loop nor the tail step runs.
    std::uint32_t left = p != nullptr ? active : 0;
    // Faces are taken two at a time, each pair sharing vertices k+1 and k+2. For example, 5 active
    // triangles run two pairs (k = 0 and k = 2), leaving k = 4 for the single tail face.
    for (; left >= 2; left -= 2, k += 2) {
        // Each face normal is made unit length before it is added, so every face weighs the same
        // at the vertices it touches.
        const SgVector3 first = unit(SgVec3::Cross(p[k + 1] - p[k], p[k + 2] - p[k + 1]));
        n[k] += first;
        n[k + 1] += first;
        n[k + 2] += first;
        const SgVector3 second = unit(SgVec3::Cross(p[k + 3] - p[k + 2], p[k + 2] - p[k + 1]));
        n[k + 1] += second;
        n[k + 2] += second;
        n[k + 3] += second;
    }
    if (left == 1) {
        const SgVector3 last = unit(SgVec3::Cross(p[k + 1] - p[k], p[k + 2] - p[k + 1]));
        n[k] += last;
        n[k + 1] += last;
        n[k + 2] += last;
    }
    // Only the active vertices are normalised, and never more than the array holds.
    SgNormalizeVectors(n, std::min(GetActiveVertexCount(), GetVertexCount()), sizeof(SgVector3));
    IncrementRevision();
}

void SgTriStripData::LoadFromStream(SgStream& stream) {
    SgTriBasedGeomData::LoadFromStream(stream);
    if (!stream.ReadUInt16(activeTriangles_)) {
        return;
    }
    // An active count beyond the triangles would have drawing read past the vertices.
    activeTriangles_ = std::min(activeTriangles_, GetTriangleCount());
    // A strip of T triangles needs T + 2 vertices; for example, 8 triangles over 9 vertices fail.
    if (GetTriangleCount() != 0 && GetTriangleCount() + 2u > GetVertexCount()) {
        stream.Fail("SgTriStripData: more triangles than the vertices hold");
    }
}

void SgTriStripData::SaveToStream(SgStream& stream) {
    SgTriBasedGeomData::SaveToStream(stream);
    stream.WriteUInt16(activeTriangles_);
}

void SgTriStripData::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeomData::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
