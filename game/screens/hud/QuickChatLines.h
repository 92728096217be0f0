#pragma once
// QuickChatLines: the three quick-chat lines in screen order (top first), each line object with
// its order number, and the one-second cooldown of the local player's quick-chat keys. A line is
// in use while it is shown; the screen tells the lines which are hidden.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class UIString;

// Main thread only.
class QuickChatLines {
public:
    static constexpr std::size_t kLines = 3;
    static constexpr float kCooldown = 1.0f;

    struct Line {
        // Which of the three line objects (controls) is at this place; its order number travels
        // with it.
        std::int32_t object = 0;
        std::int32_t order = 0;
        bool hidden = true;
    };

    QuickChatLines() { Reset(); }
    // Line objects 0, 1, 2 at places 0, 1, 2 with order numbers 0, 1, 2, all hidden; no cooldown.
    void Reset();

    // The place a new message goes: below the lowest line in use (the top when none is), scrolling
    // first when the bottom line is in use.
    std::size_t TakeLine();
    // Every line object moves up one place; the top one goes to the bottom, hidden.
    void Scroll();
    // Each frame: a gap at the top closes by scrolling; the cooldown runs down.
    void Tick(float frameTime);
    // True (and the cooldown starts) when a local message may be sent now.
    bool TryStartCooldown();

    void SetHidden(std::size_t place, bool hidden) { lines_[place].hidden = hidden; }
    const Line& GetLine(std::size_t place) const { return lines_[place]; }
    float GetCooldown() const { return cooldown_; }

private:
    std::array<Line, kLines> lines_{};
    float cooldown_ = 0.0f;
};

// QuickChatPanel: the lines over the three quick-chat text controls of a layout (each line object
// is one control). The controls keep the heights they were bound at as the places of the lines:
// when the lines scroll, each control moves to its line's place.
// Main thread only.
class QuickChatPanel {
public:
    // The controls of line objects 0, 1, 2 (null: not in the layout); the lines start over.
    void Bind(const std::array<UIString*, QuickChatLines::kLines>& controls);
    // The controls are forgotten (the layout goes); the lines stay.
    void Unbind() { controls_ = {}; }

    // Each frame: the lines learn which controls are hidden, then tick; the controls follow a scroll.
    void Update(float frameTime);
    // A new message's line: the lines learn which controls are hidden and take a line, the
    // controls move to their places, and the taken line's control shows `text`. Its order number
    // goes to `order`; null (nothing shown) when the line's control is not bound.
    UIString* ShowLine(const std::u16string& text, std::int32_t& order);
    // The text of the control at a place (0 top), empty when not bound.
    std::u16string GetText(std::size_t place) const;

    bool TryStartCooldown() { return lines_.TryStartCooldown(); }
    const QuickChatLines& GetLines() const { return lines_; }

private:
    UIString* ControlAt(std::size_t place) const {
        return controls_[static_cast<std::size_t>(lines_.GetLine(place).object)];
    }
    void ReadHidden();
    void Place();

    QuickChatLines lines_;
    std::array<UIString*, QuickChatLines::kLines> controls_{};
    std::array<std::int32_t, QuickChatLines::kLines> placeY_{};
};
