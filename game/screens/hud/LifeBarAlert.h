#pragma once
// LifeBarAlert: the life bar's fill and its alert: at a quarter of the hit points or less the bar
// blinks twice a second and "RedAlert" sounds, at most five times an alert.

#include <cstdint>

// Main thread only.
class LifeBarAlert {
public:
    static constexpr float kAlertFraction = 0.25f;
    static constexpr float kBlinkPeriod = 0.5f;
    static constexpr float kShownPart = 0.25f;
    // Sounds after the first of an alert.
    static constexpr std::int32_t kFurtherSounds = 4;
    static constexpr const char* kSound = "RedAlert";

    // The bar's fill, 0 to 1: while down, how far the recovery has come; otherwise the hit points
    // over their maximum. A recovery time or maximum of 0 or less gives a full bar.
    static float Fraction(bool down, float downTime, float recoveryTime, std::int32_t hitPoints,
                          std::int32_t maxHitPoints);

    // One frame at the fill; true when the alert sound plays this frame. A down player never
    // alerts.
    bool Update(bool down, float fraction, float frameTime);
    void Stop();

    bool IsAlert() const { return alert_; }
    bool IsBarShown() const { return shown_; }
    std::int32_t GetSoundsLeft() const { return soundsLeft_; }

private:
    bool alert_ = false;
    bool shown_ = true;
    float clock_ = 0.0f;
    std::int32_t soundsLeft_ = 0;
};
