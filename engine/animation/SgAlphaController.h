#pragma once
// Animates the alpha (opacity) of a material property from float keys.

#include "engine/animation/SgFloatController.h"

class SgAlphaController : public SgFloatController {
    SG_DECLARE_CLASS(SgAlphaController, SgFloatController)

public:
    SgAlphaController() = default;

    // Writes the sampled value to the material's alpha and sets its changed bit. Nothing without
    // keys (see SgFloatController::Sample).
    void Update(float time) override;
    // The target must be a material property.
    bool TargetIsRequiredType() const override;
    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
