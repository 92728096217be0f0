/*
 * Triangle lookups for triangle-based geometry. A triangle number goes through the data's index
 * triple to pointers into either the model vertex array or the world-vertex cache. Any failed
 * range check gives null corners. The viewer lines add this class's header after the SgGeometry
 * lines.
 */
#include "engine/geometry/SgTriBasedGeom.h"

void SgTriBasedGeom::Corners(const SgVector3* vertices, std::uint16_t index, const SgVector3*& p0,
                             const SgVector3*& p1, const SgVector3*& p2) const {
    // All three are cleared first, so every early return leaves them null.
    p0 = p1 = p2 = nullptr;
    const SgTriBasedGeomData* data = GetTriData();
    if (vertices == nullptr || data == nullptr || index >= data->GetTriangleCount()) {
        return;
    }
    std::uint16_t i0 = 0;
    std::uint16_t i1 = 0;
    std::uint16_t i2 = 0;
    data->GetTriangleIndices(index, i0, i1, i2);
    const std::uint16_t count = data->GetVertexCount();
    // An index past the vertex count leaves all three null instead of pointing outside the array.
    if (i0 < count && i1 < count && i2 < count) {
        p0 = vertices + i0;
        p1 = vertices + i1;
        p2 = vertices + i2;
    }
}

void SgTriBasedGeom::ModelTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                          const SgVector3*& p2) const {
    Corners(GetVertices(), index, p0, p1, p2);
}

void SgTriBasedGeom::WorldTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                          const SgVector3*& p2) const {
    Corners(WorldVertexCache(), index, p0, p1, p2);
}

void SgTriBasedGeom::AddViewerStrings(SgViewerStrings& lines) const {
    SgGeometry::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
