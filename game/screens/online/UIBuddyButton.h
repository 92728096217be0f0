#pragma once
// UIBuddyButton: a buddy row of the lobby's list: a button with four state pictures at its right
// end, centred in height, of which the current one is drawn over the button.

#include <array>
#include <cstdint>
#include <memory>

#include "ui/UIButton.h"

class UISprite;

class UIBuddyButton : public UIButton {
public:
    static constexpr std::int32_t kIconCount = 4;

    UIBuddyButton();
    ~UIBuddyButton() override;

    // Takes the four pictures (any may be null) and places them.
    void SetStateIcons(const std::array<UISprite*, kIconCount>& icons);
    UISprite* GetStateIcon(std::int32_t index) const;
    // The drawn picture; an index outside 0..3 draws the first.
    void SetCurrentIcon(std::int32_t index);
    std::int32_t GetCurrentIcon() const { return current_; }

    void Release() override;
    // The button, then every picture at x = right end - picture width, centred in height.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    void SetSize(std::int32_t width, std::int32_t height) override;
    void SetHidden(bool hidden) override;
    // The button, then the current picture (nothing while hidden or disabled).
    void Draw() override;

private:
    void PlaceIcons();

    std::array<std::unique_ptr<UISprite>, kIconCount> icons_;
    std::int32_t current_ = 0;
};
