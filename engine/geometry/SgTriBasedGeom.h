#pragma once
// Scene-graph base of the shapes made of triangles: per-triangle corner access in model and world
// space over SgTriBasedGeomData.

#include "engine/geometry/SgGeometry.h"
#include "engine/geometry/SgTriBasedGeomData.h"

class SgTriBasedGeom : public SgGeometry {
    SG_DECLARE_CLASS(SgTriBasedGeom, SgGeometry)

public:
    SgTriBasedGeomData* GetTriData() const { return static_cast<SgTriBasedGeomData*>(GetModelData()); }

    // Pointers to the model vertices of triangle `index`; all null without data, without vertices
    // or for a triangle beyond the data.
    virtual void ModelTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                      const SgVector3*& p2) const;
    // The same into the world-vertex cache; all null while the cache does not exist.
    virtual void WorldTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                      const SgVector3*& p2) const;

    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    SgTriBasedGeom() = default;
    explicit SgTriBasedGeom(SgTriBasedGeomData* data) : SgGeometry(data) {}
    // The corners of triangle `index` in `vertices`, through the data's triangle indices.
    void Corners(const SgVector3* vertices, std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                 const SgVector3*& p2) const;
    // The draw of a triangle shape: the common steps, then `draw` on the renderer, then the
    // statistics with the given counts.
    template <class Draw>
    void DrawWith(SgCamera& camera, Draw draw, bool activeCounts);
};

#include "engine/core/SgRenderer.h"

template <class Draw>
void SgTriBasedGeom::DrawWith(SgCamera& camera, Draw draw, bool activeCounts) {
    SgRenderer* renderer = PrepareDraw(camera);
    if (renderer == nullptr) {
        return;
    }
    draw(*renderer);
    if (const SgTriBasedGeomData* data = GetTriData()) {
        CountDraw(activeCounts ? data->GetActiveTriangleCount() : data->GetTriangleCount(),
                  activeCounts ? data->GetActiveVertexCount() : data->GetVertexCount());
    } else {
        CountDraw(0, 0);
    }
}
