#pragma once
// Light from infinitely far away along one world direction: the first axis of its world rotation.

#include "engine/core/math/SgVector3.h"
#include "engine/core/properties/SgLight.h"

class SgDirectionalLight : public SgLight {
    SG_DECLARE_CLASS(SgDirectionalLight, SgLight)

public:
    // World direction (1, 0, 0) until the first update.
    SgDirectionalLight() = default;

    std::uint32_t GetEffectType() const override { return DIRECTIONAL_LIGHT; }

    // The direction the light shines in: the world image of the model direction (1, 0, 0). Valid
    // after the light's world transform was computed.
    const SgVector3& GetWorldDirection() const { return worldDirection_; }

    // The SgAVObject world transform, then the world direction := first column of the world
    // rotation, then the revision grows by one.
    void ComputeWorldTransform() override;

    // A copy with the same world direction. The record is the SgLight record alone; equality is
    // the SgLight one (the world direction is not compared).
    SgObject* CreateClone() override;
    // The SgLight lines and "--- SgDirectionalLight ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgDirectionalLight* copy);

private:
    SgVector3 worldDirection_{1.0f, 0.0f, 0.0f};
};
