/*
 * Keeps a value from 0 to 100 and places a tick picture along a track over a base picture.
 * SetValue holds the value to that range, stores it and re-places the tick through SetPosition.
 * ChangeValue wraps SetValue and calls the callback only on a real change. HandleInput steps the
 * value, HandleMouse starts and ends drags, and both HandleMouse and HandleKey map pointer points
 * to values through DragTo.
 */
#include "ui/UISliderBar.h"

#include <algorithm>
#include <cmath>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UISprite.h"

namespace {

// 64-bit sums of positions and offsets are held to the int32 range before narrowing, so they
// cannot wrap.
std::int32_t HoldSliderValue(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

UISliderBar::~UISliderBar() { FreeIcons(); }

void UISliderBar::FreeIcons() {
    // Each non-null picture is taken off the owner scene's update list. It is deleted only when
    // owned, and deleting a null pointer does nothing.
    for (UISprite* sprite : {base_, tick_}) {
        if (sprite != nullptr && GetOwner() != nullptr) {
            GetOwner()->RemoveFromUpdateList(sprite);
        }
        if (owned_) {
            delete sprite;
        }
    }
    base_ = nullptr;
    tick_ = nullptr;
}

void UISliderBar::Release() {
    for (UISprite* sprite : {base_, tick_}) {
        if (sprite != nullptr) {
            sprite->Release();
        }
    }
}

void UISliderBar::SetIcons(UISprite* base, UISprite* tick, bool owned) {
    // Passing the current pair again keeps the pictures instead of freeing them.
    if (base != base_ || tick != tick_) {
        FreeIcons();
    }
    base_ = base;
    tick_ = tick;
    owned_ = owned;
    if (base_ != nullptr) {
        UIControl::SetSize(base_->GetWidth(), base_->GetHeight());
    }
    SetHidden(IsHidden());
    // The initial value of -100 makes this first call differ from the stored value, so the tick is
    // placed.
    SetValue(50);
}

void UISliderBar::SetValue(std::int32_t value) {
    value = std::clamp(value, 0, 100);
    if (value == value_) {
        return;
    }
    value_ = value;
    if (base_ != nullptr && tick_ != nullptr) {
        SetPosition(GetX(), GetY());
    }
}

void UISliderBar::SetCallback(UISceneCallback callback, void* argument) {
    callback_ = callback;
    argument_ = argument;
}

void UISliderBar::SetTrack(std::int32_t horizontalStart, std::int32_t horizontalEnd, std::int32_t verticalOffset) {
    horizontalStart_ = horizontalStart;
    horizontalEnd_ = horizontalEnd;
    verticalOffset_ = verticalOffset;
    SetPosition(GetX(), GetY());
}

void UISliderBar::ChangeValue(std::int32_t value) {
    const std::int32_t before = value_;
    SetValue(value);
    // Example: at 100, a right step clamps back to 100, so nothing is stored and no callback runs.
    if (value_ != before && callback_ != nullptr) {
        callback_(GetOwner(), argument_);
    }
}

bool UISliderBar::DragTo(float x, float y) {
    // The point in the control's own layout space.
    const std::optional<UITransform> inverse = GetScreenTransform().Inverse();
    if (!inverse) {
        return false;
    }
    inverse->ApplyToPoint(x, y);
    const std::int64_t range = std::int64_t{horizontalEnd_} - horizontalStart_;
    const std::int32_t tickWidth = tick_ != nullptr ? tick_->GetWidth() : 0;
    // Non-finite points become 0, and others are held to plus or minus 4e18 so the int64
    // conversion stays in range.
    const double pointX = std::isfinite(x) ? std::clamp(static_cast<double>(x), -4e18, 4e18) : 0.0;
    // Example: x of 10, a track from 20 to 220, a tick 16 wide and a point at 134 give an offset
    // of 134 - 30 - 4 = 100. A step of 10 rounds it to (5 + 100) / 10 * 10 = 100, and the value
    // becomes 100 * 100 / 200 = 50. The rounding is in pixels and applies only inside the track.
    std::int64_t offset = static_cast<std::int64_t>(pointX) - (std::int64_t{GetX()} + horizontalStart_) - tickWidth / 4;
    if (offset < 0) {
        offset = 0;
    } else if (offset > range) {
        offset = std::max<std::int64_t>(range, 0);
    } else if (inputStep_ > 1) {
        offset = ((inputStep_ / 2 + offset) / inputStep_) * inputStep_;
    }
    // This is checked before the division, so a track whose end is not past its start never
    // changes the value.
    if (range <= 0) {
        return false;
    }
    const std::int32_t before = value_;
    ChangeValue(HoldSliderValue(offset * 100 / range));
    return value_ != before;
}

void UISliderBar::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    if (base_ == nullptr || tick_ == nullptr) {
        return;
    }
    base_->SetPosition(x, y);
    // max(value_, 0) puts the tick at the track start while the value is still -100. At 50 on a
    // 20-220 track, along is trunc(200 * 0.5) = 100, so the tick's x is x + 120.
    const double along = std::trunc((static_cast<double>(horizontalEnd_) - horizontalStart_) *
                                    (static_cast<double>(std::max(value_, 0)) * 0.01));
    tick_->SetPosition(HoldSliderValue(std::int64_t{x} + horizontalStart_ + static_cast<std::int64_t>(along)),
                       HoldSliderValue(std::int64_t{y} + verticalOffset_));
}

void UISliderBar::SetHidden(bool hidden) {
    UIControl::SetHidden(hidden);
    for (UISprite* sprite : {base_, tick_}) {
        if (sprite != nullptr) {
            sprite->SetHidden(hidden);
        }
    }
}

void UISliderBar::SetAlpha(std::int32_t alpha) {
    for (UISprite* sprite : {base_, tick_}) {
        if (sprite != nullptr) {
            sprite->SetAlpha(alpha);
        }
    }
}

void UISliderBar::Load(TGDataReader& reader) {
    UIFocusControl::Load(reader);
    TGScene* scene = GetOwner();
    UISprite* base = nullptr;
    UISprite* tick = nullptr;
    const char* name = nullptr;
    if (reader.ReadString("BaseIconName", name) && name != nullptr && scene != nullptr) {
        base = scene->CreateIconSprite(name);
    }
    name = nullptr;
    if (reader.ReadString("TickIconName", name) && name != nullptr && scene != nullptr) {
        tick = scene->CreateIconSprite(name);
    }
    reader.ReadInt("HorizontalStart", horizontalStart_);
    reader.ReadInt("HorizontalEnd", horizontalEnd_);
    reader.ReadInt("VerticalOffset", verticalOffset_);
    // An absent step reads as 0.1, which truncates to 0: such a slider only moves by dragging.
    float step = 0.1f;
    reader.ReadFloat("InputStep", step);
    // 2147483520 is the largest float below 2^31, so the conversion to int32 is defined;
    // non-finite steps become 0.
    inputStep_ = std::isfinite(step) ? static_cast<std::int32_t>(std::clamp(step, -2147483520.0f, 2147483520.0f)) : 0;
    SetIcons(base, tick, true);
}

void UISliderBar::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    for (UISprite* sprite : {base_, tick_}) {
        if (sprite != nullptr) {
            sprite->Draw();
        }
    }
}

bool UISliderBar::HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) {
    if (released || (code != INPUT_LEFT && code != INPUT_RIGHT)) {
        return UIFocusControl::HandleInput(code, released, a, b);
    }
    // The step is computed in 64 bits so a large input step cannot overflow. Example: a value of
    // 95 stepped right by 10 gives 105, which is clamped to 100.
    const std::int64_t step = code == INPUT_LEFT ? -std::int64_t{inputStep_} : std::int64_t{inputStep_};
    ChangeValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{value_} + step, 0, 100)));
    return true;
}

bool UISliderBar::HandleKey(std::int32_t x, std::int32_t y, std::int32_t state, std::int32_t moved) {
    if (!dragging_) {
        return false;
    }
    DragTo(static_cast<float>(x), static_cast<float>(y));
    return true;
}

bool UISliderBar::HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) {
    // Only kind 0 and events 1 to 4 are taken. Event 3 only ends dragging, and every taken event
    // returns true.
    if (kind != 0 || event < 1 || event > 4) {
        return false;
    }
    switch (event) {
        case 1:
        case 2:
            dragging_ = true;
            DragTo(x, y);
            break;
        case 4:
            dragging_ = false;
            DragTo(x, y);
            break;
        default:
            dragging_ = false;
            break;
    }
    return true;
}
