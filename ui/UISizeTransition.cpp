#include "ui/UISizeTransition.h"

#include "ui/UIControl.h"

void UISizeTransition::SetTo(std::int32_t width, std::int32_t height) {
    toWidth_ = width;
    toHeight_ = height;
}

bool UISizeTransition::Begin() {
    elapsed_ = 0.0f;
    UIControl* control = GetTarget();
    if (control == nullptr || (control->GetWidth() == toWidth_ && control->GetHeight() == toHeight_)) {
        return true;
    }
    if (FinishIfImmediate()) {
        return true;
    }
    fromWidth_ = control->GetWidth();
    fromHeight_ = control->GetHeight();
    return false;
}

bool UISizeTransition::Step(float seconds) {
    if (Advance(seconds)) {
        return true;
    }
    const float t = elapsed_ / GetDuration();
    const auto w =
        static_cast<std::int32_t>(static_cast<float>(fromWidth_) + static_cast<float>(toWidth_ - fromWidth_) * t);
    const auto h =
        static_cast<std::int32_t>(static_cast<float>(fromHeight_) + static_cast<float>(toHeight_ - fromHeight_) * t);
    if (UIControl* control = GetTarget()) {
        control->SetSize(w, h);
    }
    return false;
}

void UISizeTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        control->SetSize(toWidth_, toHeight_);
    }
    RunCallback();
}
