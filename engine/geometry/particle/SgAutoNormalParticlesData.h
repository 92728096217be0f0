#pragma once
// Particle data whose normals are set at draw time to face the camera: a normal array is always
// allocated, its contents left to the draw.

#include "engine/geometry/particle/SgParticlesData.h"

class SgAutoNormalParticlesData : public SgParticlesData {
    SG_DECLARE_CLASS(SgAutoNormalParticlesData, SgParticlesData)

public:
    SgAutoNormalParticlesData() = default;
    // The SgParticlesData constructor without normals, then a normal array of vertex-count entries.
    SgAutoNormalParticlesData(std::uint16_t vertexCount, Vectors vertices, Colors colors);

    SgParticlesData* CopyParticleData() const override;
};
