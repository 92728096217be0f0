/*
 * Animates a sprite by moving its texture rectangle across a grid of frames within one texture.
 * Load takes the picture from an icon descriptor in the owner scene. When that descriptor is also
 * an animated one, Load calls SetAnimation, which resets playback to the first frame. Update then
 * adds up elapsed time and steps the rectangle one frame at a time. Load also adds the sprite to
 * the owner's update list.
 */
#include "ui/UIAnimatedSprite.h"

#include <algorithm>
#include <cmath>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIDrawModule.h"
#include "ui/UIStaticIconDesc.h"

namespace {

// Holds frame corners and sizes to 0..kMaxFrameValue, so a negative layout value becomes 0 and
// 5000 becomes 1023.
std::int32_t Clamp10(std::int32_t value) { return std::clamp(value, 0, UIAnimatedSprite::kMaxFrameValue); }

}  // namespace

void UIAnimatedSprite::SetAnimation(std::int32_t frameCount, float framesPerSecond, std::int32_t left, std::int32_t top,
                                    std::int32_t width, std::int32_t height) {
    frameCount_ = std::max(frameCount, 0);
    // A rate that is zero, negative, NaN or infinite gives a duration of 0, which Update treats as
    // never advancing; 4 frames per second gives 0.25 seconds.
    frameDuration_ = framesPerSecond > 0.0f && std::isfinite(framesPerSecond) ? 1.0f / framesPerSecond : 0.0f;
    firstLeft_ = Clamp10(left);
    firstTop_ = Clamp10(top);
    frameWidth_ = Clamp10(width);
    frameHeight_ = Clamp10(height);
    frame_ = 0;
    timeInFrame_ = 0.0f;
    frameX_ = firstLeft_;
    frameY_ = firstTop_;
    SetTextureRect(frameX_, frameY_, frameWidth_, frameHeight_);
}

void UIAnimatedSprite::Update(float seconds) {
    if (frameDuration_ <= 0.0f || frameCount_ <= 0 || !std::isfinite(seconds)) {
        return;
    }
    timeInFrame_ += seconds;
    // Time exactly equal to the duration still shows the current frame. With a duration of 0.1,
    // 0.08 plus 0.05 gives 0.13; fmod below leaves 0.03, and the frame steps once.
    if (timeInFrame_ <= frameDuration_) {
        return;
    }
    timeInFrame_ = std::fmod(timeInFrame_, frameDuration_);
    ++frame_;
    if (frame_ < frameCount_) {
        std::uint32_t textureWidth = 0;
        std::uint32_t textureHeight = 0;
        UIDrawModule::GetTextureSize(GetTexture(), textureWidth, textureHeight);
        frameX_ += frameWidth_;
        // If the next frame would cross the texture's right edge, the row restarts at x 0 (not at
        // firstLeft_), one frame height lower; past the bottom it returns to y 0. With a 256-wide
        // texture, 64-wide frames and firstLeft_ 128, frames sit at x 128, then 192, then 0 on the
        // next row.
        if (frameX_ + frameWidth_ > static_cast<std::int64_t>(textureWidth)) {
            frameX_ = 0;
            frameY_ += frameHeight_;
            if (frameY_ + frameHeight_ > static_cast<std::int64_t>(textureHeight)) {
                frameY_ = 0;
            }
        }
    } else {
        // After the last frame the rectangle goes back to the first frame's corner, wherever the
        // grid had wrapped to.
        frame_ = 0;
        frameX_ = firstLeft_;
        frameY_ = firstTop_;
    }
    SetTextureRect(frameX_, frameY_, frameWidth_, frameHeight_);
}

void UIAnimatedSprite::Load(TGDataReader& reader) {
    UIControl::Load(reader);
    const char* iconName = nullptr;
    reader.ReadString("IconName", iconName);
    float rotation = 0.0f;
    reader.ReadFloat("Rotation", rotation);
    const TGScene* scene = GetOwner();
    const UIIconDesc* found = scene != nullptr && iconName != nullptr ? scene->FindIcon(iconName) : nullptr;
    const auto* icon = dynamic_cast<const UIStaticIconDesc*>(found);
    if (icon == nullptr) {
        return;
    }
    // For a plain static descriptor frameCount_ is not touched, and it defaults to 0, so Update
    // returns at once and the icon's rectangle stays fixed.
    SetImage(icon->GetTexture(), icon->GetLeft(), icon->GetTop(), icon->GetWidth(), icon->GetHeight());
    if (const auto* animated = dynamic_cast<const UIAnimatedIconDesc*>(icon)) {
        SetAnimation(animated->GetFrameCount(), animated->GetFramesPerSecond(), icon->GetLeft(), icon->GetTop(),
                     icon->GetWidth(), icon->GetHeight());
    }
    SetSize(icon->GetWidth(), icon->GetHeight());
    EnableRotation(true);
    SetRotation(rotation);
    if (TGScene* owner = GetOwner()) {
        owner->AddToUpdateList(this);
    }
}
