#pragma once
// AppKeyMap: turns virtual-key codes into the engine's key codes and keeps which keys are down,
// with the Caps Lock toggle.

#include <cstdint>

class AppKeyMap {
public:
    // Modifier bits of GetModifiers.
    enum : std::uint32_t { MOD_CONTROL = 1, MOD_ALT = 2, MOD_WINDOWS = 4, MOD_SHIFT = 8, MOD_CAPS_LOCK = 16 };

    // `capsLockOn`: the toggle's state at construction.
    explicit AppKeyMap(bool capsLockOn = false) : capsLock_(capsLockOn) {}

    // The engine key code of a virtual key's low byte; 0 for keys without one.
    static std::int32_t TranslateKey(std::uint32_t virtualKey);

    // False for code 0 and codes outside 1..127; for code 20 (Caps Lock) also true while the
    // toggle is on.
    bool IsKeyDown(std::int32_t code) const;
    void KeyDown(std::int32_t code);
    // Clears the bit; releasing code 20 flips the toggle.
    void KeyUp(std::int32_t code);
    std::uint32_t GetModifiers() const;

private:
    bool capsLock_ = false;
    std::uint8_t down_[16] = {};
};
