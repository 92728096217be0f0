#pragma once
// Animates the colours of a light from position keys read as red, green and blue: diffuse and
// specular (ambient black), or in ambient mode the ambient colour alone.

#include <cstdint>

#include "engine/animation/SgPosData.h"
#include "engine/animation/SgTimeController.h"

class SgLightColorController : public SgTimeController {
    SG_DECLARE_CLASS(SgLightColorController, SgTimeController)

public:
    // Flag bit 4: ambient mode.
    static constexpr std::uint16_t kAmbientBit = 0x0010;

    // Holds `data` (may be null); ambient mode off.
    explicit SgLightColorController(SgPosData* data = nullptr);

    SgPosData* GetColorData() const { return data_.Get(); }
    // Replaces the data (counted) and restarts the key search. The key range stays as it is.
    void SetColorData(SgPosData* data);
    bool GetAmbient() const { return (GetFlags() & kAmbientBit) != 0; }
    void SetAmbient(bool ambient);

    // Unless inactive, at the last time without a forced update, or without keys: samples the
    // keys at the key time, clamps each component to 0..1 (NaN gives 0) and writes all three
    // colours of the target light: ambient black, diffuse and specular the colour; in ambient mode
    // ambient the colour, diffuse and specular black. Each write raises the light's revision, so
    // one update raises it by 3.
    void Update(float time) override;
    // The target must be a light.
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // The SgTimeController record, then the data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, the same ambient mode and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t lastIndex_ = 0;
    SgPointer<SgPosData> data_;
};
