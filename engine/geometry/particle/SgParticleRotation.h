#pragma once
// Spins each particle of rotating particle data about its own axis at a fixed speed.

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleRotation : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleRotation, SgParticleModifier)

public:
    SgParticleRotation() = default;

    bool GetRandomInitialAxis() const { return randomInitialAxis_; }
    void SetRandomInitialAxis(bool on) { randomInitialAxis_ = on; }
    const SgVector3& GetInitialAxis() const { return initialAxis_; }
    void SetInitialAxis(const SgVector3& axis) { initialAxis_ = axis; }
    float GetRotationSpeed() const { return rotationSpeed_; }
    void SetRotationSpeed(float speed) { rotationSpeed_ = speed; }

    // With a data rotation array: the particle's axis (drawn uniformly on the sphere from two unit
    // draws, or the initial axis) and a rotation of angle 0 about it.
    void InitializeParticle(SgParticleRecord& particle) override;
    // With a data rotation array: the angle grows by (time - last update) x speed; beyond 10 pi it
    // starts again at 0, else it is brought into (0, 2 pi].
    bool ApplyToParticle(float time, SgParticleRecord& particle) override;

    SgObject* CreateClone() override;
    // The modifier record, then random initial axis (1 byte), initial axis, rotation speed.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    bool randomInitialAxis_ = false;
    SgVector3 initialAxis_{1.0f, 0.0f, 0.0f};
    float rotationSpeed_ = 0.0f;
};
