#pragma once
// UIPositionTransition: moves a control from where it stands to a target position over the
// transition's duration.

#include <cmath>
#include <cstdint>

#include "ui/UIArithmetic.h"
#include "ui/UIControl.h"
#include "ui/UITransition.h"

class UIPositionTransition : public UITransition {
public:
    UIPositionTransition() { stepKind_ = StepKind::kPosition; }

    void SetTo(std::int32_t x, std::int32_t y);
    std::int32_t GetToX() const { return toX_; }
    std::int32_t GetToY() const { return toY_; }

    // Nothing to run (true) when the control already stands at the target or there is no control;
    // a duration of 0 or less puts it there at once (true); else the run starts from the control's
    // position.
    bool Begin() override;
    // Position = from + (to - from) * elapsed / duration, each coordinate truncated toward zero.
    // Final, so that the list may step position runs through StepPosition directly.
    bool Step(float seconds) final { return StepPosition(seconds); }
    // The control stands at the target, then the callback runs.
    void Finish() override;

    // Step's work, inline for the list.
    bool StepPosition(float seconds) {
        if (Advance(seconds)) {
            return true;
        }
        const float t = elapsed_ / GetDuration();
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (std::fabs(t) <= plainCastBelow_) [[likely]] {
            x = static_cast<std::int32_t>(fromX_ + spanX_ * t);
            y = static_cast<std::int32_t>(fromY_ + spanY_ * t);
        } else {
            x = TruncateToInt32(fromX_ + spanX_ * t);
            y = TruncateToInt32(fromY_ + spanY_ * t);
        }
        // Whole pixels change far less often than frames come: a control is only moved when it
        // moves.
        UIControl* control = GetTarget();
        if (control != nullptr && (x != lastX_ || y != lastY_)) {
            lastX_ = x;
            lastY_ = y;
            control->SetPosition(x, y);
        }
        return false;
    }

private:
    // The start as floats, as the step computes with them, and to - from, kept at the start of a
    // run.
    float fromX_ = 0.0f;
    float fromY_ = 0.0f;
    float spanX_ = 0.0f;
    float spanY_ = 0.0f;
    // The position last given to the control.
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    std::int32_t toX_ = 0;
    std::int32_t toY_ = 0;
    // 1 when |from| + |span| of both coordinates stays inside the 32-bit range, else -1. While
    // |t| <= 1, |from + span * t| cannot exceed that sum (float rounding is monotonic), so a step
    // truncates with a plain cast and skips the saturating checks; other steps (and a NaN t) take
    // them.
    float plainCastBelow_ = -1.0f;
};
