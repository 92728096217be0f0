#pragma once
// A shape of several indexed triangle strips; the statistics count all its triangles and vertices.

#include "engine/geometry/shape/SgTriBasedGeom.h"
#include "engine/geometry/shape/SgTriStripsData.h"

class SgTriStrips : public SgTriBasedGeom {
    SG_DECLARE_CLASS(SgTriStrips, SgTriBasedGeom)

public:
    SgTriStrips() = default;
    explicit SgTriStrips(SgTriStripsData* data) : SgTriBasedGeom(data) {}

    SgTriStripsData* GetShapeData() const { return static_cast<SgTriStripsData*>(GetModelData()); }

    // The common draw steps ending in the renderer's DrawTriStrips.
    void DrawShape(SgCamera& camera) override;
    const SgClassInfo& GetDataClass() const override { return SgTriStripsData::kClassInfo; }

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
