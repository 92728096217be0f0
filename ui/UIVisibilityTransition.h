#pragma once
// UIVisibilityTransition: shows or hides a control by fading its alpha over the transition's
// duration.

#include "ui/UITransition.h"

class UIVisibilityTransition : public UITransition {
public:
    void SetHiddenTarget(bool hidden) { hidden_ = hidden; }
    bool GetHiddenTarget() const { return hidden_; }
    float GetAlpha() const { return alpha_; }

    // Nothing to run (true) when the control's hidden flag already equals the target or there is
    // no control; a duration of 0 or less finishes at once (true). Otherwise the fade runs at 255
    // per duration: showing starts at alpha 0, hiding at 255 falling; the control is made visible
    // and takes the start alpha, so it stays visible while it fades out.
    bool Begin() override;
    // Alpha += seconds * rate; the control takes it truncated to an integer.
    bool Step(float seconds) override;
    // The control's alpha goes back to 255, then its hidden flag takes the target, then the
    // callback runs.
    void Finish() override;

private:
    bool hidden_ = false;
    float alpha_ = 0.0f;
    float rate_ = 0.0f;
};
