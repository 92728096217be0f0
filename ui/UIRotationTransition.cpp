/*
 * Moves a control's three rotations and its Z depth from their current values toward four stored
 * targets, at constant per-second rates. Begin computes the rates once, Step adds seconds times
 * each rate, and Finish snaps all four values to the targets and then runs the callback.
 */
#include "ui/UIRotationTransition.h"

#include "ui/UIControl.h"

void UIRotationTransition::SetTo(float x, float y, float z, float depth) {
    to_[0] = x;
    to_[1] = y;
    to_[2] = z;
    to_[3] = depth;
}

bool UIRotationTransition::Begin() {
    elapsed_ = 0.0f;
    UIControl* control = GetTarget();
    if (control == nullptr) {
        return true;
    }
    const float current[4] = {control->GetRotation(0), control->GetRotation(1), control->GetRotation(2),
                              control->GetZDepth()};
    if (current[0] == to_[0] && current[1] == to_[1] && current[2] == to_[2] && current[3] == to_[3]) {
        return true;
    }
    // This is checked before the rates are computed, so the division below runs only when it
    // returned false. Example: a rotation from 0 to 90 over a duration of 2 gives a rate of 45, so
    // Step(0.5) adds 22.5.
    if (FinishIfImmediate()) {
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        rate_[i] = (to_[i] - current[i]) / GetDuration();
    }
    return false;
}

bool UIRotationTransition::Step(float seconds) {
    if (Advance(seconds)) {
        return true;
    }
    if (UIControl* control = GetTarget()) {
        control->SetNeedsRefresh(false);
        for (int axis = 0; axis < 3; ++axis) {
            control->SetRotation(axis, control->GetRotation(axis) + seconds * rate_[axis]);
        }
        control->SetNeedsRefresh(true);
        control->SetZDepth(control->GetZDepth() + seconds * rate_[3]);
    }
    return false;
}

void UIRotationTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        for (int axis = 0; axis < 3; ++axis) {
            control->SetRotation(axis, to_[axis]);
        }
        control->SetZDepth(to_[3]);
    }
    RunCallback();
}
