/*
 * Checks the two-way mapping between SDL scan codes and PC key codes. A table of known keys is
 * looked up in both directions. Unknown and out-of-range inputs must give zero. A sweep over scan
 * codes 0 to 511 checks that no key lands on the mouse pseudo-key codes, and that each code maps
 * to a scan code that gives the same code again.
 */
#include "platform/dinput/sdl/SdlScanCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace sdl_scan_codes_test {

namespace {

using namespace platform::dinput;

// SDL's scan codes are the USB keyboard usage numbers; the expected key codes are the PC
// keyboard's set-1 scan codes, with the 0xE0-prefixed keys at 128 + their second byte.
struct Case {
    // Only a label: it is streamed into the failure messages so a broken row names its key.
    const char* key;
    int usbUsage;
    int keyCode;
};

// Example of the rule above: Home is usage 74 and an 0xE0-prefixed key with second byte 71, so its
// code is 128 + 71 = 199; Keypad * (usage 85) has no prefix and stays 55.
constexpr Case kCases[] = {
    {"A", 4, 30},
    {"Z", 29, 44},
    {"1", 30, 2},
    {"0", 39, 11},
    {"Enter", 40, 28},
    {"Escape", 41, 1},
    {"Backspace", 42, 14},
    {"Tab", 43, 15},
    {"Space", 44, 57},
    {"Grave", 53, 41},
    {"F1", 58, 59},
    {"F10", 67, 68},
    {"F11", 68, 87},
    {"F12", 69, 88},
    {"Print Screen", 70, 183},
    {"Pause", 72, 197},
    {"Insert", 73, 210},
    {"Home", 74, 199},
    {"Page Up", 75, 201},
    {"Delete", 76, 211},
    {"End", 77, 207},
    {"Page Down", 78, 209},
    {"Right", 79, 205},
    {"Left", 80, 203},
    {"Down", 81, 208},
    {"Up", 82, 200},
    {"Num Lock", 83, 69},
    {"Keypad /", 84, 181},
    {"Keypad *", 85, 55},
    {"Keypad Enter", 88, 156},
    {"Keypad 7", 95, 71},
    {"Keypad .", 99, 83},
    {"ISO backslash", 100, 86},
    {"Application", 101, 221},
    {"Left Control", 224, 29},
    {"Left Shift", 225, 42},
    {"Left Alt", 226, 56},
    {"Left Windows", 227, 219},
    {"Right Control", 228, 157},
    {"Right Shift", 229, 54},
    {"Right Alt", 230, 184},
    {"Right Windows", 231, 220},
};

TEST(ScanCodes, KeysGiveThePcScanCodes) {
    for (const Case& c : kCases) {
        EXPECT_EQ(KeyCodeFromSdlScancode(c.usbUsage), c.keyCode) << c.key;
        // The reverse lookup takes a uint8_t, so every expected code must lie in 0..255 for this
        // cast to keep its value.
        EXPECT_EQ(SdlScancodeFromKeyCode(static_cast<std::uint8_t>(c.keyCode)), c.usbUsage) << c.key;
    }
}

TEST(ScanCodes, KeysWithoutACodeAndOutOfRangeValuesGiveZero) {
    EXPECT_EQ(KeyCodeFromSdlScancode(0), 0);    // unknown
    EXPECT_EQ(KeyCodeFromSdlScancode(107), 0);  // F16
    // Negative and far-too-large inputs must be caught by a range check and give 0, not index past
    // a table.
    EXPECT_EQ(KeyCodeFromSdlScancode(-1), 0);
    EXPECT_EQ(KeyCodeFromSdlScancode(512), 0);
    EXPECT_EQ(KeyCodeFromSdlScancode(1 << 20), 0);
    EXPECT_EQ(SdlScancodeFromKeyCode(0), 0);
    EXPECT_EQ(SdlScancodeFromKeyCode(0x54), 0);  // no key gives 84
}

TEST(ScanCodes, NoKeyTakesTheMousePseudoKeysAndEveryCodeLeadsBackToItsKey) {
    std::set<int> codes;
    for (int scancode = 0; scancode < 512; ++scancode) {
        const int code = KeyCodeFromSdlScancode(scancode);
        if (code == 0) {
            continue;
        }
        codes.insert(code);
        // 239 to 243 are the wheel and the mouse buttons in the input module's key path.
        EXPECT_FALSE(code >= 239 && code <= 243) << "scan code " << scancode;
        // Only the code has to survive the round trip, so several scan codes may share one code
        // without failing this check.
        const int back = SdlScancodeFromKeyCode(static_cast<std::uint8_t>(code));
        EXPECT_EQ(KeyCodeFromSdlScancode(back), code) << "scan code " << scancode;
    }
    // Over 120 distinct codes must appear, so a mapping that returns 0 for most keys fails here.
    EXPECT_GT(codes.size(), 120u);
}

}  // namespace

}  // namespace sdl_scan_codes_test
