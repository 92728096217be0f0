#pragma once
// Input made up by tests and tools: events put on the system's queue exactly where its input
// arrives, so that they reach the devices through the event pump; and a virtual game controller.
// Each push answers false when the event source is not running (no input device, window or
// virtual controller exists) or the queue refuses the event.

#include <cstdint>
#include <memory>

#include "platform/Window.h"

namespace platform::dinput {

// A key going down or up, named by its key code (ScanCodes.h) or by its USB keyboard usage
// number (which also names keys that have no key code).
bool PushKey(std::uint8_t keyCode, bool down);
bool PushKeyUsage(int usbUsage, bool down);
// The system's auto-repeat of a key that is held down.
bool PushKeyRepeat(std::uint8_t keyCode);
// Mouse movement in pixels. The event's cursor position is (x, y) in `window`'s client area when
// a window is given, else a position outside every window.
bool PushMouseMotion(int dx, int dy, WindowHandle window = nullptr, int x = -1, int y = -1);
// Wheel notches, forward positive.
bool PushMouseWheel(int notches);
// Button 0 left, 1 right, 2 middle, 3 first side button.
bool PushMouseButton(int button, bool down);
// The window gaining or losing the keyboard focus.
bool PushFocusChange(WindowHandle window, bool gained);

// A game controller attached through the system's virtual controller driver for the object's
// lifetime. Changes take effect when the system next updates its controllers (a device poll or
// the event pump).
class VirtualController {
public:
    // Hat values are direction bits: up 1, right 2, down 4, left 8.
    static constexpr std::uint8_t kHatUp = 1;
    static constexpr std::uint8_t kHatRight = 2;
    static constexpr std::uint8_t kHatDown = 4;
    static constexpr std::uint8_t kHatLeft = 8;

    VirtualController(int axes, int buttons, int hats);
    ~VirtualController();
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    bool IsAttached() const;
    bool SetAxis(int axis, std::int16_t value);
    bool SetButton(int button, bool down);
    bool SetHat(int hat, std::uint8_t directions);

private:
    // The system's virtual device, held while attached.
    struct Attachment;
    std::unique_ptr<Attachment> attachment_;
};

}  // namespace platform::dinput
