#pragma once
// A push on particles during a time window, away from a point, an axis or a plane, optionally
// decaying with distance.

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleBomb : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleBomb, SgParticleModifier)

public:
    enum DecayType : std::uint32_t { DECAY_NONE = 0, DECAY_LINEAR = 1, DECAY_EXPONENTIAL = 2 };
    enum SymmetryType : std::uint32_t { SYMMETRY_SPHERICAL = 0, SYMMETRY_CYLINDRICAL = 1, SYMMETRY_PLANAR = 2 };

    SgParticleBomb() = default;

    struct Settings {
        float decay = 0.0f;  // reach of a decaying bomb
        float duration = 0.0f;
        float deltaV = 0.0f;
        float startTime = 0.0f;
        std::uint32_t decayType = DECAY_NONE;
        std::uint32_t symmetryType = SYMMETRY_SPHERICAL;
        SgVector3 position;
        SgVector3 direction;

        bool operator==(const Settings&) const = default;
    };
    const Settings& GetSettings() const { return settings_; }
    void SetSettings(const Settings& settings) { settings_ = settings; }

    // Over the part of [start, start + duration] inside the particle's step, adds the push
    // direction x decay factor x delta-v x that time to the velocity. A particle exactly at the
    // bomb's point or axis is not pushed; a decaying bomb without reach pushes nothing.
    bool ApplyToParticle(float time, SgParticleRecord& particle) override;

    SgObject* CreateClone() override;
    // The modifier record, then decay, duration, delta-v, start time (floats), decay type and
    // symmetry type (u32), position, direction.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    Settings settings_;
};
