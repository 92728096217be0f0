#pragma once
// Shading mode: smooth (the default) or flat.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgShadeProperty : public SgProperty {
    SG_DECLARE_CLASS(SgShadeProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = SHADE;

    // Smooth shading.
    SgShadeProperty() : SgProperty(1) {}

    std::uint32_t GetType() const override { return kType; }

    // Bit 0 of the flags.
    bool GetSmooth() const { return GetFlagBit(0); }
    void SetSmooth(bool on) { SetFlagBit(0, on); }

    // The record is the SgProperty record alone.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison and flag bit 0.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header and "m_bSmooth".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
