#pragma once
// UIPositionTransition: moves a control from where it stands to a target position over the
// transition's duration.

#include <cstdint>

#include "ui/UITransition.h"

class UIPositionTransition : public UITransition {
public:
    void SetTo(std::int32_t x, std::int32_t y);
    std::int32_t GetToX() const { return toX_; }
    std::int32_t GetToY() const { return toY_; }

    // Nothing to run (true) when the control already stands at the target or there is no control;
    // a duration of 0 or less puts it there at once (true); else the run starts from the control's
    // position.
    bool Begin() override;
    // Position = from + (to - from) * elapsed / duration, each coordinate truncated toward zero.
    bool Step(float seconds) override;
    // The control stands at the target, then the callback runs.
    void Finish() override;

private:
    std::int32_t fromX_ = 0;
    std::int32_t fromY_ = 0;
    std::int32_t toX_ = 0;
    std::int32_t toY_ = 0;
    // to - from, kept as floats at the start of a run.
    float spanX_ = 0.0f;
    float spanY_ = 0.0f;
    // The position last given to the control.
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
};
