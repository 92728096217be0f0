/*
 * Follows the system keyboard through SDL key events. It keeps a 256-byte table of key states and
 * adds a record for each change of a key that has a key code.
 */
#include "platform/dinput/sdl/KeyboardDevice.h"

#include <cstring>

#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/sdl/SdlScanCodes.h"
#include "platform/sdl/SdlApi.h"

namespace platform::dinput {

KeyboardDevice::KeyboardDevice() : Device(c_dfDIKeyboard, SdlUse::kEvents) {}

void KeyboardDevice::OnInput(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
        return;
    }
    // Auto-repeats would add records for a key whose state has not changed.
    if (event.key.repeat != 0) {
        return;
    }
    const std::uint8_t code = KeyCodeFromSdlScancode(event.key.keysym.scancode);
    // Keys with no key code are dropped. Code 0 is never written, so keys_[0] stays 0.
    if (code == 0) {
        return;
    }
    const std::uint8_t value = event.type == SDL_KEYDOWN ? 0x80 : 0x00;
    keys_[code] = value;
    AddRecord(code, value, event.key.timestamp, NextSequence());
}

void KeyboardDevice::FillState(void* data) { std::memcpy(data, keys_.data(), keys_.size()); }

bool KeyboardDevice::FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const {
    // The offset is the key code itself; codes that no SDL scan code reports have no object.
    if (offset == 0 || offset > 255 || SdlScancodeFromKeyCode(static_cast<std::uint8_t>(offset)) == 0) {
        return false;
    }
    info.dwType = DIDFT_PSHBUTTON;
    const char* name =
        SDL_GetScancodeName(static_cast<SDL_Scancode>(SdlScancodeFromKeyCode(static_cast<std::uint8_t>(offset))));
    SDL_strlcpy(info.tszName, name, sizeof(info.tszName));
    return true;
}

}  // namespace platform::dinput
