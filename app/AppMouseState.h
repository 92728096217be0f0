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

    // --- The pointer as the screens read it ---
    // The last position a mouse message gave (client pixels).
    void SetPosition(int x, int y) {
        x_ = x;
        y_ = y;
    }
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    // Whether the button (1 left, 2 middle, 3 right) is down after the last transition pushed.
    bool IsDown(int button) const { return button >= 1 && button <= 3 && down_[button - 1]; }
    // The releases of the button since the last take (the queue is left to its own reader).
    int TakeReleases(int button);

private:
    void Push(int button, std::uint8_t state);

    std::uint8_t rows_[kDepth][3] = {};  // newest in row 0
    std::int32_t counts_[3] = {};
    bool down_[3] = {};
    std::int32_t releases_[3] = {};
    int x_ = 0;
    int y_ = 0;
};
