#pragma once
// Rolls a scene-graph object about its Z axis by float keys (radians).

#include "engine/animation/SgFloatController.h"

class SgRollController : public SgFloatController {
    SG_DECLARE_CLASS(SgRollController, SgFloatController)

public:
    SgRollController() = default;

    // Multiplies the target's local rotation by the rotation about Z by minus the sampled angle.
    // The roll accumulates on whatever rotation the target has, so each update at a new time
    // turns it further. Nothing without keys (see SgFloatController::Sample).
    void Update(float time) override;
    // The target must be a scene-graph object.
    bool TargetIsRequiredType() const override;
    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
