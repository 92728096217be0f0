#include "ui/UIPositionTransition.h"

#include "ui/UIArithmetic.h"
#include "ui/UIControl.h"

namespace {

// to - from as a float (the distance of two 32-bit values may not fit 32 bits).
float PositionSpan(std::int32_t from, std::int32_t to) { return static_cast<float>(static_cast<double>(to) - from); }

}  // namespace

void UIPositionTransition::SetTo(std::int32_t x, std::int32_t y) {
    toX_ = x;
    toY_ = y;
}

bool UIPositionTransition::Begin() {
    elapsed_ = 0.0f;
    UIControl* control = GetTarget();
    if (control == nullptr || (control->GetX() == toX_ && control->GetY() == toY_)) {
        return true;
    }
    if (FinishIfImmediate()) {
        return true;
    }
    fromX_ = control->GetX();
    fromY_ = control->GetY();
    lastX_ = fromX_;
    lastY_ = fromY_;
    spanX_ = PositionSpan(fromX_, toX_);
    spanY_ = PositionSpan(fromY_, toY_);
    return false;
}

bool UIPositionTransition::Step(float seconds) {
    if (Advance(seconds)) {
        return true;
    }
    const float t = elapsed_ / GetDuration();
    const std::int32_t x = TruncateToInt32(static_cast<float>(fromX_) + spanX_ * t);
    const std::int32_t y = TruncateToInt32(static_cast<float>(fromY_) + spanY_ * t);
    // Whole pixels change far less often than frames come: a control is only moved when it moves.
    UIControl* control = GetTarget();
    if (control != nullptr && (x != lastX_ || y != lastY_)) {
        lastX_ = x;
        lastY_ = y;
        control->SetPosition(x, y);
    }
    return false;
}

void UIPositionTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        control->SetPosition(toX_, toY_);
    }
    RunCallback();
}
