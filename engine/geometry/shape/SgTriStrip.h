#pragma once
// A shape of one triangle strip over its vertices in order; the statistics count its active triangles and vertices.

#include "engine/geometry/shape/SgTriBasedGeom.h"
#include "engine/geometry/shape/SgTriStripData.h"

class SgTriStrip : public SgTriBasedGeom {
    SG_DECLARE_CLASS(SgTriStrip, SgTriBasedGeom)

public:
    SgTriStrip() = default;
    explicit SgTriStrip(SgTriStripData* data) : SgTriBasedGeom(data) {}

    SgTriStripData* GetShapeData() const { return static_cast<SgTriStripData*>(GetModelData()); }

    // The common draw steps ending in the renderer's DrawTriStrip.
    void DrawShape(SgCamera& camera) override;
    const SgClassInfo& GetDataClass() const override { return SgTriStripData::kClassInfo; }

    // Vertices i, i+1, i+2 as stored (the winding is not alternated).
    void ModelTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                              const SgVector3*& p2) const override;
    void WorldTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                              const SgVector3*& p2) const override;

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
