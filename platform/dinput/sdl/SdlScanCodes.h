#pragma once
// The translation between SDL's scan codes (the USB keyboard usage numbers) and the input layer's
// key codes (platform/dinput/ScanCodes.h).

#include <cstdint>

namespace platform::dinput {

// The key code of an SDL scan code; 0 for a key that has none (and for values outside SDL's range).
std::uint8_t KeyCodeFromSdlScancode(int sdlScancode);

// The SDL scan code that reports `keyCode` (the first one in the table where two share a code);
// 0, SDL's "unknown", for a code that no key gives.
int SdlScancodeFromKeyCode(std::uint8_t keyCode);

}  // namespace platform::dinput
