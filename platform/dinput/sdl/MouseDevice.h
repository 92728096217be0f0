#pragma once
// The system mouse: records for the X and Y movement, the wheel (120 per notch, forward
// positive) and buttons 0 left, 1 right, 2 middle, 3 first side button; the immediate state as
// DIMOUSESTATE. In relative mode axis records and state carry movement, in absolute mode the
// sum of all movement since the device was made.

#include <array>
#include <cstdint>

#include "platform/dinput/sdl/Device.h"

namespace platform::dinput {

class MouseDevice final : public Device {
public:
    // Wheel movement of one notch, the unit the system reports.
    static constexpr std::int32_t kWheelNotch = 120;

    MouseDevice();

private:
    void OnInput(const SDL_Event& event) override;
    void FillState(void* data) override;
    bool FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const override;
    void OnAcquired() override;

    void Move(std::uint32_t offset, std::size_t axis, std::int32_t delta, std::uint32_t time, std::uint32_t sequence);

    // X, Y, wheel: the sum of all movement, and its value at the last state read (relative mode
    // reports the difference).
    std::array<std::int32_t, 3> position_{};
    std::array<std::int32_t, 3> reported_{};
    std::array<std::uint8_t, 4> buttons_{};
    // Where the last motion event left the cursor, and in which window.
    bool hasLast_ = false;
    std::uint32_t lastWindowId_ = 0;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
};

}  // namespace platform::dinput
