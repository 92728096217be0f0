#pragma once
// A polyline shape in the scene graph over SgLinesData. Lines add nothing to the draw statistics.

#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgLinesData.h"

class SgLines : public SgGeometry {
    SG_DECLARE_CLASS(SgLines, SgGeometry)

public:
    SgLines() = default;
    explicit SgLines(SgLinesData* data) : SgGeometry(data) {}

    SgLinesData* GetLinesData() const { return static_cast<SgLinesData*>(GetModelData()); }

    // The common draw steps ending in the renderer's DrawLines.
    void DrawShape(SgCamera& camera) override;
    const SgClassInfo& GetDataClass() const override { return SgLinesData::kClassInfo; }

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
