#pragma once
// Animates one colour of a material property (ambient, diffuse, specular or emissive) from
// position keys read as red, green and blue.

#include <cstdint>

#include "engine/animation/SgPosData.h"
#include "engine/animation/SgTimeController.h"

class SgMaterialColorController : public SgTimeController {
    SG_DECLARE_CLASS(SgMaterialColorController, SgTimeController)

public:
    // Flag bits 4-6: which colour is written.
    enum Field : std::uint16_t { AMBIENT = 0, DIFFUSE = 1, SPECULAR = 2, EMISSIVE = 3 };
    static constexpr std::uint16_t kFieldMask = 0x0070;
    static constexpr std::uint16_t kFieldShift = 4;

    // Holds `data` (may be null); writes the ambient colour.
    explicit SgMaterialColorController(SgPosData* data = nullptr);

    SgPosData* GetColorData() const { return data_.Get(); }
    // Replaces the data (counted) and restarts the key search. The key range stays as it is.
    void SetColorData(SgPosData* data);
    // The selection value of bits 4-6; values above EMISSIVE write nothing.
    std::uint16_t GetField() const { return (GetFlags() & kFieldMask) >> kFieldShift; }
    void SetField(std::uint16_t field);

    // Unless inactive, at the last time without a forced update, or without keys: samples the
    // keys at the key time, clamps each component to 0..1 (NaN gives 0) and writes the selected
    // colour of the target material, setting its changed bit.
    void Update(float time) override;
    // The target must be a material property.
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // The SgTimeController record, then the data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, the same selection and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t lastIndex_ = 0;
    SgPointer<SgPosData> data_;
};
