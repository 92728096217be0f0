#pragma once
// AppMouseState: per-button queues of press and release transitions from the window's mouse
// messages, drained in arrival order (the mission flow takes buttons 1 and 3 once per frame).

#include <cstdint>

class AppKeyMap;

class AppMouseState {
public:
    static constexpr int kDepth = 64;

    // Flags of a mouse message: 1 Control, 2 Alt (from the key map), 4 a Windows key, 8 Shift,
    // 16 left, 32 right, 64 middle button (from the message's mouse key state).
    static std::uint32_t GetFlags(std::uint64_t mouseKeyState, const AppKeyMap& keys);

    // Button 1 left, 2 middle, 3 right; others and a full queue (64) are ignored.
    void PushButtonDown(int button) { Push(button, 1); }
    void PushButtonUp(int button) { Push(button, 0); }
    // The oldest transition of the button (1 pressed, 0 released); false with state 0 when none.
    bool PopButtonEvent(int button, std::uint8_t& state);
    int GetCount(int button) const { return button >= 1 && button <= 3 ? counts_[button - 1] : 0; }

private:
    void Push(int button, std::uint8_t state);

    std::uint8_t rows_[kDepth][3] = {};  // newest in row 0
    std::int32_t counts_[3] = {};
};
