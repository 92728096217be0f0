/*
 * Fades a control's colour linearly from a start colour to a target colour. Begin decides whether
 * there is anything to run, Step writes the blended colour each frame, and Finish sets the exact
 * target and runs the callback.
 */
#include "ui/UIColorTransition.h"

#include <algorithm>

#include "ui/UIControl.h"

void UIColorTransition::SetTarget(UIControl* control) {
    UITransition::SetTarget(control);
    if (control != nullptr) {
        // This overwrites the start colour, so SetFrom must come after SetTarget to take effect.
        control->GetColor(from_);
    }
}

void UIColorTransition::SetFrom(const float (&color)[4]) { std::copy(color, color + 4, from_); }

void UIColorTransition::SetTo(const float (&color)[4]) { std::copy(color, color + 4, to_); }

bool UIColorTransition::Begin() {
    elapsed_ = 0.0f;
    UIControl* control = GetTarget();
    if (control == nullptr) {
        return true;
    }
    float current[4] = {};
    control->GetColor(current);
    if (std::equal(current, current + 4, to_)) {
        return true;
    }
    return FinishIfImmediate();
}

bool UIColorTransition::Step(float seconds) {
    if (Advance(seconds)) {
        return true;
    }
    // Example: with 0.25 s elapsed of 0.5 s, t is 0.5, so a channel going from 0 to 1 reads 0.5.
    // Overshoot is clamped to 1.
    const float t = std::clamp(elapsed_ / GetDuration(), 0.0f, 1.0f);
    float color[4] = {};
    for (int i = 0; i < 4; ++i) {
        color[i] = from_[i] + (to_[i] - from_[i]) * t;
    }
    if (UIControl* control = GetTarget()) {
        control->SetColor(color);
    }
    return false;
}

void UIColorTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        // Setting the exact target ensures that rounding in the last step cannot leave the colour
        // short.
        control->SetColor(to_);
    }
    RunCallback();
}
