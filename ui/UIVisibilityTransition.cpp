/*
 * Fades a control's alpha between 0 and 255 and applies the hidden flag only at the end, so a
 * control being hidden stays drawn while it fades out.
 */
#include "ui/UIVisibilityTransition.h"

#include <cstdint>

#include "ui/UIArithmetic.h"
#include "ui/UIControl.h"

bool UIVisibilityTransition::Begin() {
    elapsed_ = 0.0f;
    UIControl* control = GetTarget();
    if (control == nullptr || control->IsHidden() == hidden_) {
        return true;
    }
    if (FinishIfImmediate()) {
        return true;
    }
    // Example: a 0.5 s fade gives a rate of 510 per second; when hiding, alpha starts at 255 and
    // falls by 8.5 in a 1/60 s step.
    rate_ = 255.0f / GetDuration();
    if (hidden_) {
        alpha_ = 255.0f;
        rate_ = -rate_;
    } else {
        alpha_ = 0.0f;
    }
    control->SetAlpha(TruncateToInt32(alpha_));
    control->SetHidden(false);
    return false;
}

bool UIVisibilityTransition::Step(float seconds) {
    if (Advance(seconds)) {
        return true;
    }
    alpha_ += seconds * rate_;
    if (UIControl* control = GetTarget()) {
        control->SetAlpha(TruncateToInt32(alpha_));
    }
    return false;
}

void UIVisibilityTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        control->SetAlpha(255);
        control->SetHidden(hidden_);
    }
    RunCallback();
}
