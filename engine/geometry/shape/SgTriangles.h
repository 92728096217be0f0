#pragma once
// A non-indexed triangle list shape; the statistics count its active triangles and vertices.

#include "engine/geometry/shape/SgTriBasedGeom.h"
#include "engine/geometry/shape/SgTrianglesData.h"

class SgTriangles : public SgTriBasedGeom {
    SG_DECLARE_CLASS(SgTriangles, SgTriBasedGeom)

public:
    SgTriangles() = default;
    explicit SgTriangles(SgTrianglesData* data) : SgTriBasedGeom(data) {}

    SgTrianglesData* GetShapeData() const { return static_cast<SgTrianglesData*>(GetModelData()); }

    // The common draw steps ending in the renderer's DrawTriangles.
    void DrawShape(SgCamera& camera) override;
    const SgClassInfo& GetDataClass() const override { return SgTrianglesData::kClassInfo; }

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
