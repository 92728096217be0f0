/*
 * Shows one owned sprite laid over the control's rectangle. The SetPosition and SetSize overrides
 * pass each geometry change on to the sprite, while colour and alpha live only in the sprite. Load
 * reads the common attributes and builds the sprite from the scene's icon descriptor. It then
 * applies the mirror mode and colour, and an animated sprite puts the icon on the scene's update
 * list so that Update steps it. CaptureRecord adds the sprite's colour to the base record, and
 * CreateRecord makes the icon record type that holds it.
 */
#include "ui/UIIcon.h"

#include <algorithm>

#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIAnimatedSprite.h"
#include "ui/UIColor.h"
#include "ui/UIIconChangeRecord.h"
#include "ui/UIIconDesc.h"
#include "ui/UISprite.h"

UIIcon::UIIcon() = default;
UIIcon::~UIIcon() = default;

void UIIcon::Release() {
    if (sprite_ != nullptr) {
        sprite_->Release();
    }
}

void UIIcon::SetIcon(UISprite* sprite) {
    // Ownership is taken at once. Assigning to sprite_ deletes the previous sprite.
    std::unique_ptr<UISprite> incoming(sprite);
    if (incoming != nullptr && sprite_ != nullptr) {
        incoming->SetPosition(sprite_->GetX(), sprite_->GetY());
    }
    sprite_ = std::move(incoming);
    // The sprite is then laid over the control's own rectangle with the icon's mirror mode, so
    // this position replaces whatever it was given above.
    if (sprite_ != nullptr) {
        sprite_->SetMirror(mirror_);
        sprite_->SetPosition(GetX(), GetY());
        sprite_->SetSize(GetWidth(), GetHeight());
    }
}

void UIIcon::FitToSprite() {
    if (sprite_ != nullptr) {
        SetSize(sprite_->GetImageWidth(), sprite_->GetImageHeight());
    }
}

void UIIcon::SetMirror(std::uint32_t mode) {
    // Only the low three bits are kept, so 9 becomes 1.
    mirror_ = mode & 7;
    if (sprite_ != nullptr) {
        sprite_->SetMirror(mirror_);
    }
}

void UIIcon::SetSize(std::int32_t width, std::int32_t height) {
    UIControl::SetSize(width, height);
    if (sprite_ != nullptr) {
        sprite_->SetSize(width, height);
    }
}

void UIIcon::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    if (sprite_ != nullptr) {
        sprite_->SetPosition(x, y);
    }
}

void UIIcon::SetColor(const float (&color)[4]) {
    if (sprite_ != nullptr) {
        sprite_->SetColor(color);
    }
}

void UIIcon::GetColor(float (&color)[4]) const {
    if (sprite_ != nullptr) {
        sprite_->GetColor(color);
    } else {
        // Without a sprite the colour reads as opaque white (1, 1, 1, 1), which is also what a
        // captured record holds.
        std::fill(std::begin(color), std::end(color), 1.0f);
    }
}

void UIIcon::SetAlpha(std::int32_t alpha) {
    if (sprite_ != nullptr) {
        sprite_->SetAlpha(alpha);
    }
}

void UIIcon::Load(TGDataReader& reader) {
    UIControl::Load(reader);
    const char* iconName = nullptr;
    reader.ReadString("IconName", iconName);
    if (iconName == nullptr) {
        return;
    }
    const TGScene* scene = GetOwner();
    const UIIconDesc* icon = scene != nullptr ? scene->FindIcon(iconName) : nullptr;
    // An unknown name or a missing scene passes null, which deletes any previous sprite and ends
    // the load.
    SetIcon(icon != nullptr ? icon->CreateSprite() : nullptr);
    if (sprite_ == nullptr) {
        return;
    }
    // Mirror stays 0 when absent. A negative value is cast to unsigned and then masked by
    // SetMirror.
    std::int32_t mirror = 0;
    reader.ReadInt("Mirror", mirror);
    SetMirror(static_cast<std::uint32_t>(mirror));
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UIReadColor(reader, "Color", color);
    sprite_->SetColor(color);
    // Passes the control's loaded rectangle through the overrides so the sprite matches it.
    SetPosition(GetX(), GetY());
    SetSize(GetWidth(), GetHeight());
    // Only an animated sprite needs stepping, so only then does the scene call Update.
    if (dynamic_cast<UIAnimatedSprite*>(sprite_.get()) != nullptr && GetOwner() != nullptr) {
        GetOwner()->AddToUpdateList(this);
    }
}

void UIIcon::Update(float seconds) {
    if (sprite_ != nullptr) {
        sprite_->Update(seconds);
    }
}

void UIIcon::Draw() {
    if (!IsHiddenOrDisabled() && sprite_ != nullptr) {
        sprite_->Draw();
    }
}

std::unique_ptr<UIChangeRecord> UIIcon::CreateRecord() { return std::make_unique<UIIconChangeRecord>(this); }

std::unique_ptr<UIChangeRecord> UIIcon::CaptureRecord() {
    // The cast takes the record to be the UIIconChangeRecord that CreateRecord makes. The colour
    // goes through GetColor, so an icon without a sprite records white.
    std::unique_ptr<UIChangeRecord> record = UIControl::CaptureRecord();
    float color[4] = {};
    GetColor(color);
    static_cast<UIIconChangeRecord*>(record.get())->SetColor(color);
    return record;
}
