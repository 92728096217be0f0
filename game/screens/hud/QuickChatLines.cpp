/*
 * Three places each hold a line object (a control index) and its order number, which move together
 * when the lines scroll, plus a send cooldown. The panel copies each control's hidden flag into
 * its place, asks the lines where a message goes or whether to scroll, and moves each control to
 * the height stored for the place it now holds.
 */
#include "game/screens/hud/QuickChatLines.h"

#include <algorithm>

#include "ui/UIString.h"

void QuickChatLines::Reset() {
    for (std::size_t i = 0; i < kLines; ++i) {
        lines_[i] = Line{static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), true};
    }
    cooldown_ = 0.0f;
}

std::size_t QuickChatLines::TakeLine() {
    // With the bottom in use it scrolls and returns 2. Otherwise, with places 0 and 1 in use it
    // returns 2; with none in use it returns 0.
    if (!lines_[kLines - 1].hidden) {
        Scroll();
        return kLines - 1;
    }
    for (std::size_t place = kLines; place-- > 0;) {
        if (!lines_[place].hidden) {
            return place + 1;
        }
    }
    return 0;
}

void QuickChatLines::Scroll() {
    // Objects 0, 1, 2 become 1, 2, 0; the old top object lands at the bottom, hidden.
    std::rotate(lines_.begin(), lines_.begin() + 1, lines_.end());
    lines_[kLines - 1].hidden = true;
}

void QuickChatLines::Tick(float frameTime) {
    // Scrolls at most once per tick, and only when the top is hidden and the middle is shown.
    if (lines_[0].hidden && !lines_[1].hidden) {
        Scroll();
    }
    if (cooldown_ > 0.0f) {
        // The cooldown may go below 0; any value at or below 0 lets TryStartCooldown succeed.
        cooldown_ -= frameTime;
    }
}

bool QuickChatLines::TryStartCooldown() {
    if (cooldown_ > 0.0f) {
        return false;
    }
    cooldown_ = kCooldown;
    return true;
}

void QuickChatPanel::Bind(const std::array<UIString*, QuickChatLines::kLines>& controls) {
    controls_ = controls;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // Read by index before Reset puts object i at place i, so placeY_[i] is the height of
        // place i.
        placeY_[i] = controls_[i] != nullptr ? controls_[i]->GetY() : 0;
    }
    lines_.Reset();
}

void QuickChatPanel::ReadHidden() {
    for (std::size_t place = 0; place < QuickChatLines::kLines; ++place) {
        const UIString* control = ControlAt(place);
        // An unbound control counts as hidden, so its place is free.
        lines_.SetHidden(place, control == nullptr || control->IsHidden());
    }
}

void QuickChatPanel::Place() {
    for (std::size_t place = 0; place < QuickChatLines::kLines; ++place) {
        if (UIString* control = ControlAt(place)) {
            control->SetPosition(control->GetX(), placeY_[place]);
        }
    }
}

void QuickChatPanel::Update(float frameTime) {
    ReadHidden();
    const std::int32_t topBefore = lines_.GetLine(0).object;
    lines_.Tick(frameTime);
    // A changed top object means Tick scrolled, so the controls move to their new places.
    if (lines_.GetLine(0).object != topBefore) {
        Place();
    }
}

UIString* QuickChatPanel::ShowLine(const std::u16string& text, std::int32_t& order) {
    ReadHidden();
    // The hidden flags are read first so a control hidden since the last frame frees its place.
    // Place follows because TakeLine may scroll.
    const std::size_t place = lines_.TakeLine();
    Place();
    const QuickChatLines::Line& line = lines_.GetLine(place);
    UIString* control = controls_[static_cast<std::size_t>(line.object)];
    if (control == nullptr) {
        return nullptr;
    }
    control->SetText(text);
    control->SetHidden(false);
    // Marked in use at once, so a second ShowLine before the next Update goes below it.
    lines_.SetHidden(place, false);
    order = line.order;
    return control;
}

std::u16string QuickChatPanel::GetText(std::size_t place) const {
    if (place >= controls_.size()) {
        return {};
    }
    const UIString* control = ControlAt(place);
    return control != nullptr ? control->GetText() : std::u16string{};
}
