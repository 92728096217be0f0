/*
 * Prepares and ends a position run. Begin stores the start, the span and whether plain casts are
 * enough for the run, StepPosition in the header interpolates from those values, and Finish puts
 * the control at the target and runs the callback.
 */
#include "ui/UIPositionTransition.h"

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
    const std::int32_t fromX = control->GetX();
    const std::int32_t fromY = control->GetY();
    fromX_ = static_cast<float>(fromX);
    fromY_ = static_cast<float>(fromY);
    // Starting from the control's own position means a first step that stays on the start pixel
    // does not call SetPosition.
    lastX_ = fromX;
    lastY_ = fromY;
    spanX_ = PositionSpan(fromX, toX_);
    spanY_ = PositionSpan(fromY, toY_);
    // 2^31 can be held exactly as a float. A start of 2e9 with a span of 5e8 sums to 2.5e9, which
    // gives -1, so every step goes through TruncateToInt32.
    constexpr float kRange = 2147483648.0f;
    const bool inRange =
        std::fabs(fromX_) + std::fabs(spanX_) < kRange && std::fabs(fromY_) + std::fabs(spanY_) < kRange;
    plainCastBelow_ = inRange ? 1.0f : -1.0f;
    return false;
}

void UIPositionTransition::Finish() {
    if (UIControl* control = GetTarget()) {
        control->SetPosition(toX_, toY_);
    }
    RunCallback();
}
