#pragma once
// Wireframe drawing switch.

#include <cstdint>

#include "engine/core/properties/SgProperty.h"

class SgWireframeProperty : public SgProperty {
    SG_DECLARE_CLASS(SgWireframeProperty, SgProperty)

public:
    static constexpr std::uint32_t kType = WIREFRAME;

    SgWireframeProperty() = default;

    std::uint32_t GetType() const override { return kType; }

    // Bit 0 of the flags.
    bool GetWireframe() const { return GetFlagBit(0); }
    void SetWireframe(bool on) { SetFlagBit(0, on); }

    // The record is the SgProperty record alone.
    SgObject* CreateClone() override;
    // The SgObjectNET comparison and flag bit 0.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgProperty lines, the class header and "m_bWireframe".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
