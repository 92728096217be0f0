#pragma once
// Grows emitted particles in from size 0 and fades the last spawn generation out to size 0.

#include <algorithm>
#include <cstdint>

#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleGrowFade : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleGrowFade, SgParticleModifier)

public:
    SgParticleGrowFade() = default;

    float GetGrowTime() const { return growTime_; }
    void SetGrowTime(float time) { growTime_ = time; }
    float GetFadeTime() const { return fadeTime_; }
    void SetFadeTime(float time) { fadeTime_ = time; }

    // With a data size array: size = min(growth, fade), at least 0.0001, where growth is
    // age / grow time for generation 0 younger than the grow time (else 1) and fade is
    // (life span - age) / fade time for the controller's last spawn generation within the fade
    // time of its end (else 1).
    bool ApplyToParticle(float time, SgParticleRecord& particle) override;
    // The size of that rule for a particle, `lastGeneration` being the controller's spawn
    // generations.
    float SizeOf(const SgParticleRecord& particle, std::uint16_t lastGeneration) const;

    SgObject* CreateClone() override;
    // The modifier record, then grow time and fade time (floats).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    float growTime_ = 0.0f;
    float fadeTime_ = 0.0f;
};

inline float SgParticleGrowFade::SizeOf(const SgParticleRecord& particle, std::uint16_t lastGeneration) const {
    const float grow = particle.generation == 0 && particle.age < growTime_ ? particle.age / growTime_ : 1.0f;
    const float left = particle.lifeSpan - particle.age;
    const float fade = particle.generation == lastGeneration && left < fadeTime_ ? left / fadeTime_ : 1.0f;
    const float size = std::min(grow, fade);
    return size < 0.0001f ? 0.0001f : size;
}
