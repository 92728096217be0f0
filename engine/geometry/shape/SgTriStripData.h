#pragma once
// Model data of one triangle strip over the vertex array in order: triangle i is made of vertices
// i, i+1, i+2 with alternating winding.

#include "engine/geometry/shape/SgTriBasedGeomData.h"

class SgTriStripData : public SgTriBasedGeomData {
    SG_DECLARE_CLASS(SgTriStripData, SgTriBasedGeomData)

public:
    SgTriStripData() = default;
    // All triangles active.
    SgTriStripData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                   std::uint16_t triangleCount);

    // Below 3: no triangle; the vertex count or more: all; else n - 2 triangles.
    void SetActiveVertexCount(std::uint16_t count) override;
    // 0 without active triangles, else active triangles + 2.
    std::uint16_t GetActiveVertexCount() const override;
    // A count at or above the triangle count is cut to it.
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override { return activeTriangles_; }
    // Even i: (i, i+1, i+2); odd i: (i, i+2, i+1).
    void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // Strip normals of the active triangles, normalised over the active vertices.
    void BuildVertexNormals() override;

    // The SgTriBasedGeomData record, then the active triangle count (u16). The triangles must lie
    // within the vertices; otherwise the load fails.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint16_t activeTriangles_ = 0;
};
