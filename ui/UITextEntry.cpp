/*
 * A one-line input field built from two UIString children: one holds the typed text, the other a
 * '*' for each of its code units, and an optional cursor sprite sits behind them. Every change of
 * the text passes through SetText, which updates both children and then PlaceCursor, so the cursor
 * sits one pixel after the shown child's text. Geometry, visibility and alpha are forwarded to
 * both children and to the cursor, so masking only chooses which child Draw and PlaceCursor use.
 * While focused, the field is on its scene's update list, where Update advances the blink clock
 * that IsCursorShown compares with the half period. Activate input and mouse clicks on the focused
 * field call the submit callback.
 */
#include "ui/UITextEntry.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/data/TGDataReader.h"
#include "framework/data/TGStringTable.h"
#include "ui/TGScene.h"
#include "ui/UIColor.h"
#include "ui/UISprite.h"
#include "ui/UIString.h"
#include "ui/UITextMetrics.h"

namespace {

// Carriage return and line feed are refused by HandleChar, keeping the field to one line.
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr std::int32_t kShadowOffset = 2;

// Range checks on the code unit itself, so no code unit above 127 counts as a letter or digit.
bool IsAsciiAlphanumeric(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A function-local static that lives for the whole program, so the getters can return a reference
// even when a child is missing.
const std::u16string& EmptyText() {
    static const std::u16string empty;
    return empty;
}

}  // namespace

// Both children exist from construction, so SetText and the forwarding setters have somewhere to
// write before Load runs.
UITextEntry::UITextEntry() { MakeTexts(); }

UITextEntry::~UITextEntry() {
    // SetFocus may have put the field on its owner's update list, and the cursor may be there too,
    // so both are taken off before the object goes away.
    if (GetOwner() != nullptr) {
        GetOwner()->RemoveFromUpdateList(this);
        if (cursor_ != nullptr) {
            GetOwner()->RemoveFromUpdateList(cursor_.get());
        }
    }
}

void UITextEntry::Release() {
    text_.reset();
    maskedText_.reset();
    // Through SetCursor, so the old cursor leaves the update list and is released before it is
    // deleted.
    SetCursor(nullptr);
}

void UITextEntry::MakeTexts() {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Both children are set up alike; SetPlayerText turns tags off, so a '<' the player types
    // shows as itself.
    for (std::unique_ptr<UIString>* child : {&text_, &maskedText_}) {
        child->reset(new (std::nothrow) UIString);
        if (*child != nullptr) {
            (*child)->SetWrap(false);
            (*child)->SetShadowOffset(0);
            (*child)->SetColor(black);
            (*child)->SetPlayerText(u"");
        }
    }
}

// --- Text ------------------------------------------------------------------------------------------

void UITextEntry::SetText(std::u16string_view text) {
    if (text_ != nullptr && maskedText_ != nullptr) {
        text_->SetPlayerText(text);
        // One '*' per code unit, so "abc" shows as "***".
        maskedText_->SetPlayerText(std::u16string(text.size(), u'*'));
    }
    // The cursor is placed even when a child is missing; PlaceCursor then returns early.
    PlaceCursor();
}

const std::u16string& UITextEntry::GetText() const { return text_ != nullptr ? text_->GetText() : EmptyText(); }

const std::u16string& UITextEntry::GetShownText() const {
    const UIString* shown = masked_ ? maskedText_.get() : text_.get();
    return shown != nullptr ? shown->GetText() : EmptyText();
}

void UITextEntry::Clear() { SetText(u""); }

bool UITextEntry::HandleChar(char16_t character) {
    if (text_ == nullptr || maskedText_ == nullptr) {
        return false;
    }
    // A copy is edited and written back through SetText; changing text_ alone would leave the
    // masked copy out of step.
    std::u16string text = text_->GetText();
    if (character == kBackspace) {
        if (!text.empty()) {
            // A backspace on empty text is still taken and still restarts the blink.
            text.pop_back();
        }
    } else if (character == kCarriageReturn || character == kLineFeed) {
        // Refused with false, so the field stays one line and the caller learns the key was not
        // used.
        return false;
    } else {
        // The whole code unit is checked: a character beyond ASCII must not slip in by its low byte.
        const bool allowed = alphanumericOnly_ ? IsAsciiAlphanumeric(character)
                                               : character >= kFirstCharacter && character <= kLastCharacter;
        // The check covers the whole code unit; outside the allowed set the key is refused and the
        // blink is left running.
        if (!allowed) {
            return false;
        }
        // At the limit the character is dropped but the key still counts as taken: with a limit of
        // 3 and text "abc", typing 'd' leaves "abc" and returns true.
        if (text.size() < static_cast<std::size_t>(std::max(maxCharacters_, 0))) {
            text.push_back(character);
        }
    }
    // A clock of 0 is below the half period, so the cursor is visible right after each keystroke.
    blinkTime_ = 0.0f;
    SetText(text);
    return true;
}

void UITextEntry::SetMaxCharacters(std::int32_t n) {
    // Negative limits become 0; longer text is cut, so "hello" with n = 3 becomes "hel" in both
    // copies.
    maxCharacters_ = std::max(n, 0);
    const std::u16string& text = GetText();
    if (text.size() > static_cast<std::size_t>(maxCharacters_)) {
        SetText(std::u16string(text, 0, static_cast<std::size_t>(maxCharacters_)));
    }
}

void UITextEntry::SetMasked(bool masked) {
    masked_ = masked;
    // The cursor follows the copy now shown, whose width differs since '*' and the typed
    // characters differ.
    PlaceCursor();
}

void UITextEntry::SetFocus(bool focused) {
    focused_ = focused;
    blinkTime_ = 0.0f;
    // Without an owner only the flags change; there is no update list to join or leave.
    if (GetOwner() == nullptr) {
        return;
    }
    if (focused) {
        GetOwner()->AddToUpdateList(this);
    } else {
        GetOwner()->RemoveFromUpdateList(this);
    }
}

void UITextEntry::SetCursor(UISprite* sprite) {
    // The old sprite leaves the update list and is released before reset deletes it; a null sprite
    // just removes the cursor.
    if (cursor_ != nullptr) {
        if (GetOwner() != nullptr) {
            GetOwner()->RemoveFromUpdateList(cursor_.get());
        }
        cursor_->Release();
    }
    cursor_.reset(sprite);
    PlaceCursor();
}

void UITextEntry::PlaceCursor() {
    const UIString* shown = masked_ ? maskedText_.get() : text_.get();
    if (cursor_ == nullptr || shown == nullptr) {
        return;
    }
    // One pixel past the shown text, summed in 64 bits and clamped: text at x 100 measuring 40
    // puts the cursor at 141.
    const std::int64_t x =
        std::int64_t{shown->GetX()} + UIBaseTextWidth(shown->GetText(), GetFont(), shown->GetTags()) + 1;
    // The cursor's bottom sits on the line's bottom: y 50, line height 16 and a cursor 2 tall give
    // 64.
    const std::int64_t y = std::int64_t{shown->GetY()} + UIBaseLineHeight(GetFont()) - cursor_->GetHeight();
    cursor_->SetPosition(static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                         static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX)));
}

bool UITextEntry::IsCursorShown() const {
    // Hidden while unfocused, without a cursor, or in the second half of the blink.
    if (!focused_ || cursor_ == nullptr || blinkTime_ >= blinkHalfPeriod_) {
        return false;
    }
    // The cursor is hidden once its right edge reaches the field's: a field at x 0, 200 wide,
    // hides a 5-wide cursor at 195, since 200 < 200 fails.
    return std::int64_t{cursor_->GetX()} + cursor_->GetWidth() < std::int64_t{GetX()} + GetWidth();
}

// --- Callbacks -----------------------------------------------------------------------------------------

void UITextEntry::SetSubmitCallback(UISceneCallback callback, void* userData) {
    submit_ = callback;
    userData_ = userData;
}

void UITextEntry::Submit() {
    if (submit_ != nullptr) {
        // The owner is passed as the scene and may be null.
        submit_(GetOwner(), userData_);
    }
}

// --- Control -------------------------------------------------------------------------------------------

void UITextEntry::SetSize(std::int32_t width, std::int32_t height) {
    UIControl::SetSize(width, height);
    // Both children take the field's full size.
    for (UIString* child : {text_.get(), maskedText_.get()}) {
        if (child != nullptr) {
            child->SetSize(width, height);
        }
    }
}

void UITextEntry::SetPosition(std::int32_t x, std::int32_t y) {
    UIControl::SetPosition(x, y);
    for (UIString* child : {text_.get(), maskedText_.get()}) {
        if (child != nullptr) {
            child->SetPosition(x, y);
        }
    }
    // The text moved, so the cursor is placed again.
    PlaceCursor();
}

void UITextEntry::SetHidden(bool hidden) {
    UIControl::SetHidden(hidden);
    for (UIString* child : {text_.get(), maskedText_.get()}) {
        if (child != nullptr) {
            child->SetHidden(hidden);
        }
    }
    if (cursor_ != nullptr) {
        cursor_->SetHidden(hidden);
    }
}

void UITextEntry::SetAlpha(std::int32_t alpha) {
    // Alpha goes to the two children and the cursor.
    for (UIString* child : {text_.get(), maskedText_.get()}) {
        if (child != nullptr) {
            child->SetAlpha(alpha);
        }
    }
    if (cursor_ != nullptr) {
        cursor_->SetAlpha(alpha);
    }
}

void UITextEntry::Load(TGDataReader& reader) {
    UIFocusControl::Load(reader);
    const char* key = nullptr;
    std::u16string text;
    // The text is only looked up here and applied at the end, after font and size are set, so the
    // cursor is placed against the final font and position.
    const bool hasText = reader.ReadString("ButtonText", key) && key != nullptr;
    if (hasText) {
        const TGScene* scene = GetOwner();
        const TGStringTable* table = scene != nullptr ? scene->GetStringTable() : nullptr;
        const char16_t* found = table != nullptr ? table->Lookup(key).text.GetBuffer() : nullptr;
        if (found != nullptr) {
            text = found;
        }
    }
    // Defaults: 100 characters, no shadow, opaque black for text and shadow.
    std::int32_t maxCharacters = kDefaultMaxCharacters;
    reader.ReadInt("MaxCharacters", maxCharacters);
    std::int32_t dropShadow = 0;
    reader.ReadInt("DropShadow", dropShadow);
    float shadow[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    UIReadColor(reader, "ShadowColor", shadow);
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    UIReadColor(reader, "Color", color);
    const char* cursor = nullptr;
    // Making the cursor needs the owner; without one, any cursor already set stays.
    if (reader.ReadString("CursorIcon", cursor) && cursor != nullptr && GetOwner() != nullptr) {
        SetCursor(GetOwner()->CreateIconSprite(cursor));
    }
    maxCharacters_ = std::max(maxCharacters, 0);
    for (UIString* child : {text_.get(), maskedText_.get()}) {
        if (child != nullptr) {
            child->SetFont(GetFont());
            child->SetColor(color);
            child->SetShadowColor(shadow);
            // DropShadow is an on/off switch: any nonzero value gives the fixed 2-pixel offset.
            child->SetShadowOffset(dropShadow != 0 ? kShadowOffset : 0);
        }
    }
    // Loaded text with no height makes the field one base line tall; otherwise the current size is
    // reapplied so the children get it.
    if (hasText && GetHeight() == 0) {
        SetSize(GetWidth(), UIBaseLineHeight(GetFont()));
    } else {
        SetSize(GetWidth(), GetHeight());
    }
    // Passes the loaded hidden state on to the children and the cursor.
    SetHidden(IsHidden());
    SetText(text);
    // Position comes last, so the children move and the cursor is placed with the final font and
    // text.
    SetPosition(GetX(), GetY());
}

void UITextEntry::Update(float seconds) {
    // A full blink is two half periods: with 0.5 the clock wraps at 1.0.
    const float period = 2.0f * blinkHalfPeriod_;
    blinkTime_ += seconds;
    if (blinkTime_ >= period) {
        // One subtraction is the normal case: 0.9 plus a 0.3 step gives 1.2, then 0.2.
        blinkTime_ -= period;
        // A long stall (or a nonsense step) must not leave the clock out of its period.
        if (!(blinkTime_ >= 0.0f && blinkTime_ < period)) {
            // A 3.7-second step from 0 leaves 2.7 after the subtraction, still out of range, so
            // fmod gives 0.7; NaN or infinity resets to 0.
            blinkTime_ = std::isfinite(blinkTime_) ? std::fmod(blinkTime_, period) : 0.0f;
        }
    }
}

void UITextEntry::Draw() {
    if (IsHiddenOrDisabled()) {
        return;
    }
    // Only the chosen child is drawn; the other still holds its copy.
    UIString* shown = masked_ ? maskedText_.get() : text_.get();
    if (shown != nullptr) {
        shown->Draw();
    }
    if (IsCursorShown()) {
        // IsCursorShown returns true only with a cursor, so cursor_ is not null here.
        cursor_->Draw();
    }
}

bool UITextEntry::HandleInput(std::int32_t code, bool released, std::int32_t a, std::int32_t b) {
    // Activate input is taken on press and release, so the parent never sees it; only a press with
    // a nonzero b submits.
    if (code == INPUT_ACTIVATE) {
        if (!released && b != 0) {
            Submit();
        }
        return true;
    }
    return UIFocusControl::HandleInput(code, released, a, b);
}

bool UITextEntry::HandleMouse(float x, float y, std::int32_t event, std::int32_t kind) {
    // Only events 1 and 2 while the field holds its scene's focus; button 0 submits, other buttons
    // are still taken.
    if ((event != 1 && event != 2) || GetOwner() == nullptr || GetOwner()->GetFocus() != this) {
        return false;
    }
    if (kind == 0) {
        Submit();
    }
    return true;
}
