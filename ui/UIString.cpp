/*
 * Keeps one text together with its font, colour, justification, wrap and shadow settings, and a
 * text rectangle that mirrors the control's position and size. Setup, Create and Load fill these
 * settings, while the SetSize and SetPosition overrides copy each change of the control's geometry
 * into the rectangle. Draw hands that rectangle, the colours and the tag mode to the font
 * manager's cached font. Texts set through SetText have their tags interpreted, whereas
 * SetPlayerText turns tags off so every character is drawn as it stands.
 */
#include "ui/UIString.h"

#include <algorithm>
#include <new>

#include "framework/data/TGDataReader.h"
#include "framework/data/TGStringTable.h"
#include "ui/TGScene.h"
#include "ui/UIColor.h"
#include "ui/UIDraw.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"

namespace {

// Each byte becomes one code unit of the same value; the unsigned char cast keeps bytes above 127
// from sign-extending, so byte 0xE9 becomes 0x00E9 and not 0xFFE9.
std::u16string Widen(const char* text) {
    std::u16string wide;
    if (text != nullptr) {
        for (const char* c = text; *c != '\0'; ++c) {
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        }
    }
    return wide;
}

}  // namespace

void UIString::Setup(std::int32_t font, const UITextRect& rect, const float (&color)[4], bool wrap,
                     std::int32_t justification) {
    UITextRect placed = rect;
    // A zero dimension means the whole screen: with a screen 800 wide, a width of 0 becomes 800.
    if (placed.width == 0) {
        placed.width = UIDraw::GetScreenWidth();
    }
    if (placed.height == 0) {
        placed.height = UIDraw::GetScreenHeight();
    }
    // The base setters are called directly, and rect_ is then taken from placed in one assignment.
    UIControl::SetPosition(placed.x, placed.y);
    UIControl::SetSize(placed.width, placed.height);
    rect_ = placed;
    SetFont(static_cast<std::uint32_t>(font));
    justification_ = justification;
    SetColor(color);
    SetWrap(wrap);
}

std::unique_ptr<UIString> UIString::Create(std::u16string_view text, std::int32_t font, const UITextRect& rect,
                                           const float (&color)[4], bool wrap, std::int32_t justification) {
    // On allocation failure the null pointer is returned without SetText or Setup.
    std::unique_ptr<UIString> string(new (std::nothrow) UIString);
    if (string != nullptr) {
        // The text is set first, so tags are on; Setup changes only geometry and look, never the
        // text.
        string->SetText(text);
        string->Setup(font, rect, color, wrap, justification);
    }
    return string;
}

std::unique_ptr<UIString> UIString::Create(const char* text, std::int32_t font, const UITextRect& rect,
                                           const float (&color)[4], bool wrap, std::int32_t justification) {
    return Create(Widen(text), font, rect, color, wrap, justification);
}

void UIString::SetText(std::u16string_view text) {
    text_.assign(text);
    // Tags go back on, so a control that last showed player text reads tags again.
    tags_ = UITextTags::ON;
}

void UIString::SetText(const char* text) { SetText(Widen(text)); }

void UIString::SetPlayerText(std::u16string_view text) {
    text_.assign(text);
    tags_ = UITextTags::OFF;
}

std::int32_t UIString::GetTextWidth() const {
    return UIFontManager::Instance().GetTextWidth(text_, static_cast<std::int32_t>(GetFont()), tags_);
}

// Only the wrap bit changes; the drop-shadow bit is kept.
void UIString::SetWrap(bool on) { flags_ = on ? (flags_ | FLAG_WRAP) : (flags_ & ~FLAG_WRAP); }

void UIString::SetShadowOffset(std::int32_t offset) {
    // An offset of 0 or less is stored as 0, so GetShadowOffset and HasDropShadow always agree.
    if (offset > 0) {
        shadowOffset_ = offset;
        flags_ |= FLAG_DROP_SHADOW;
    } else {
        shadowOffset_ = 0;
        flags_ &= static_cast<std::uint8_t>(~FLAG_DROP_SHADOW);
    }
}

void UIString::SetShadowColor(const float (&color)[4]) { std::copy(std::begin(color), std::end(color), shadowColor_); }

void UIString::GetShadowColor(float (&color)[4]) const {
    std::copy(std::begin(shadowColor_), std::end(shadowColor_), color);
}

void UIString::SetSize(std::int32_t width, std::int32_t height) {
    UIControl::SetSize(width, height);
    // The values are read back from the control rather than taken from the arguments, so whatever
    // the base stores is what the text rectangle gets.
    rect_.width = GetWidth();
    rect_.height = GetHeight();
}

void UIString::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    rect_.x = GetX();
    rect_.y = GetY();
}

void UIString::SetColor(const float (&color)[4]) { std::copy(std::begin(color), std::end(color), color_); }

void UIString::GetColor(float (&color)[4]) const { std::copy(std::begin(color_), std::end(color_), color); }

// 0.003921569 is 1/255: 255 gives 1.0 and 128 about 0.502; there is no clamp, so values outside 0
// to 255 give an alpha outside 0 to 1.
void UIString::SetAlpha(std::int32_t alpha) { color_[3] = static_cast<float>(alpha) * 0.003921569f; }

void UIString::Load(TGDataReader& reader) {
    UIControl::Load(reader);
    const char* key = nullptr;
    // Without the key the text stays as it was; a key with no scene, table or entry sets the empty
    // text.
    if (reader.ReadString("StringText", key) && key != nullptr) {
        const TGScene* scene = GetOwner();
        const TGStringTable* table = scene != nullptr ? scene->GetStringTable() : nullptr;
        const char16_t* text = table != nullptr ? table->Lookup(key).text.GetBuffer() : nullptr;
        SetText(text != nullptr ? std::u16string_view(text) : std::u16string_view());
    }
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UIReadColor(reader, "TextColor", color);
    SetColor(color);
    // Left justification when "Justification" is absent.
    std::int32_t justification = UI_JUSTIFY_LEFT;
    reader.ReadInt("Justification", justification);
    justification_ = justification;
    std::int32_t shadowOffset = 0;
    reader.ReadInt("ShadowOffset", shadowOffset);
    // Through SetShadowOffset so the drop-shadow flag follows the loaded offset.
    SetShadowOffset(shadowOffset);
    UIReadColor(reader, "ShadowColor", shadowColor_);
    SetWrap(true);
    // Passing the current position through the override copies it into the text rectangle.
    SetPosition(GetX(), GetY());
    // Sizes are layout pixels, so the base font measures them.
    const UIFont* font = UIFontManager::Instance().GetFont(static_cast<std::int32_t>(GetFont()), true);
    // AutoSize takes the whole text's width as one line and the font's height, e.g. a 90-pixel
    // line in a 14-pixel font gives 90 by 14.
    if (GetAutoSize() && font != nullptr && !text_.empty()) {
        SetSize(font->MeasureLine(text_, tags_), font->GetHeight());
    } else {
        // Reapplying the current size only copies it into the text rectangle.
        SetSize(GetWidth(), GetHeight());
    }
}

void UIString::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    // Drawing uses the cached font, while Load measured with the base font.
    const UIFont* font = UIFontManager::Instance().GetCachedFont(static_cast<std::int32_t>(GetFont()));
    if (font == nullptr) {
        return;
    }
    // The rectangle is scaled once, by the layout scale on the draw stack: scaling it here as
    // well would put the text at the square of the UI scale.
    if (HasDropShadow()) {
        // The shadow and the text go out in one call; the plain branch passes an offset of 0.
        font->DrawText(UIDraw::GetRenderer(), text_, rect_, justification_, color_, shadowColor_, GetWrap(),
                       shadowOffset_, tags_);
    } else {
        font->DrawTextPlain(UIDraw::GetRenderer(), text_, rect_, justification_, color_, GetWrap(), 0, tags_);
    }
}
