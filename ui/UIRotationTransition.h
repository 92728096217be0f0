#pragma once
// UIRotationTransition: turns a control's three rotations and moves its depth to targets over the
// transition's duration, at constant rates.

#include "ui/UITransition.h"

class UIRotationTransition : public UITransition {
public:
    void SetTo(float x, float y, float z, float depth);
    float GetTo(int index) const { return to_[index & 3]; }

    // Nothing to run (true) when all four values already equal the targets or there is no
    // control; a duration of 0 or less finishes at once; else each rate is (target - current) /
    // duration.
    bool Begin() override;
    // Each value += seconds * its rate (the control's needs-refresh bit is cleared before the
    // three rotations are set and set again after them).
    bool Step(float seconds) override;
    // The four values take their targets, then the callback runs.
    void Finish() override;

private:
    float to_[4] = {};  // X, Y, Z rotation, ZDepth
    float rate_[4] = {};
};
