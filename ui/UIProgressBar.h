#pragma once
// UIProgressBar: the PROGRESSBAR control: a fraction from 0 to 1 shown as a "fill" picture and an
// "empty" picture sharing the bar's rectangle, each cut (not stretched) at the fraction.

#include <cstdint>

#include "ui/UIControl.h"

class UISprite;

class UIProgressBar : public UIControl {
public:
    // Fill directions.
    enum Direction : std::uint32_t { FROM_LEFT = 0, FROM_RIGHT = 1, FROM_BOTTOM = 2, FROM_TOP = 3 };

    // No pictures, fraction -1 (not yet set).
    UIProgressBar() = default;
    // Frees the pictures it owns.
    ~UIProgressBar() override;

    // Answers only the control type.
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_CONTROL; }
    // Releases both pictures' engine resources.
    void Release() override;

    // Stores the pictures with their texture rectangles as they are now, the direction (low 2
    // bits) and whether the bar frees them; the bar takes the fill picture's size; then fraction
    // 0.5 (forced).
    void SetIcons(UISprite* fill, UISprite* empty, std::uint32_t direction, bool owned);
    // Nothing when equal to the stored fraction unless forced. Held to 0-1 and stored; the
    // pictures are cut by the direction and placed.
    void SetFraction(float fraction, bool force = false);
    float GetFraction() const { return fraction_; }
    std::uint32_t GetDirection() const { return direction_; }
    UISprite* GetFill() const { return fill_; }
    UISprite* GetEmpty() const { return empty_; }

    // Places the pictures at the fraction's cut.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    void SetHidden(bool hidden) override;
    void SetAlpha(std::int32_t alpha) override;
    // After the common attributes: "FillIconName", "EmptyIconName"; then SetIcons (direction 0,
    // owned).
    void Load(TGDataReader& reader) override;
    // Fill, then empty; nothing when hidden or disabled.
    void Draw() override;

private:
    void FreeIcons();

    UISprite* fill_ = nullptr;
    UISprite* empty_ = nullptr;
    std::int32_t fillRect_[4] = {0, 0, 0, 0};
    std::int32_t emptyRect_[4] = {0, 0, 0, 0};
    float fraction_ = -1.0f;
    std::uint32_t direction_ = FROM_LEFT;
    bool owned_ = false;
};
