#pragma once
// UIString: the STRING control: one text drawn with a font of the font manager inside the
// control's rectangle, justified, optionally wrapped and with a drop shadow. Buttons, entries and
// screens make STRINGs for their labels.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/UIControl.h"
#include "ui/UITextLayout.h"

class UIString : public UIControl {
public:
    // Flag bits.
    enum : std::uint8_t { FLAG_WRAP = 0x1, FLAG_DROP_SHADOW = 0x2 };
    static constexpr std::int32_t kDefaultShadowOffset = 2;

    // Transparent text, an opaque black shadow 2 pixels away (off), no wrap, left-justified.
    UIString() = default;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_STRING || typeId == TYPE_CONTROL; }

    // --- Making ---
    // The rectangle (a width or height of 0 takes the UI screen's), font, justification, colour
    // and wrap flag.
    void Setup(std::int32_t font, const UITextRect& rect, const float (&color)[4], bool wrap,
               std::int32_t justification);
    // SetText then Setup; the 8-bit form takes each byte as a character (null: the empty text).
    static std::unique_ptr<UIString> Create(std::u16string_view text, std::int32_t font, const UITextRect& rect,
                                            const float (&color)[4], bool wrap, std::int32_t justification);
    static std::unique_ptr<UIString> Create(const char* text, std::int32_t font, const UITextRect& rect,
                                            const float (&color)[4], bool wrap, std::int32_t justification);

    // --- Text ---
    // A text of the game's own: its tags are read.
    void SetText(std::u16string_view text);
    void SetText(const char* text);
    // A text another player supplies (a name, a callsign): drawn as it stands, tags off, so its
    // '<' shows and it cannot recolour or move anything.
    void SetPlayerText(std::u16string_view text);
    const std::u16string& GetText() const { return text_; }
    UITextTags GetTags() const { return tags_; }
    // The text's width in the control's font (0 without the font).
    std::int32_t GetTextWidth() const;

    // --- Look ---
    void SetJustification(std::int32_t justification) { justification_ = justification; }
    std::int32_t GetJustification() const { return justification_; }
    void SetWrap(bool on);
    bool GetWrap() const { return (flags_ & FLAG_WRAP) != 0; }
    // An offset above 0 turns the drop shadow on; 0 or less turns it off.
    void SetShadowOffset(std::int32_t offset);
    std::int32_t GetShadowOffset() const { return shadowOffset_; }
    bool HasDropShadow() const { return (flags_ & FLAG_DROP_SHADOW) != 0; }
    void SetShadowColor(const float (&color)[4]);
    void GetShadowColor(float (&color)[4]) const;
    const UITextRect& GetTextRect() const { return rect_; }

    // --- Control ---
    void SetSize(std::int32_t width, std::int32_t height) override;
    void SetPosition(std::int32_t x, std::int32_t y) override;
    // The text colour.
    void SetColor(const float (&color)[4]) override;
    void GetColor(float (&color)[4]) const override;
    // Alpha = value / 255.
    void SetAlpha(std::int32_t alpha) override;
    // After the common attributes: "StringText" (a key of the layout's text table), "TextColor",
    // "Justification", "ShadowOffset", "ShadowColor"; a STRING of a layout always wraps. With
    // AutoSize, a font and a text, the size becomes the text's width by the font's height.
    void Load(TGDataReader& reader) override;
    // The text in the rectangle, mapped once through the UI draw stack (its layout scale
    // included); nothing when hidden, disabled or without the font.
    void Draw() override;

private:
    std::u16string text_;
    UITextRect rect_;
    float color_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shadowColor_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t justification_ = UI_JUSTIFY_LEFT;
    std::int32_t shadowOffset_ = kDefaultShadowOffset;
    UITextTags tags_ = UITextTags::ON;
    std::uint8_t flags_ = 0;
};
