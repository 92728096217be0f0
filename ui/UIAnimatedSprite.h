#pragma once
// UIAnimatedSprite: a sprite that steps through a strip of frames of its texture, left to right
// and then row by row downward, looping. Screens make it directly (no layout keyword names it);
// layouts animate pictures through animated icon descriptors.

#include <cstdint>

#include "ui/UISprite.h"

class TGDataReader;

class UIAnimatedSprite : public UISprite {
public:
    // Frame sizes and the first frame's corner are held to 10 bits (0 to 1023).
    static constexpr std::int32_t kMaxFrameValue = 1023;

    // The frames: `frameCount` frames of width x height, the first at (left, top); the sprite
    // shows the first. A rate of 0 or less never advances.
    void SetAnimation(std::int32_t frameCount, float framesPerSecond, std::int32_t left, std::int32_t top,
                      std::int32_t width, std::int32_t height);
    std::int32_t GetFrameCount() const { return frameCount_; }
    std::int32_t GetCurrentFrame() const { return frame_; }
    float GetFrameDuration() const { return frameDuration_; }

    // Adds the seconds to the time into the frame; past the frame's duration the time wraps and
    // the sprite moves one frame on (never more in one call), back to the first after the last.
    void Update(float seconds) override;

    // "IconName" (a descriptor of the owner's layout, whose picture and frames it takes, with its
    // size) and "Rotation", after the common attributes; rotation is enabled.
    void Load(TGDataReader& reader) override;

private:
    std::int32_t frameCount_ = 0;
    float frameDuration_ = 0.0f;
    std::int32_t frame_ = 0;
    float timeInFrame_ = 0.0f;
    std::int32_t firstLeft_ = 0;
    std::int32_t firstTop_ = 0;
    std::int32_t frameWidth_ = 0;
    std::int32_t frameHeight_ = 0;
    std::int32_t frameX_ = 0;
    std::int32_t frameY_ = 0;
};
