/*
 * Draws a progress bar as two sprites, fill and empty, that divide the control's rectangle at a
 * fraction from 0 to 1. SetIcons stores each sprite's full texture rect as origin and extent and
 * makes the control the fill's size. SetFraction crops and sizes both sprites from those stored
 * rects, then SetPosition places them side by side. The direction decides which edge the fill
 * grows from. Load creates both sprites through the owning scene and marks them owned, so
 * FreeIcons deletes them.
 */
#include "ui/UIProgressBar.h"

#include <algorithm>
#include <cmath>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UISprite.h"

namespace {

// trunc(value * f), held to the 32-bit range.
std::int32_t Cut(std::int32_t value, float f) {
    // The product is taken in double and clamped, so no value and factor can overflow the cast;
    // Cut(200, 0.25f) is 50 and Cut(7, 0.5f) is 3.
    const double cut = std::trunc(static_cast<double>(value) * static_cast<double>(f));
    return static_cast<std::int32_t>(std::clamp(cut, -2147483648.0, 2147483647.0));
}

void TakeRect(const UISprite* sprite, std::int32_t (&rect)[4]) {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (sprite != nullptr) {
        sprite->GetTextureRect(x1, y1, x2, y2);
    }
    rect[0] = x1;
    rect[1] = y1;
    // The sprite's corner pair becomes origin plus width and height; a null sprite gives all
    // zeros.
    rect[2] = x2 - x1;
    rect[3] = y2 - y1;
}

}  // namespace

UIProgressBar::~UIProgressBar() { FreeIcons(); }

void UIProgressBar::FreeIcons() {
    // Every sprite leaves the scene's update list, but only owned sprites are deleted.
    for (UISprite* sprite : {fill_, empty_}) {
        if (sprite != nullptr && GetOwner() != nullptr) {
            GetOwner()->RemoveFromUpdateList(sprite);
        }
        if (owned_) {
            delete sprite;
        }
    }
    fill_ = nullptr;
    empty_ = nullptr;
}

void UIProgressBar::Release() {
    for (UISprite* sprite : {fill_, empty_}) {
        if (sprite != nullptr) {
            sprite->Release();
        }
    }
}

void UIProgressBar::SetIcons(UISprite* fill, UISprite* empty, std::uint32_t direction, bool owned) {
    if (fill != fill_ || empty != empty_) {
        FreeIcons();
    }
    fill_ = fill;
    empty_ = empty;
    TakeRect(fill_, fillRect_);
    TakeRect(empty_, emptyRect_);
    // Only the low two bits are kept; any value other than FROM_LEFT, FROM_RIGHT or FROM_BOTTOM
    // takes the switch's default, where the fill sits at the top and the empty part below it.
    direction_ = direction & 3;
    owned_ = owned;
    if (fill_ != nullptr) {
        UIControl::SetSize(fill_->GetWidth(), fill_->GetHeight());
    }
    // Passes the bar's current hidden flag on to the new sprites.
    SetHidden(IsHidden());
    // Forced, so the crops are worked out for the new sprites even when the fraction is already
    // 0.5.
    SetFraction(0.5f, true);
}

void UIProgressBar::SetFraction(float fraction, bool force) {
    if (fraction == fraction_ && !force) {
        return;
    }
    // A value that is no number counts as empty.
    fraction_ = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    if (fill_ == nullptr) {
        return;
    }
    const float f = fraction_;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    const std::int32_t(&fr)[4] = fillRect_;
    const std::int32_t(&er)[4] = emptyRect_;
    std::int32_t fillWidth = width;
    std::int32_t fillHeight = height;
    // FROM_LEFT with a 200-pixel bar, a 100-texel texture and f 0.25 gives a fill texture 25 wide
    // drawn 50 wide. The empty texture starts 25 texels in and is 75 wide, and the empty sprite is
    // sized 150.
    switch (direction_) {
        case FROM_LEFT:
            fill_->SetTextureRect(fr[0], fr[1], Cut(fr[2], f), fr[3]);
            fillWidth = Cut(width, f);
            if (empty_ != nullptr) {
                empty_->SetTextureRect(er[0] + Cut(er[2], f), er[1], Cut(er[2], 1.0f - f), er[3]);
            }
            break;
        case FROM_RIGHT:
            fill_->SetTextureRect(fr[0] + Cut(fr[2], 1.0f - f), fr[1], Cut(fr[2], f), fr[3]);
            fillWidth = Cut(width, f);
            if (empty_ != nullptr) {
                empty_->SetTextureRect(er[0], er[1], Cut(er[2], 1.0f - f), er[3]);
            }
            break;
        case FROM_BOTTOM:
            fill_->SetTextureRect(fr[0], fr[1] + Cut(fr[3], 1.0f - f), fr[2], Cut(fr[3], f));
            fillHeight = Cut(height, f);
            if (empty_ != nullptr) {
                empty_->SetTextureRect(er[0], er[1], er[2], Cut(er[3], 1.0f - f));
            }
            break;
        default:
            fill_->SetTextureRect(fr[0], fr[1], fr[2], Cut(fr[3], f));
            fillHeight = Cut(height, f);
            if (empty_ != nullptr) {
                empty_->SetTextureRect(er[0], er[1] + Cut(er[3], f), er[2], Cut(er[3], 1.0f - f));
            }
            break;
    }
    fill_->SetSize(fillWidth, fillHeight);
    if (empty_ != nullptr) {
        if (direction_ == FROM_LEFT || direction_ == FROM_RIGHT) {
            empty_->SetSize(width - fillWidth, height);
        } else {
            empty_->SetSize(width, height - fillHeight);
        }
    }
    // The sprites' places depend on the fraction, so they are set again at the bar's current
    // position.
    SetPosition(GetX(), GetY());
}

void UIProgressBar::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    if (fill_ == nullptr) {
        return;
    }
    const float f = std::max(fraction_, 0.0f);
    const auto at = [](std::int32_t base, std::int32_t offset) {
        // The offset is added in 64 bits and clamped, so a bar near the edge of the 32-bit range
        // cannot wrap around.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{base} + offset, INT32_MIN, INT32_MAX));
    };
    std::int32_t fillX = x, fillY = y, emptyX = x, emptyY = y;
    switch (direction_) {
        case FROM_LEFT:
            // The empty part starts where the fill ends: at x 10 with width 200 and f 0.25 it
            // stands at 60.
            emptyX = at(x, Cut(GetWidth(), f));
            break;
        case FROM_RIGHT:
            fillX = at(x, Cut(GetWidth(), 1.0f - f));
            break;
        case FROM_BOTTOM:
            fillY = at(y, Cut(GetHeight(), 1.0f - f));
            break;
        default:
            emptyY = at(y, Cut(GetHeight(), f));
            break;
    }
    fill_->SetPosition(fillX, fillY);
    if (empty_ != nullptr) {
        empty_->SetPosition(emptyX, emptyY);
    }
}

void UIProgressBar::SetHidden(bool hidden) {
    UIControl::SetHidden(hidden);
    for (UISprite* sprite : {fill_, empty_}) {
        if (sprite != nullptr) {
            sprite->SetHidden(hidden);
        }
    }
}

void UIProgressBar::SetAlpha(std::int32_t alpha) {
    for (UISprite* sprite : {fill_, empty_}) {
        if (sprite != nullptr) {
            sprite->SetAlpha(alpha);
        }
    }
}

void UIProgressBar::Load(TGDataReader& reader) {
    UIControl::Load(reader);
    TGScene* scene = GetOwner();
    UISprite* fill = nullptr;
    UISprite* empty = nullptr;
    const char* name = nullptr;
    // A sprite is made only when its name is read, is not null and the bar has an owner; otherwise
    // it stays null. With a null fill, SetFraction and SetPosition do nothing more.
    if (reader.ReadString("FillIconName", name) && name != nullptr && scene != nullptr) {
        fill = scene->CreateIconSprite(name);
    }
    name = nullptr;
    if (reader.ReadString("EmptyIconName", name) && name != nullptr && scene != nullptr) {
        empty = scene->CreateIconSprite(name);
    }
    // A loaded bar always fills from the left and owns its sprites.
    SetIcons(fill, empty, FROM_LEFT, true);
}

void UIProgressBar::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    for (UISprite* sprite : {fill_, empty_}) {
        if (sprite != nullptr) {
            sprite->Draw();
        }
    }
}
