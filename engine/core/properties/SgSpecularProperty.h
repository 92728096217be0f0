#pragma once
// SgSpecularProperty: the switch of specular highlights.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgSpecularProperty : public SgProperty {
    SG_DECLARE_CLASS(SgSpecularProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = SPECULAR;

    SgSpecularProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Bit 0 of the flags.
    bool GetSpecular() const { return GetFlagBit(0); }
    void SetSpecular(bool on) { SetFlagBit(0, on); }

    // The record is the SgProperty record alone.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison and flag bit 0.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header and "m_bSpec".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
