#pragma once
// QuickChatLines: the three quick-chat lines in screen order (top first), each line object with
// its order number, and the one-second cooldown of the local player's quick-chat keys. A line is
// in use while it is shown; the screen tells the lines which are hidden.

#include <array>
#include <cstddef>
#include <cstdint>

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
