/*
 * Builds SDL events that mimic keyboard, mouse and window focus input and queues them with
 * PushEvent. They reach the input devices through the same pump as real input. Key codes go
 * through SdlScancodeFromKeyCode first, and mouse buttons use the numbering of MouseDevice's
 * records. VirtualController attaches a virtual SDL joystick and sets its axes, buttons and hats.
 * Its Attachment owns the SDL use, the device index and the open joystick, and undoes them in its
 * destructor.
 */
#include "platform/dinput/SyntheticInput.h"

#include "platform/dinput/sdl/SdlScanCodes.h"
#include "platform/sdl/EventListener.h"
#include "platform/sdl/SdlUse.h"
#include "platform/sdl/SdlWindow.h"

#include "platform/sdl/SdlApi.h"

namespace platform::dinput {

namespace {

// Indexed by the device's button number, the reverse of MouseDevice's ButtonIndex. There is no
// entry for the second side button.
constexpr Uint8 kSdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};

}  // namespace

bool PushKey(std::uint8_t keyCode, bool down) {
    // A key code with no scan code is rejected before anything is queued.
    const int scancode = SdlScancodeFromKeyCode(keyCode);
    return scancode != 0 && PushKeyUsage(scancode, down);
}

namespace {

bool PushKeyEvent(int sdlScancode, bool down, bool repeat) {
    // 0 is SDL's unknown scan code; values at or past SDL_NUM_SCANCODES are outside SDL's range.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) {
        return false;
    }
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // KeyboardDevice ignores events with repeat set, so PushKeyRepeat changes no key state and
    // adds no record there.
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    return PushEvent(event);
}

}  // namespace

// SDL's scan codes are the USB keyboard usage numbers.
bool PushKeyUsage(int usbUsage, bool down) { return PushKeyEvent(usbUsage, down, false); }

bool PushKeyRepeat(std::uint8_t keyCode) { return PushKeyEvent(SdlScancodeFromKeyCode(keyCode), true, true); }

bool PushMouseMotion(int dx, int dy, WindowHandle window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = GetSdlWindowId(window);
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    // Without a window the position is sent as -1, -1.
    event.motion.x = window != nullptr ? x : -1;
    event.motion.y = window != nullptr ? y : -1;
    return PushEvent(event);
}

bool PushMouseWheel(int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    // NORMAL keeps MouseDevice from negating the notches, so one notch reads as 120.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushEvent(event);
}

bool PushMouseButton(int button, bool down) {
    // sizeof works as a count here because the elements are Uint8, so buttons 0 to 3 are valid.
    if (button < 0 || button >= static_cast<int>(sizeof(kSdlButtons))) {
        return false;
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = kSdlButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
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

struct VirtualController::Attachment {
    // This member is destroyed only after the destructor body has run, so SDL is still in use
    // while the joystick is closed and detached.
    SdlUse sdl{SdlUse::kEvents | SdlUse::kJoystick};
    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;

    ~Attachment() {
        // An opened joystick is closed first and then detached by its instance id. A controller
        // whose open failed is detached by the index the attach returned.
        if (joystick != nullptr) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
            SDL_JoystickClose(joystick);
            // The device index may have moved since the attach; find it again by instance id.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
            }
        } else if (deviceIndex >= 0) {
            SDL_JoystickDetachVirtual(deviceIndex);
        }
    }
};

VirtualController::VirtualController(int axes, int buttons, int hats) : attachment_(std::make_unique<Attachment>()) {
    if (!attachment_->sdl.IsReady()) {
        return;
    }
    // SDL gives the new device index, or a negative value when nothing was attached; in that case
    // the destructor does nothing.
    attachment_->deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (attachment_->deviceIndex < 0) {
        return;
    }
    // A null result leaves IsAttached false even though the virtual device exists; the destructor
    // still detaches it by index.
    attachment_->joystick = SDL_JoystickOpen(attachment_->deviceIndex);
}

VirtualController::~VirtualController() = default;

// Attached here means opened. Every setter returns false before that, and also when SDL rejects
// the index or the value.
bool VirtualController::IsAttached() const { return attachment_->joystick != nullptr; }

bool VirtualController::SetAxis(int axis, std::int16_t value) {
    return IsAttached() && SDL_JoystickSetVirtualAxis(attachment_->joystick, axis, value) == 0;
}

bool VirtualController::SetButton(int button, bool down) {
    return IsAttached() &&
           SDL_JoystickSetVirtualButton(attachment_->joystick, button, down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool VirtualController::SetHat(int hat, std::uint8_t directions) {
    return IsAttached() && SDL_JoystickSetVirtualHat(attachment_->joystick, hat, directions) == 0;
}

}  // namespace platform::dinput
