#pragma once
// UIButton: the BUTTON control: a push button with a picture and a text colour for each of its
// four states, a text colour that pulses while it is highlighted, and click callbacks.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/UICallbacks.h"
#include "ui/UIFocusControl.h"

class UIColorTransition;
class UISprite;
class UIString;
class UITransition;

class UIButton : public UIFocusControl {
public:
    // States (and the indices of the state pictures and text colours).
    enum State : std::uint32_t { STATE_DISABLED = 0, STATE_ENABLED = 1, STATE_HIGHLIGHTED = 2, STATE_PRESSED = 3 };
    // The forced-picture value that means none: the state's own picture is drawn.
    static constexpr std::uint32_t kNoForcedIcon = 4;
    // One swing of the highlight pulse, seconds.
    static constexpr float kPulseSeconds = 0.5f;
    // The shadow's distance when a button's text has one.
    static constexpr std::int32_t kShadowOffset = 2;

    // Enabled, no text, no pictures, every text colour (0, 0, 0, 0).
    UIButton();
    // Stops the pulse and frees the text and the pictures.
    ~UIButton() override;

    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_BUTTON || UIFocusControl::IsA(typeId); }
    // Stops and frees the pulse, the text and the pictures.
    void Release() override;

    // --- State ---
    // A new state: the pulse stops, the text takes the state's colour (and pulses in state 2),
    // and a parent hears when the button is enabled (from 0) or disabled (to 0).
    void SetState(std::uint32_t state);
    std::uint32_t GetState() const { return state_; }
    // 0 to 3 always draws that state's picture; kNoForcedIcon (or more) the state's own.
    void SetForcedIcon(std::uint32_t index) { forcedIcon_ = index < kNoForcedIcon ? index : kNoForcedIcon; }
    std::uint32_t GetForcedIcon() const { return forcedIcon_; }

    // --- Text and look ---
    // Makes the text (the first time) and lays it out again at the current position.
    void SetText(std::u16string_view text);
    // Null without a text.
    UIString* GetTextChild() const { return text_.get(); }
    UIColorTransition* GetPulse() const { return pulse_; }
    // Each colour that is not null replaces that state's text colour; the text takes its state's.
    void SetTextColors(const float* disabled, const float* enabled, const float* highlighted, const float* pressed);
    void GetTextColor(std::uint32_t state, float (&color)[4]) const;
    // Takes the sprite as the picture of a state (null removes it); the button lays out again.
    void SetIcon(std::uint32_t state, UISprite* sprite);
    UISprite* GetIcon(std::uint32_t state) const;
    // What the text is built with: justification (0 left, 1 centre, 2 right), the pixels between
    // the picture column and the text, the drop shadow and its colour.
    void SetTextLook(std::int32_t justification, std::int32_t textLeftOffset, bool dropShadow,
                     const float (&shadowColor)[4]);
    std::int32_t GetJustification() const { return justification_; }
    std::int32_t GetTextLeftOffset() const { return textLeftOffset_; }
    // Where the pictures and the text were put by the last layout.
    std::int32_t GetIconX() const { return iconX_; }
    std::int32_t GetTextX() const { return textX_; }
    std::int32_t GetTextY() const { return textY_; }

    // --- Callbacks ---
    // The click: the scene form when set, else the plain form.
    void SetClickCallback(UISceneCallback callback, void* userData);
    void SetPlainClickCallback(UIPlainCallback callback, void* userData);
    void SetLeftCallback(UISceneCallback callback, void* argument);
    void SetRightCallback(UISceneCallback callback, void* argument);
    void SetSecondaryCallback(UISceneCallback callback, void* argument);
    void* GetUserData() const { return userData_; }
    void Click();

    // --- Control ---
    void SetSize(std::int32_t width, std::int32_t height) override;
    // Places the pictures and the text by the justification (see the source for the rule).
    void SetPosition(std::int32_t x, std::int32_t y) override;
    // The button, its pictures and its text.
    void SetHidden(bool hidden) override;
    bool IsSkippedByNavigation() const override { return state_ == STATE_DISABLED; }
    void SetAlpha(std::int32_t alpha) override;
    // After the navigable attributes: "ButtonText", "Justification", "TextLeftOffset",
    // "DropShadow", "ShadowColor", the four text colours and the four picture names.
    void Load(TGDataReader& reader) override;
    // False in state 0, else the control's test.
    bool HitTest(float x, float y) const override;
    // The forced or the state's picture, then the text; nothing when hidden or disabled.
    void Draw() override;

    // --- Focus ---
    // 10 (activate): a press goes to state 3 and, with `b`, clicks; a release goes to state 2. 2
    // and 3 (left, right) call their callbacks on a press and are taken. Else the parent's answer.
    bool HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) override;
    // Highlighted from here on.
    void OnFocusGained(bool notify) override;
    // Back to enabled unless disabled.
    void OnFocusLost(bool notify) override;
    // Events 1 and 2 press when the point is on this button (else highlight it while focused), 3
    // lets go elsewhere, 4 lets go on it: with the focus, button 0 clicks and 1 calls the
    // secondary callback. Other events answer false.
    bool HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) override;

private:
    static void PulseTurned(UITransition* transition, void* button);
    void MakeText();
    void StopPulse();
    void ApplyStateColor();
    void DeleteIcons();
    std::int32_t TextWidth() const;

    std::unique_ptr<UIString> text_;
    UIColorTransition* pulse_ = nullptr;
    void* userData_ = nullptr;
    UISceneCallback click_ = nullptr;
    UIPlainCallback plainClick_ = nullptr;
    UISceneCallback left_ = nullptr;
    void* leftArgument_ = nullptr;
    UISceneCallback right_ = nullptr;
    void* rightArgument_ = nullptr;
    UISceneCallback secondary_ = nullptr;
    void* secondaryArgument_ = nullptr;
    float colors_[4][4] = {};
    float shadowColor_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::array<std::unique_ptr<UISprite>, 4> icons_;
    std::int32_t textLeftOffset_ = 0;
    std::int32_t justification_ = 0;
    bool dropShadow_ = false;
    std::int32_t iconX_ = 0;
    std::int32_t textX_ = 0;
    std::int32_t textY_ = 0;
    std::uint32_t state_ = STATE_ENABLED;
    std::uint32_t forcedIcon_ = kNoForcedIcon;
};
