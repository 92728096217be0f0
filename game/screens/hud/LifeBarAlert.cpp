/*
 * Fraction computes the bar's fill. Update turns that fill into a per-frame blink and sound state,
 * and Stop clears it whenever the player is down or above the threshold.
 */
#include "game/screens/hud/LifeBarAlert.h"

#include <algorithm>
#include <cmath>

float LifeBarAlert::Fraction(bool down, float downTime, float recoveryTime, std::int32_t hitPoints,
                             std::int32_t maxHitPoints) {
    float fraction = 1.0f;
    if (down) {
        if (recoveryTime > 0.0f) {
            fraction = 1.0f - downTime / recoveryTime;
        }
    } else if (maxHitPoints > 0) {
        fraction = static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints);
    }
    // NaN or infinity, such as 0/0 time, gives a full bar. While down, 3 s into a 4 s recovery
    // gives 0.25.
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 1.0f;
}

void LifeBarAlert::Stop() {
    alert_ = false;
    shown_ = true;
}

bool LifeBarAlert::Update(bool down, float fraction, float frameTime) {
    if (down || fraction > kAlertFraction) {
        Stop();
        return false;
    }
    if (!alert_) {
        alert_ = true;
        clock_ = 0.0f;
        shown_ = true;
        soundsLeft_ = kFurtherSounds;
        return true;
    }
    // With 0.1 s frames, the clock reads 0.1 and 0.2 (shown), then 0.3 to 0.5 (hidden, since 0.5
    // is not above the period). At 0.6 it wraps to about 0.1, shows the bar again and plays one of
    // the four further sounds.
    clock_ += frameTime;
    bool sound = false;
    if (clock_ > kBlinkPeriod) {
        // fmod keeps the remainder past the period, so long frames keep the blink in step instead
        // of restarting it.
        clock_ = std::fmod(clock_, kBlinkPeriod);
        shown_ = true;
        if (soundsLeft_ > 0) {
            --soundsLeft_;
            sound = true;
        }
    } else if (clock_ > kShownPart) {
        shown_ = false;
    }
    return sound;
}
