#pragma once
// UIColorTransition: changes a control's colour from a start colour to a target colour over the
// transition's duration (a button's highlight pulse, an icon's colour change in a frame).

#include "ui/UITransition.h"

class UIColorTransition : public UITransition {
public:
    // Also copies the control's current colour into the start colour.
    void SetTarget(UIControl* control) override;
    void SetFrom(const float (&color)[4]);
    void SetTo(const float (&color)[4]);
    const float (&GetFrom() const)[4] { return from_; }
    const float (&GetTo() const)[4] { return to_; }

    // Nothing to run (true) when the control's colour already equals the target in all four
    // channels or there is no control; a duration of 0 or less finishes at once; else ready.
    bool Begin() override;
    // t = elapsed / duration clamped to [0, 1]; each channel = from + (to - from) * t.
    bool Step(float seconds) override;
    // The control takes the target colour, then the callback runs.
    void Finish() override;

private:
    float from_[4] = {};
    float to_[4] = {};
};
