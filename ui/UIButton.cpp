/*
 * A button control with per-state text colours and icons, a one-line text label, and click, left,
 * right and secondary callbacks. Colour and icon slots 0 to 3 follow the order disabled, enabled,
 * highlighted, pressed, as the layout keys and SetTextColors fill them. SetState changes the state
 * and is driven by HandleInput, HandleMouse and focus events. Entering the highlighted state
 * starts a repeating colour transition that PulseTurned re-aims at each turn; a later state change
 * stops it. SetPosition lays out the icons and text from the largest icon, the text width and the
 * justification, so setters that change size, text, icons or look end by calling it.
 */
#include "ui/UIButton.h"

#include <algorithm>
#include <new>

#include "framework/data/TGDataReader.h"
#include "framework/data/TGStringTable.h"
#include "ui/TGScene.h"
#include "ui/UIColor.h"
#include "ui/UIColorTransition.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"
#include "ui/UITextMetrics.h"
#include "ui/UITransitionList.h"

namespace {

constexpr const char* kColorNames[4] = {"DisabledTextColor", "EnabledTextColor", "HighlightedTextColor",
                                        "PressedTextColor"};
constexpr const char* kIconNames[4] = {"DisabledIcon", "EnabledIcon", "HighlightedIcon", "PressedIcon"};

void Copy(const float (&from)[4], float (&to)[4]) { std::copy(from, from + 4, to); }

}  // namespace

UIButton::UIButton() = default;

// StopPulse runs first so the transition list is not left holding a callback whose argument is
// this button.
UIButton::~UIButton() {
    StopPulse();
    DeleteIcons();
}

// Unlike the destructor, this also drops the text, leaving the button without a label until
// MakeText runs again.
void UIButton::Release() {
    StopPulse();
    text_.reset();
    DeleteIcons();
}

void UIButton::DeleteIcons() {
    for (std::unique_ptr<UISprite>& icon : icons_) {
        if (icon == nullptr) {
            continue;
        }
        // Icons made by the scene may sit in the owner's update list (an animated sprite adds
        // itself when it loads), so each icon is taken out of that list before it is released and
        // destroyed.
        if (GetOwner() != nullptr) {
            GetOwner()->RemoveFromUpdateList(icon.get());
        }
        icon->Release();
        icon.reset();
    }
}

// --- State ------------------------------------------------------------------------------------------

void UIButton::StopPulse() {
    if (pulse_ == nullptr) {
        return;
    }
    UIColorTransition* pulse = pulse_;
    // pulse_ is cleared before the transition is removed and deleted, so the button never keeps a
    // pointer to a deleted transition.
    pulse_ = nullptr;
    // Finishing it must not turn it again: it is no longer the button's.
    pulse->SetCallback(nullptr, nullptr);
    UITransitionList::Instance().Remove(pulse, true);
    UITransitionList::Instance().Delete(pulse);
}

void UIButton::SetState(std::uint32_t state) {
    // Only the low three bits are kept: SetState(9) sets state 1. States 4 to 7 are stored, but
    // they use the enabled colour and draw no icon.
    state &= 7;
    if (state == state_) {
        return;
    }
    if (text_ != nullptr) {
        StopPulse();
        const std::uint32_t index = state < 4 ? state : STATE_ENABLED;
        text_->SetColor(colors_[index]);
        if (state == STATE_HIGHLIGHTED) {
            // The text has just been set to the highlighted colour, so the first swing runs from
            // there toward the enabled colour and repeats every kPulseSeconds.
            pulse_ = new UIColorTransition;
            pulse_->SetTarget(text_.get());
            pulse_->SetDuration(kPulseSeconds);
            pulse_->SetTo(colors_[STATE_ENABLED]);
            pulse_->SetRepeating(true);
            pulse_->SetCallback(&UIButton::PulseTurned, this);
            UITransitionList::Instance().Add(pulse_);
        }
    }
    const std::uint32_t previous = state_;
    state_ = state;
    if (GetParent() != nullptr) {
        // The parent hears only of crossings into or out of the disabled state, not of moves among
        // the other states.
        if (previous == STATE_DISABLED && state != STATE_DISABLED) {
            GetParent()->OnChildEnabled(this);
        } else if (previous != STATE_DISABLED && state == STATE_DISABLED) {
            GetParent()->OnChildDisabled(this);
        }
    }
}

void UIButton::PulseTurned(UITransition* transition, void* argument) {
    auto* button = static_cast<UIButton*>(argument);
    auto* pulse = static_cast<UIColorTransition*>(transition);
    // A turn that arrives after the button has left the highlighted state, or has lost its text,
    // changes nothing.
    if (button->state_ != STATE_HIGHLIGHTED || button->text_ == nullptr) {
        return;
    }
    float current[4] = {};
    button->text_->GetColor(current);
    // This is an exact comparison of all four components. Text showing the enabled colour swings
    // next toward the highlighted colour; any other colour swings toward the enabled colour.
    const bool atEnabled = std::equal(current, current + 4, button->colors_[STATE_ENABLED]);
    // Each swing starts from the colour the text shows now, not the one the pulse was made with.
    pulse->SetFrom(current);
    pulse->SetTo(button->colors_[atEnabled ? STATE_HIGHLIGHTED : STATE_ENABLED]);
}

// --- Text and look -----------------------------------------------------------------------------------

void UIButton::MakeText() {
    if (text_ != nullptr) {
        return;
    }
    // If allocation fails, text_ stays null, and every caller checks for that before using it.
    text_.reset(new (std::nothrow) UIString);
    if (text_ == nullptr) {
        return;
    }
    text_->SetOwner(GetOwner());
    text_->SetFont(GetFont());
    text_->SetWrap(false);
    text_->SetJustification(justification_);
    text_->SetShadowColor(shadowColor_);
    // With no drop shadow the shadow is kept at offset 0 rather than removed, so turning it on
    // later needs only a new offset.
    text_->SetShadowOffset(dropShadow_ ? kShadowOffset : 0);
    text_->SetHidden(IsHidden());
    text_->SetColor(colors_[state_ < 4 ? state_ : STATE_ENABLED]);
}

void UIButton::SetText(std::u16string_view text) {
    MakeText();
    if (text_ == nullptr) {
        return;
    }
    text_->SetText(text);
    // A new text changes the text width, which decides where the icon and the text go.
    SetPosition(GetX(), GetY());
}

void UIButton::ApplyStateColor() {
    if (text_ != nullptr) {
        text_->SetColor(colors_[state_ < 4 ? state_ : STATE_ENABLED]);
    }
}

void UIButton::SetTextColors(const float* disabled, const float* enabled, const float* highlighted,
                             const float* pressed) {
    const float* colors[4] = {disabled, enabled, highlighted, pressed};
    for (int i = 0; i < 4; ++i) {
        // A null pointer leaves that state's colour as it was.
        if (colors[i] != nullptr) {
            std::copy(colors[i], colors[i] + 4, colors_[i]);
        }
    }
    // The new colour shows at once for the current state; a pulse already running keeps the
    // colours it was given.
    ApplyStateColor();
}

void UIButton::GetTextColor(std::uint32_t state, float (&color)[4]) const {
    // States above 3 report the enabled colour, the same one the text shows for them.
    Copy(colors_[state < 4 ? state : STATE_ENABLED], color);
}

void UIButton::SetIcon(std::uint32_t state, UISprite* sprite) {
    // An out-of-range state still takes ownership of the sprite, so the sprite is deleted here.
    if (state >= 4) {
        delete sprite;
        return;
    }
    std::unique_ptr<UISprite>& slot = icons_[state];
    if (slot != nullptr) {
        if (GetOwner() != nullptr) {
            GetOwner()->RemoveFromUpdateList(slot.get());
        }
        slot->Release();
    }
    // The old icon, released above, is destroyed when the slot takes the new sprite; a null sprite
    // just empties the slot.
    slot.reset(sprite);
    if (slot != nullptr) {
        slot->SetHidden(IsHidden());
    }
    SetPosition(GetX(), GetY());
}

UISprite* UIButton::GetIcon(std::uint32_t state) const { return state < 4 ? icons_[state].get() : nullptr; }

void UIButton::SetTextLook(std::int32_t justification, std::int32_t textLeftOffset, bool dropShadow,
                           const float (&shadowColor)[4]) {
    justification_ = justification;
    textLeftOffset_ = textLeftOffset;
    dropShadow_ = dropShadow;
    Copy(shadowColor, shadowColor_);
    if (text_ != nullptr) {
        text_->SetJustification(justification);
        text_->SetShadowColor(shadowColor_);
        text_->SetShadowOffset(dropShadow ? kShadowOffset : 0);
    }
    SetPosition(GetX(), GetY());
}

std::int32_t UIButton::TextWidth() const {
    // The width is measured with the button's font and the text's tags; a button without text
    // measures 0.
    return text_ != nullptr ? UIBaseTextWidth(text_->GetText(), GetFont(), text_->GetTags()) : 0;
}

// --- Callbacks ---------------------------------------------------------------------------------------

void UIButton::SetClickCallback(UISceneCallback callback, void* userData) {
    click_ = callback;
    userData_ = userData;
}

void UIButton::SetPlainClickCallback(UIPlainCallback callback, void* userData) {
    // The click and plain-click callbacks share userData_, so setting one replaces the argument
    // the other receives.
    plainClick_ = callback;
    userData_ = userData;
}

void UIButton::SetLeftCallback(UISceneCallback callback, void* argument) {
    left_ = callback;
    leftArgument_ = argument;
}

void UIButton::SetRightCallback(UISceneCallback callback, void* argument) {
    right_ = callback;
    rightArgument_ = argument;
}

void UIButton::SetSecondaryCallback(UISceneCallback callback, void* argument) {
    secondary_ = callback;
    secondaryArgument_ = argument;
}

void UIButton::Click() {
    // When both callbacks are set, the scene callback wins, and the plain one is never called.
    if (click_ != nullptr) {
        click_(GetOwner(), userData_);
    } else if (plainClick_ != nullptr) {
        plainClick_(userData_);
    }
}

// --- Control -----------------------------------------------------------------------------------------

void UIButton::SetSize(std::int32_t width, std::int32_t height) {
    UIControl::SetSize(width, height);
    SetPosition(GetX(), GetY());
}

void UIButton::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    std::int32_t iconWidth = 0;
    std::int32_t iconHeight = 0;
    for (const std::unique_ptr<UISprite>& icon : icons_) {
        if (icon != nullptr) {
            iconWidth = std::max(iconWidth, icon->GetWidth());
            iconHeight = std::max(iconHeight, icon->GetHeight());
        }
    }
    const std::int32_t lineHeight = UIBaseLineHeight(GetFont());
    // The text line is centred on the tallest icon: a 32-high icon with a 20-high line puts the
    // text at y + 6.
    textY_ = iconHeight > 0 ? y + (iconHeight - lineHeight) / 2 : y;
    const std::int32_t textWidth = TextWidth();
    const std::int32_t width = GetWidth();
    // Positions are worked in 64 bits and held to 32: a hostile layout cannot overflow them.
    std::int64_t iconX = x;
    std::int64_t textX = x;
    // Example with x 0, width 200, text 80, icon 40 and offset 4. Case 1 puts the icon at (200 -
    // 80 - 40) / 2 = 40 and the text at 20 + 4 = 24. Case 2 puts the icon at 200 - 4 - 80 - 40 =
    // 76 and the text at 0. The default case puts the icon at 0 and the text at 44.
    switch (justification_) {
        case 1:
            iconX = std::int64_t{x} + (std::int64_t{width} - textWidth - iconWidth) / 2;
            textX = std::int64_t{x} + iconWidth / 2 + textLeftOffset_;
            break;
        case 2:
            iconX = std::int64_t{x} + width - textLeftOffset_ - textWidth - iconWidth;
            textX = x;
            break;
        default:
            iconX = x;
            textX = std::int64_t{x} + iconWidth + textLeftOffset_;
            break;
    }
    iconX_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(iconX, INT32_MIN, INT32_MAX));
    textX_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(textX, INT32_MIN, INT32_MAX));
    // Every icon goes to the same spot; Draw shows only one of them.
    for (const std::unique_ptr<UISprite>& icon : icons_) {
        if (icon != nullptr) {
            icon->SetPosition(iconX_, y);
        }
    }
    if (text_ != nullptr) {
        text_->SetPosition(textX_, textY_);
        // The text box spans the whole button width and is at least 1 high, even with a font that
        // reports a line height of 0.
        text_->SetSize(width, std::max(lineHeight, 1));
    }
}

void UIButton::SetHidden(bool hidden) {
    UIControl::SetHidden(hidden);
    for (const std::unique_ptr<UISprite>& icon : icons_) {
        if (icon != nullptr) {
            icon->SetHidden(hidden);
        }
    }
    if (text_ != nullptr) {
        text_->SetHidden(hidden);
    }
}

void UIButton::SetAlpha(std::int32_t alpha) {
    for (const std::unique_ptr<UISprite>& icon : icons_) {
        if (icon != nullptr) {
            icon->SetAlpha(alpha);
        }
    }
    if (text_ != nullptr) {
        text_->SetAlpha(alpha);
    }
}

void UIButton::Load(TGDataReader& reader) {
    UIFocusControl::Load(reader);
    const char* key = nullptr;
    // A key with no entry in the string table still makes an empty text object, because hasText
    // depends only on the key.
    const bool hasText = reader.ReadString("ButtonText", key) && key != nullptr;
    std::u16string text;
    if (hasText) {
        const TGScene* scene = GetOwner();
        const TGStringTable* table = scene != nullptr ? scene->GetStringTable() : nullptr;
        const char16_t* found = table != nullptr ? table->Lookup(key).text.GetBuffer() : nullptr;
        if (found != nullptr) {
            text = found;
        }
    }
    std::int32_t justification = 0;
    reader.ReadInt("Justification", justification);
    std::int32_t offset = 0;
    reader.ReadInt("TextLeftOffset", offset);
    std::int32_t dropShadow = 0;
    reader.ReadInt("DropShadow", dropShadow);
    // The shadow starts as opaque black before the layout's ShadowColor is read.
    float shadow[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    UIReadColor(reader, "ShadowColor", shadow);
    for (int i = 0; i < 4; ++i) {
        UIReadColor(reader, kColorNames[i], colors_[i]);
    }
    TGScene* scene = GetOwner();
    for (std::uint32_t i = 0; i < 4; ++i) {
        const char* icon = nullptr;
        if (reader.ReadString(kIconNames[i], icon) && icon != nullptr && scene != nullptr) {
            icons_[i].reset(scene->CreateIconSprite(icon));
        }
    }
    // The look fields are stored before MakeText, because MakeText copies them into the new text
    // object.
    justification_ = justification;
    textLeftOffset_ = offset;
    dropShadow_ = dropShadow != 0;
    Copy(shadow, shadowColor_);
    if (hasText) {
        MakeText();
        if (text_ != nullptr) {
            text_->SetText(text);
        }
    }
    std::int32_t width = GetWidth();
    std::int32_t height = GetHeight();
    // Auto-size only ever grows the button. With a 40-wide icon, 80 of text, offset 4 and a width
    // of 100, the width becomes 124, and the height grows to the tallest icon.
    if (GetAutoSize()) {
        std::int32_t iconWidth = 0;
        std::int32_t iconHeight = 0;
        for (const std::unique_ptr<UISprite>& icon : icons_) {
            if (icon != nullptr) {
                iconWidth = std::max(iconWidth, icon->GetWidth());
                iconHeight = std::max(iconHeight, icon->GetHeight());
            }
        }
        const std::int64_t wanted = std::int64_t{iconWidth} + TextWidth() + textLeftOffset_;
        width = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::max<std::int64_t>(width, wanted), INT32_MIN, INT32_MAX));
        height = std::max(height, iconHeight);
    }
    // This pushes the hidden state to the icons and text just created, which start out unaware of
    // it.
    SetHidden(IsHidden());
    SetSize(width, height);
    SetPosition(GetX(), GetY());
}

// A disabled button is never hit, whatever its bounds.
bool UIButton::HitTest(float x, float y) const { return state_ != STATE_DISABLED && UIControl::HitTest(x, y); }

void UIButton::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    // A forcedIcon_ below kNoForcedIcon overrides the state when choosing the icon; an index of 4
    // or more draws no icon but still draws the text.
    const std::uint32_t index = forcedIcon_ < kNoForcedIcon ? forcedIcon_ : state_;
    if (index < 4 && icons_[index] != nullptr) {
        icons_[index]->Draw();
    }
    if (text_ != nullptr) {
        text_->Draw();
    }
}

// --- Focus -------------------------------------------------------------------------------------------

bool UIButton::HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) {
    if (code == INPUT_ACTIVATE) {
        if (released) {
            SetState(STATE_HIGHLIGHTED);
        } else {
            SetState(STATE_PRESSED);
            // A press moves the button to the pressed state but clicks only when b is non-zero; a
            // release returns it to highlighted without clicking.
            if (b != 0) {
                Click();
            }
        }
        return true;
    }
    // Left and right are consumed only when a callback is set, and fire on press; the release is
    // swallowed. Without a callback, the input goes to the base control.
    if (code == INPUT_LEFT && left_ != nullptr) {
        if (!released) {
            left_(GetOwner(), leftArgument_);
        }
        return true;
    }
    if (code == INPUT_RIGHT && right_ != nullptr) {
        if (!released) {
            right_(GetOwner(), rightArgument_);
        }
        return true;
    }
    return UIFocusControl::HandleInput(code, released, a, b);
}

void UIButton::OnFocusGained(bool notify) {
    UIFocusControl::OnFocusGained(notify);
    // Gaining focus always moves the button to the highlighted state.
    SetState(STATE_HIGHLIGHTED);
}

void UIButton::OnFocusLost(bool notify) {
    UIFocusControl::OnFocusLost(notify);
    // A disabled button keeps its disabled state when focus leaves it.
    if (state_ != STATE_DISABLED) {
        SetState(STATE_ENABLED);
    }
}

bool UIButton::HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) {
    TGScene* scene = GetOwner();
    const bool focused = scene != nullptr && scene->GetFocus() == this;
    switch (event) {
        case 1:
        case 2:
            // Events 1 and 2 press the button only while it is the navigable control under the
            // point. Off it, a focused button falls back to highlighted, and an unfocused one
            // keeps its state.
            if (scene != nullptr && scene->FindControlAt(x, y, TYPE_NAVIGABLE) == this) {
                SetState(STATE_PRESSED);
            } else if (focused) {
                SetState(STATE_HIGHLIGHTED);
            }
            return true;
        case 3:
            SetState(focused ? STATE_HIGHLIGHTED : STATE_ENABLED);
            return true;
        case 4:
            // Event 4 acts only on the focused button. Kind 0 clicks, and kind 1 calls the
            // secondary callback when one is set. An unfocused button goes back to enabled and
            // reports the event as not handled.
            if (focused) {
                SetState(STATE_HIGHLIGHTED);
                if (kind == 0) {
                    Click();
                } else if (kind == 1 && secondary_ != nullptr) {
                    secondary_(scene, secondaryArgument_);
                }
                return true;
            }
            SetState(STATE_ENABLED);
            return false;
        default:
            return false;
    }
}
