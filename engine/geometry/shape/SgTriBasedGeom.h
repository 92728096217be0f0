#pragma once
// Scene-graph base of the shapes made of triangles: per-triangle corner access in model and world
// space over SgTriBasedGeomData, and the collision and pick queries answered from the triangles
// (bound spheres, every triangle pair, or the owned OBB tree, as the propagation modes choose).

#include <memory>

#include "engine/geometry/collision/SgOBBRoot.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgTriBasedGeomData.h"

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

    // Holds `data` and drops the collision tree, which was built over the old triangles.
    void ReplaceData(SgGeometryData* data) override;

    // --- Collision tree ---
    // Builds the OBB tree when there is none: the world vertices are fetched and refreshed first,
    // since the leaves read their world corners. Nothing without triangles or vertices.
    void CreateCollisionTree(std::uint32_t leafThreshold) override;
    void DestroyCollisionTree() override;
    SgOBBRoot* GetCollisionTree() const { return obbRoot_.get(); }

    // --- Collision and picking ---
    // The common prelude (bound spheres, null or node partner), then the mode table of the two
    // shapes: bound answer, triangles against a volume, every triangle pair, or the OBB trees.
    bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other) override;
    int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                       const SgCollisionParticipant& other) override;
    // Ray pick: bound only, through the tree (picker allows, mode USE_OBBS), or every triangle
    // against the model-space ray, with texture coordinate, normal and colour when asked.
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) override;

    // The SgGeometry lines, "--- SgTriBasedGeom ---" and the "m_pkOBBRoot" pointer line.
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

private:
    enum class Query { Test, Find };
    // Test answers 1 or 0; find answers 1 when a callback asked to stop.
    int Collide(Query query, float timeStep, const SgCollisionParticipant& self, const SgCollisionParticipant& other);
    int BoundAnswer(Query query, float timeStep, const SgCollisionParticipant& self,
                    const SgCollisionParticipant& other);
    int TrianglesAgainstVolume(Query query, float timeStep, SgTriBasedGeom& shape, SgAVObject& holder,
                               const SgCollisionParticipant& self, const SgCollisionParticipant& other);
    int TrianglePairs(Query query, float timeStep, SgTriBasedGeom& shape, const SgCollisionParticipant& self,
                      const SgCollisionParticipant& other);
    int Trees(Query query, float timeStep, SgTriBasedGeom& shape, const SgCollisionParticipant& self,
              const SgCollisionParticipant& other);
    bool PickTriangles(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker);
    SgCollisionRecord MakeRecord(const SgCollisionParticipant& self, const SgCollisionParticipant& other);
    // The world-vertex cache, made when missing and refreshed.
    const SgVector3* RefreshedWorldVertices();
    // The tree's motion and world corners for this query; false without a usable tree.
    bool PrepareTree(float timeStep);
    static void EnsureModelVolume(SgTriBasedGeom& shape);

    // Built at the first query that needs it; never shared with clones (a clone builds its own,
    // so a tree never reads another shape's world vertices).
    std::unique_ptr<SgOBBRoot> obbRoot_;
};

#include "engine/core/scene/SgRenderer.h"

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
