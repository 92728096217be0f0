/*
 * Builds SDL events that look like real keyboard, mouse and focus input and hands each one to
 * PushEvent, so it reaches the devices along the same pump path as real input. It also attaches an
 * SDL virtual joystick whose axes, buttons and hats the caller sets. Key pushes turn a key code
 * into an SDL scancode and then share one builder that checks the scancode range.
 * VirtualController opens the joystick it attached, and on destruction closes it and detaches it
 * again.
 */
#include "platform/dinput/SyntheticInput.h"

#include <SDL.h>

#include "platform/dinput/ScanCodes.h"

namespace platform::dinput {

namespace {

// Indexed by the public button number (0 left, 1 right, 2 middle, 3 first side button); its length
// is the bound that PushMouseButton checks.
constexpr Uint8 kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};

}  // namespace

bool PushKey(std::uint8_t keyCode, bool down) {
    // A result of 0 is taken to mean the key code has no scancode, and nothing is pushed.
    const int scancode = SdlScancodeFromKeyCode(keyCode);
    return scancode != 0 && PushSdlKey(scancode, down);
}

namespace {

bool PushKeyEvent(int sdlScancode, bool down, bool repeat) {
    // Scancode 0 and anything at or past SDL_NUM_SCANCODES are refused, so PushKeyRepeat with an
    // unmapped key code fails here.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) {
        return false;
    }
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    // The key symbol is looked up from the scancode, so a handler that reads either field sees a
    // matching pair.
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    return PushEvent(event);
}

}  // namespace

bool PushSdlKey(int sdlScancode, bool down) { return PushKeyEvent(sdlScancode, down, false); }

// This is always a down event with the repeat flag set, and no matching up event is pushed.
bool PushKeyRepeat(std::uint8_t keyCode) { return PushKeyEvent(SdlScancodeFromKeyCode(keyCode), true, true); }

bool PushMouseMotion(int dx, int dy, WindowHandle window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = GetSdlWindowId(window);
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    // Without a window the position is set to -1, -1 and the caller's x and y are ignored.
    event.motion.x = window != nullptr ? x : -1;
    event.motion.y = window != nullptr ? y : -1;
    return PushEvent(event);
}

bool PushMouseWheel(int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    // Positive y is forward; SDL_MOUSEWHEEL_NORMAL marks the sign as not flipped.
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushEvent(event);
}

bool PushMouseButton(int button, bool down) {
    // Example: button 4 is past the four entries, so the call returns false and pushes nothing.
    if (button < 0 || button >= static_cast<int>(sizeof(kSdlButtons))) {
        return false;
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = kSdlButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press is reported as a single click.
    event.button.clicks = 1;
    return PushEvent(event);
}

bool PushFocusChange(WindowHandle window, bool gained) {
    // A focus event must name a window, so null is refused.
    if (window == nullptr) {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = GetSdlWindowId(window);
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return PushEvent(event);
}

// If SDL cannot start or the attach fails, the constructor returns early without opening a
// joystick, and each Set call then answers false.
VirtualController::VirtualController(int axes, int buttons, int hats) : sdl_(SdlUse::kEvents | SdlUse::kJoystick) {
    if (!sdl_.IsReady()) {
        return;
    }
    // A negative result means the attach failed; deviceIndex_ keeps that value so the destructor
    // detaches nothing.
    deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (deviceIndex_ < 0) {
        return;
    }
    // If the open fails, the destructor falls back to detaching by deviceIndex_.
    joystick_ = SDL_JoystickOpen(deviceIndex_);
}

VirtualController::~VirtualController() {
    if (joystick_ != nullptr) {
        // The instance id is read before the close, while the handle can still be queried.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        // The device index may have moved since the attach; find it again by instance id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // If no index matches, nothing is detached.
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    } else if (deviceIndex_ >= 0) {
        SDL_JoystickDetachVirtual(deviceIndex_);
    }
}

bool VirtualController::SetAxis(int axis, std::int16_t value) {
    // Each setter answers false without an open joystick, and otherwise turns SDL's 0-on-success
    // result into true.
    return joystick_ != nullptr && SDL_JoystickSetVirtualAxis(joystick_, axis, value) == 0;
}

bool VirtualController::SetButton(int button, bool down) {
    return joystick_ != nullptr &&
           SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool VirtualController::SetHat(int hat, std::uint8_t directions) {
    return joystick_ != nullptr && SDL_JoystickSetVirtualHat(joystick_, hat, directions) == 0;
}

}  // namespace platform::dinput
