#pragma once
// Model data of a non-indexed triangle list: triangle i is made of vertices 3i, 3i+1, 3i+2.

#include "engine/geometry/shape/SgTriBasedGeomData.h"

class SgTrianglesData : public SgTriBasedGeomData {
    SG_DECLARE_CLASS(SgTrianglesData, SgTriBasedGeomData)

public:
    SgTrianglesData() = default;
    // All triangles active.
    SgTrianglesData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                    std::uint16_t triangleCount);

    // n / 3 triangles become active (cut to the triangle count).
    void SetActiveVertexCount(std::uint16_t count) override { SetActiveTriangleCount(count / 3); }
    std::uint16_t GetActiveVertexCount() const override { return static_cast<std::uint16_t>(3u * activeTriangles_); }
    // A count above the triangle count is cut to it.
    void SetActiveTriangleCount(std::uint16_t count) override;
    std::uint16_t GetActiveTriangleCount() const override { return activeTriangles_; }
    void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                            std::uint16_t& i2) const override;
    // Flat normals: each triangle's unit face normal on its three vertices.
    void BuildVertexNormals() override;

    // The SgTriBasedGeomData record, then the active triangle count (u16). The triangles must lie
    // within the vertices; otherwise the load fails.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint16_t activeTriangles_ = 0;
};
