#pragma once
// Geometry data made of triangles (lists, strips, particles): adds the triangle count and the
// per-triangle index query.

#include "engine/geometry/shape/SgGeometryData.h"

class SgTriBasedGeomData : public SgGeometryData {
    SG_DECLARE_CLASS(SgTriBasedGeomData, SgGeometryData)

public:
    SgTriBasedGeomData() = default;
    SgTriBasedGeomData(std::uint16_t vertexCount, Vectors vertices, Vectors normals, Colors colors, TexCoords texCoords,
                       std::uint16_t triangleCount)
        : SgGeometryData(vertexCount, std::move(vertices), std::move(normals), std::move(colors), std::move(texCoords)),
          triangleCount_(triangleCount) {}

    std::uint16_t GetTriangleCount() const { return triangleCount_; }

    // No effect here.
    virtual void SetActiveTriangleCount(std::uint16_t count) {}
    // The triangle count here.
    virtual std::uint16_t GetActiveTriangleCount() const { return triangleCount_; }
    // The three vertex indices of triangle `index` (below the triangle count).
    virtual void GetTriangleIndices(std::uint16_t index, std::uint16_t& i0, std::uint16_t& i1,
                                    std::uint16_t& i2) const = 0;

    // The SgGeometryData record, then the triangle count (u16).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void SetTriangleCount(std::uint16_t count) { triangleCount_ = count; }
    // Fails the load unless every index is below the vertex count.
    bool CheckIndices(SgStream& stream, const std::uint16_t* indices, std::uint64_t count) const;

private:
    std::uint16_t triangleCount_ = 0;
};
