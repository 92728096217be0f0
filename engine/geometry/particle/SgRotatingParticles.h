/*
 * Declares a particle system that reports SgRotatingParticlesData as its data class, so its data
 * carries a rotation per slot.
 */
#pragma once
// A particle system whose particles carry a rotation each (SgRotatingParticlesData).

#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/particle/SgRotatingParticlesData.h"

class SgRotatingParticles : public SgParticles {
    SG_DECLARE_CLASS(SgRotatingParticles, SgParticles)

public:
    SgRotatingParticles() = default;
    explicit SgRotatingParticles(SgRotatingParticlesData* data) : SgParticles(data) {}

    // Passed to ResolveLinkId when the data link is resolved on load.
    const SgClassInfo& GetDataClass() const override { return SgRotatingParticlesData::kClassInfo; }

    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
