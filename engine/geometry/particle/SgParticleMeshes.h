#pragma once
// A particle system drawn as one mesh per particle: the meshes are the children of the data's mesh
// node, which this object places, updates and draws in its own stead.

#include "engine/geometry/particle/SgParticleMeshesData.h"
#include "engine/geometry/particle/SgRotatingParticles.h"

class SgParticleMeshes : public SgRotatingParticles {
    SG_DECLARE_CLASS(SgParticleMeshes, SgRotatingParticles)

public:
    SgParticleMeshes() = default;
    explicit SgParticleMeshes(SgParticleMeshesData* data) : SgRotatingParticles(data) {}

    SgParticleMeshesData* GetMeshesData() const { return static_cast<SgParticleMeshesData*>(GetModelData()); }
    const SgClassInfo& GetDataClass() const override { return SgParticleMeshesData::kClassInfo; }

    // Keeps the time and flag for the mesh node, runs this object's controllers when asked, then
    // the world transform and bound.
    void UpdateDownward(float time, bool updateControllers) override;
    // The base step; then the meshes are placed, the node takes this object's world transform as
    // its local one and is updated with the kept time and flag; changed meshes get their render
    // states rebuilt.
    void ComputeWorldTransform() override;
    // The mesh node's world bound (the base bound without a node).
    void UpdateWorldBound() override;
    void UpdatePropertiesDownward(SgPropertyBundle* state) override;
    void UpdateEffectsDownward(SgEffectState* state) override;
    // Draws the mesh node.
    void DrawShape(SgCamera& camera) override;

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    float lastTime_ = 0.0f;
    bool lastUpdateControllers_ = false;
};
