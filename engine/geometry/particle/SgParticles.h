#pragma once
// A particle system in the scene graph: a shape whose vertices are the particles of its
// SgParticlesData, drawn through the renderer's particle draw. A particle system controller fills
// the data; while it precomputes the bound, the bound follows the "bound carrier" (the emitter).

#include "engine/geometry/particle/SgParticlesData.h"
#include "engine/geometry/shape/SgTriBasedGeom.h"

class SgParticles : public SgTriBasedGeom {
    SG_DECLARE_CLASS(SgParticles, SgTriBasedGeom)

public:
    SgParticles() = default;
    explicit SgParticles(SgParticlesData* data) : SgTriBasedGeom(data) {}

    SgParticlesData* GetParticlesData() const { return static_cast<SgParticlesData*>(GetModelData()); }
    const SgClassInfo& GetDataClass() const override { return SgParticlesData::kClassInfo; }

    // The object whose movement the world bound follows (not counted; the controller that sets it
    // holds it). Null: the bound is the data's own.
    SgAVObject* GetBoundCarrier() const { return boundCarrier_; }
    void SetBoundCarrier(SgAVObject* carrier) { boundCarrier_ = carrier; }

    // The model bound moved by the world transform; with a carrier, the centre is then shifted by
    // (carrier's world translation - this object's world translation).
    void UpdateWorldBound() override;
    // The common draw steps ending in the renderer's DrawParticles (data, world transform, world
    // bound); the statistics count the active particles as triangles and as vertices.
    void DrawShape(SgCamera& camera) override;

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgParticles* copy);
    // The particle draw without the statistics' own steps.
    void DrawParticles(SgCamera& camera);

private:
    SgAVObject* boundCarrier_ = nullptr;
};
