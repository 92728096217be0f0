#pragma once
// UITextEntry: the TEXTENTRY control: a one-line field the player types into while it has the
// focus (user name, password, callsign), shown as typed or masked with '*', with a blinking cursor
// behind the last character and a submit callback.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/UICallbacks.h"
#include "ui/UIFocusControl.h"

class UISprite;
class UIString;

class UITextEntry : public UIFocusControl {
public:
    static constexpr std::int32_t kDefaultMaxCharacters = 100;
    // Half a blink: the cursor shows this long, then hides this long.
    static constexpr float kBlinkHalfPeriod = 0.5f;
    // The characters the field takes: printable ASCII, which the fonts hold.
    static constexpr char16_t kFirstCharacter = u' ';
    static constexpr char16_t kLastCharacter = u'~';
    static constexpr char16_t kBackspace = 8;

    // Empty, 100 characters at most, shown as typed, not focused, any printable character.
    UITextEntry();
    ~UITextEntry() override;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_TEXTENTRY || UIFocusControl::IsA(typeId); }
    // Frees both texts and the cursor.
    void Release() override;

    // --- Text ---
    // The text and a '*' for each of its characters; the cursor follows. Drawn as it stands (tags off).
    void SetText(std::u16string_view text);
    // The text as typed, whichever copy is shown.
    const std::u16string& GetText() const;
    // The copy drawn: the masked one when masked.
    const std::u16string& GetShownText() const;
    void Clear();
    // Backspace removes the last character; CR and LF are refused; any other character is taken
    // when it is printable ASCII (a letter or digit with the alphanumeric flag) and appended while
    // the text is below MaxCharacters (at the limit the key still counts as taken). The blink
    // starts over after a backspace or a taken character. True when the character was taken.
    bool HandleChar(char16_t character);
    // Stores n (at least 0) and cuts both copies to n characters.
    void SetMaxCharacters(std::int32_t n);
    std::int32_t GetMaxCharacters() const { return maxCharacters_; }
    void SetMasked(bool masked);
    bool IsMasked() const { return masked_; }
    void SetAlphanumericOnly(bool on) { alphanumericOnly_ = on; }
    bool IsAlphanumericOnly() const { return alphanumericOnly_; }
    // The field takes or loses the keyboard: the blink starts over and the field joins or leaves
    // its scene's update list.
    void SetFocus(bool focused);
    bool IsFocused() const { return focused_; }
    float GetBlinkTime() const { return blinkTime_; }
    UISprite* GetCursor() const { return cursor_.get(); }
    // Takes the sprite as the cursor (null removes it) and places it.
    void SetCursor(UISprite* sprite);
    // Whether Draw would show the cursor now.
    bool IsCursorShown() const;
    UIString* GetTextChild() const { return text_.get(); }
    UIString* GetMaskedChild() const { return maskedText_.get(); }

    // --- Callbacks ---
    void SetSubmitCallback(UISceneCallback callback, void* userData);
    void Submit();

    // --- Control ---
    void SetSize(std::int32_t width, std::int32_t height) override;
    // Both texts move along; the cursor is placed again.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    void SetHidden(bool hidden) override;
    void SetAlpha(std::int32_t alpha) override;
    // After the navigable attributes: "ButtonText", "MaxCharacters", "DropShadow", "ShadowColor",
    // "Color", "CursorIcon".
    void Load(TGDataReader& reader) override;
    // The blink clock.
    void Update(float seconds) override;
    // The shown copy, then the cursor while focused, inside the field and in the first half of
    // its blink.
    void Draw() override;
    // 10 (activate) submits on a press with `b`, and is always taken; else the parent's answer.
    bool HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) override;
    // Events 1 and 2 of button 0 submit while the field has its scene's focus (true).
    bool HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) override;

private:
    void MakeTexts();
    void PlaceCursor();
    void ShowTexts();

    std::unique_ptr<UIString> text_;
    std::unique_ptr<UIString> maskedText_;
    void* userData_ = nullptr;
    UISceneCallback submit_ = nullptr;
    std::unique_ptr<UISprite> cursor_;
    float blinkTime_ = 0.0f;
    float blinkHalfPeriod_ = kBlinkHalfPeriod;
    std::int32_t maxCharacters_ = kDefaultMaxCharacters;
    bool masked_ = false;
    bool focused_ = false;
    bool alphanumericOnly_ = false;
};
