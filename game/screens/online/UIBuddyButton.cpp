/*
 * Extends a button with four owned state sprites. SetStateIcons takes ownership of them. Every
 * move, resize or hide of the button is passed on to the sprites through PlaceIcons or SetHidden,
 * so they stay at the right edge and share its visibility. Draw adds only the current sprite.
 */
#include "game/screens/online/UIBuddyButton.h"

#include "ui/UISprite.h"

UIBuddyButton::UIBuddyButton() = default;

UIBuddyButton::~UIBuddyButton() = default;

void UIBuddyButton::SetStateIcons(const std::array<UISprite*, kIconCount>& icons) {
    for (std::int32_t i = 0; i < kIconCount; ++i) {
        // reset deletes any sprite held before, so the button owns the new pointers and must not
        // be given one owned elsewhere.
        icons_[static_cast<std::size_t>(i)].reset(icons[static_cast<std::size_t>(i)]);
    }
    PlaceIcons();
    // Re-applies the button's own hidden state so the new sprites start hidden or shown along with
    // it.
    SetHidden(IsHidden());
}

UISprite* UIBuddyButton::GetStateIcon(std::int32_t index) const {
    return index >= 0 && index < kIconCount ? icons_[static_cast<std::size_t>(index)].get() : nullptr;
}

void UIBuddyButton::SetCurrentIcon(std::int32_t index) { current_ = index >= 0 && index < kIconCount ? index : 0; }

void UIBuddyButton::Release() {
    for (auto& icon : icons_) {
        icon.reset();
    }
    UIButton::Release();
}

void UIBuddyButton::PlaceIcons() {
    for (auto& icon : icons_) {
        if (icon != nullptr) {
            // Example: a button at x 100, y 50, width 200, height 30 with a 16 by 16 sprite places
            // it at (284, 57); the vertical offset uses integer division.
            icon->SetPosition(GetX() + GetWidth() - icon->GetWidth(), GetY() + (GetHeight() - icon->GetHeight()) / 2);
        }
    }
}

void UIBuddyButton::SetPosition(std::int32_t x, std::int32_t y) {
    UIButton::SetPosition(x, y);
    PlaceIcons();
}

void UIBuddyButton::SetSize(std::int32_t width, std::int32_t height) {
    UIButton::SetSize(width, height);
    PlaceIcons();
}

void UIBuddyButton::SetHidden(bool hidden) {
    UIButton::SetHidden(hidden);
    for (auto& icon : icons_) {
        if (icon != nullptr) {
            icon->SetHidden(hidden);
        }
    }
}

void UIBuddyButton::Draw() {
    UIButton::Draw();
    if (IsHidden() || GetState() == STATE_DISABLED) {
        return;
    }
    if (UISprite* icon = GetStateIcon(current_); icon != nullptr) {
        icon->Draw();
    }
}
