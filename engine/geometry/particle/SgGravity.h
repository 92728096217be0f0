#pragma once
// A force on particles: planar (a constant pull along a direction) or spherical (a pull towards a
// point), optionally decaying with distance.

#include <cmath>

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleMath.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgGravity : public SgParticleModifier {
    SG_DECLARE_CLASS(SgGravity, SgParticleModifier)

public:
    enum ForceType : std::uint32_t { FORCE_PLANAR = 0, FORCE_SPHERICAL = 1 };
    // This force's fixed scale of its acceleration.
    static constexpr float kScale = 1.6f;

    SgGravity() = default;

    float GetDecay() const { return decay_; }
    void SetDecay(float decay) { decay_ = decay; }
    float GetStrength() const { return strength_; }
    void SetStrength(float strength) { strength_ = strength; }
    std::uint32_t GetForceType() const { return forceType_; }
    void SetForceType(std::uint32_t type) { forceType_ = type; }
    const SgVector3& GetPosition() const { return position_; }
    void SetPosition(const SgVector3& position) { position_ = position; }
    const SgVector3& GetDirection() const { return direction_; }
    void SetDirection(const SgVector3& direction) { direction_ = direction; }

    // Adds the force's acceleration x 1.6 x (time - the particle's last update) to its velocity
    // (any type but spherical pulls along the direction).
    bool ApplyToParticle(float time, SgParticleRecord& particle) override;
    // The acceleration (before the scale) of a particle at `position`.
    SgVector3 AccelerationAt(const SgVector3& position) const;
    // True when the acceleration is the same everywhere: a pull along the direction without decay.
    bool IsUniform() const { return forceType_ != FORCE_SPHERICAL && decay_ == 0.0f; }

    SgObject* CreateClone() override;
    // The modifier record, then decay, strength (floats), force type (u32), position, direction.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    float decay_ = 0.0f;
    float strength_ = 1.0f;
    std::uint32_t forceType_ = FORCE_PLANAR;
    SgVector3 position_;
    SgVector3 direction_;
};

// Asked once per particle and step, so it is kept inline.
inline SgVector3 SgGravity::AccelerationAt(const SgVector3& position) const {
    if (IsUniform()) {
        return direction_ * strength_;  // the common constant pull needs no position
    }
    if (forceType_ == FORCE_SPHERICAL) {
        SgVector3 d = position_ - position;
        const float length = SgParticleMath::Length(d);
        if (length != 0.0f) {
            d *= 1.0f / length;
        }
        const float f = decay_ != 0.0f ? std::exp(-decay_ * length) : 1.0f;
        return d * f * strength_;
    }
    const float f = std::exp(-decay_ * std::fabs(SgParticleMath::Dot(position_ - position, direction_)));
    return direction_ * f * strength_;
}
