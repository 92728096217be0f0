#pragma once
// The system keyboard: one record per key change (the key code as offset, 0x80 down, 0 up) and
// the 256 key bytes of the immediate state. Auto-repeated key presses are not input.

#include <array>
#include <cstdint>

#include "platform/dinput/sdl/Device.h"

namespace platform::dinput {

class KeyboardDevice final : public Device {
public:
    KeyboardDevice();

private:
    void OnInput(const SDL_Event& event) override;
    void FillState(void* data) override;
    bool FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const override;

    // Kept from every key event the pump delivers, acquired or not, so that a device acquired
    // again reads the keys that are down at that moment.
    std::array<std::uint8_t, 256> keys_{};
};

}  // namespace platform::dinput
