#pragma once
// A particle system whose particles face the camera: before each draw every active normal is set
// to the camera's negated view direction.

#include "engine/geometry/particle/SgAutoNormalParticlesData.h"
#include "engine/geometry/particle/SgParticles.h"

class SgAutoNormalParticles : public SgParticles {
    SG_DECLARE_CLASS(SgAutoNormalParticles, SgParticles)

public:
    SgAutoNormalParticles() = default;
    explicit SgAutoNormalParticles(SgAutoNormalParticlesData* data) : SgParticles(data) {}

    const SgClassInfo& GetDataClass() const override { return SgAutoNormalParticlesData::kClassInfo; }
    void DrawShape(SgCamera& camera) override;

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
