#pragma once
// UIIcon: the ICON control: shows one sprite made from an icon descriptor of its layout, laid out
// over the control's rectangle; its frames can change its colour.

#include <cstdint>
#include <memory>

#include "ui/UIControl.h"

class UISprite;

class UIIcon : public UIControl {
public:
    UIIcon();
    ~UIIcon() override;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ICON || typeId == TYPE_CONTROL; }
    void Release() override;

    // --- Sprite ---
    // Takes the sprite (null removes it): it takes the old sprite's position, the old one is
    // deleted, and the new one is laid out over the control.
    void SetIcon(UISprite* sprite);
    UISprite* GetSprite() const { return sprite_.get(); }
    // The control takes the sprite's picture size.
    void FitToSprite();
    void SetMirror(std::uint32_t mode);
    std::uint32_t GetMirror() const { return mirror_; }

    // --- Control ---
    void SetSize(std::int32_t width, std::int32_t height) override;
    void SetPosition(std::int32_t x, std::int32_t y) override;
    // The sprite's colour; opaque white without a sprite.
    void SetColor(const float (&color)[4]) override;
    void GetColor(float (&color)[4]) const override;
    void SetAlpha(std::int32_t alpha) override;
    // After the common attributes: "IconName" (none: no sprite, nothing more is read), "Mirror",
    // "Color" ((0, 0, 0, 0) when absent); an animated picture puts the icon on the layout's update
    // list.
    void Load(TGDataReader& reader) override;
    // Steps an animated sprite.
    void Update(float seconds) override;
    // The sprite, unless the control is hidden or disabled.
    void Draw() override;
    std::unique_ptr<UIChangeRecord> CreateRecord() override;
    // The base fields and the colour.
    std::unique_ptr<UIChangeRecord> CaptureRecord() override;

private:
    std::unique_ptr<UISprite> sprite_;
    std::uint32_t mirror_ = 0;
};
