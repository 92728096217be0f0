#pragma once
// Dithering switch.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgDitherProperty : public SgProperty {
    SG_DECLARE_CLASS(SgDitherProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = DITHER;

    SgDitherProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Bit 0 of the flags.
    bool GetDithering() const { return GetFlagBit(0); }
    void SetDithering(bool on) { SetFlagBit(0, on); }

    // The record is the SgProperty record alone.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison and flag bit 0.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header and "m_bDither".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
