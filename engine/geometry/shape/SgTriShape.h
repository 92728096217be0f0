#pragma once
// The everyday mesh of a scene file: an indexed triangle list over SgTriShapeData (or its dynamic
// variant with active counts).

#include "engine/geometry/shape/SgTriBasedGeom.h"
#include "engine/geometry/shape/SgTriShapeData.h"

class SgTriShape : public SgTriBasedGeom {
    SG_DECLARE_CLASS(SgTriShape, SgTriBasedGeom)

public:
    SgTriShape() = default;
    explicit SgTriShape(SgTriShapeData* data) : SgTriBasedGeom(data) {}
    // A shape over new SgTriShapeData owning the given arrays (3 x triangleCount indices).
    SgTriShape(std::uint16_t vertexCount, SgGeometryData::Vectors vertices, SgGeometryData::Vectors normals,
               SgGeometryData::Colors colors, SgGeometryData::TexCoords texCoords, std::uint16_t triangleCount,
               std::unique_ptr<std::uint16_t[]> triangleList);

    SgTriShapeData* GetShapeData() const { return static_cast<SgTriShapeData*>(GetModelData()); }

    // The common draw steps ending in the renderer's DrawTriShape (data, skin, world transform,
    // world bound); the statistics count the active triangles and vertices.
    void DrawShape(SgCamera& camera) override;
    const SgClassInfo& GetDataClass() const override { return SgTriShapeData::kClassInfo; }

    // The data's vertex comparison and remapping.
    int CompareVertices(std::uint16_t a, std::uint16_t b, std::uint32_t flags) const;
    void RemapVertices(std::uint16_t newCount, const std::uint32_t* map);

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
