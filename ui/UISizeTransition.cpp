/*
 * Changes a control's size from the size recorded at Begin to a stored target. Each Step
 * interpolates from that recorded start rather than adding to the current size, and Finish sets
 * the exact target before the callback.
 */
#include "ui/UISizeTransition.h"

#include "ui/UIArithmetic.h"
#include "ui/UIControl.h"

namespace {

// to - from as a float (the distance of two 32-bit values may not fit 32 bits).
float SizeSpan(std::int32_t from, std::int32_t to) { return static_cast<float>(static_cast<double>(to) - from); }

}  // namespace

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
    // t is elapsed_ over the duration. Example: a width from 100 to 200 with t at 0.25 gives 100 +
    // 100 * 0.25 = 125. The span is taken through double because a distance such as INT32_MIN to
    // INT32_MAX does not fit in 32 bits.
    const float t = elapsed_ / GetDuration();
    const std::int32_t w = TruncateToInt32(static_cast<float>(fromWidth_) + SizeSpan(fromWidth_, toWidth_) * t);
    const std::int32_t h = TruncateToInt32(static_cast<float>(fromHeight_) + SizeSpan(fromHeight_, toHeight_) * t);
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
