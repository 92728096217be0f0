#pragma once
// Light that reaches every surface alike, without position or direction.

#include "engine/core/properties/SgLight.h"

class SgAmbientLight : public SgLight {
    SG_DECLARE_CLASS(SgAmbientLight, SgLight)

public:
    SgAmbientLight() = default;

    std::uint32_t GetEffectType() const override { return AMBIENT_LIGHT; }

    // The record is the SgLight record alone.
    SgObject* CreateClone() override;
    // The SgLight lines and "--- SgAmbientLight ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
