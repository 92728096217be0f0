#pragma once
// Colours particles over their life from colour keys sampled at age / life span.

#include "engine/animation/SgColorData.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/particle/SgParticleModifier.h"

class SgParticleColorModifier : public SgParticleModifier {
    SG_DECLARE_CLASS(SgParticleColorModifier, SgParticleModifier)

public:
    SgParticleColorModifier() = default;

    SgColorData* GetColorData() const { return colorData_.Get(); }
    void SetColorData(SgColorData* data) { colorData_ = data; }

    // With colour data holding keys and a data colour array: the keys at age / life span, each
    // channel clamped to [0, 1], become the colour of the particle's slot.
    bool ApplyToParticle(float time, SgParticleRecord& particle) override;

    // Clones share the colour data.
    SgObject* CreateClone() override;
    // The modifier record, then the colour data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPointer<SgColorData> colorData_;
};
