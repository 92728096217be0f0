/*
 * Turns SDL mouse motion, wheel and button events into buffered records, and keeps the running
 * totals and button bytes that FillState copies into a DIMOUSESTATE. Move is the single path for
 * axis changes: it adds to position_ and records either the delta or the new total, depending on
 * the axis mode. FillState and OnAcquired bring reported_ up to position_. Relative reads
 * therefore give the movement since the previous read or since acquisition.
 */
#include "platform/dinput/sdl/MouseDevice.h"

#include <cstring>

#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::dinput {

namespace {

// SDL numbers the buttons left 1, middle 2, right 3, side 4 and 5; the device's order is left,
// right, middle, first side button. The second side button has no place in the state.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        default:
            return -1;
    }
}

}  // namespace

MouseDevice::MouseDevice() : Device(c_dfDIMouse, SdlUse::kEvents) {}

void MouseDevice::OnInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            // Echo motions only update the last known position. The first motion after a warp is
            // measured from that position instead of SDL's xrel and yrel: last seen at (100, 100),
            // a motion to (105, 98) gives dx 5 and dy -2.
            const WarpMotion warp = ClassifyWarpMotion(event.motion.windowID, event.motion.x, event.motion.y);
            std::int32_t dx = event.motion.xrel;
            std::int32_t dy = event.motion.yrel;
            // A motion of no window (drivers without a display report warps that way) is in the
            // window of the motion before it.
            const std::uint32_t window = event.motion.windowID != 0 ? event.motion.windowID : lastWindowId_;
            // An unknown last window (0) counts as a match; a change of window keeps SDL's own
            // relative motion.
            if (warp == WarpMotion::kFirstAfterWarp && hasLast_ && (lastWindowId_ == 0 || window == lastWindowId_)) {
                dx = event.motion.x - lastX_;
                dy = event.motion.y - lastY_;
            }
            hasLast_ = true;
            lastWindowId_ = window;
            lastX_ = event.motion.x;
            lastY_ = event.motion.y;
            if (warp == WarpMotion::kEcho) {
                return;
            }
            // X and Y share one sequence number, so both records carry the same tag for one event.
            const std::uint32_t sequence = NextSequence();
            Move(DIMOFS_X, 0, dx, event.motion.timestamp, sequence);
            Move(DIMOFS_Y, 1, dy, event.motion.timestamp, sequence);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Flipped wheels report y reversed, so it is negated to keep forward positive. Two
            // notches forward then become 240.
            const std::int32_t notches =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            Move(DIMOFS_Z, 2, notches * kWheelNotch, event.wheel.timestamp, NextSequence());
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = ButtonIndex(event.button.button);
            // The second side button, and any other button without a state byte, makes no record.
            if (index < 0) {
                return;
            }
            const std::uint8_t value = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00;
            buttons_[static_cast<std::size_t>(index)] = value;
            AddRecord(DIMOFS_BUTTON0 + static_cast<std::uint32_t>(index), value, event.button.timestamp,
                      NextSequence());
            break;
        }
        default:
            break;
    }
}

void MouseDevice::Move(std::uint32_t offset, std::size_t axis, std::int32_t delta, std::uint32_t time,
                       std::uint32_t sequence) {
    // A zero delta makes no record, so a purely horizontal motion adds only an X record.
    if (delta == 0) {
        return;
    }
    // Wrapping keeps the sums defined however long the mouse moves one way; differences of
    // wrapped sums are still the movement.
    position_[axis] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(position_[axis]) + static_cast<std::uint32_t>(delta));
    // Absolute mode records the new total; relative mode records the movement itself.
    const std::int32_t value = AxisMode() == DIPROPAXISMODE_REL ? delta : position_[axis];
    AddRecord(offset, static_cast<std::uint32_t>(value), time, sequence);
}

void MouseDevice::FillState(void* data) {
    DIMOUSESTATE state{};
    std::int32_t* axes[3] = {&state.lX, &state.lY, &state.lZ};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Unsigned subtraction gives the true difference across a wrap. With reported 2147483647
        // and position -2147483648, the read is 1.
        if (AxisMode() == DIPROPAXISMODE_REL) {
            *axes[axis] = static_cast<std::int32_t>(static_cast<std::uint32_t>(position_[axis]) -
                                                    static_cast<std::uint32_t>(reported_[axis]));
        } else {
            *axes[axis] = position_[axis];
        }
        // Every read resets the baseline, so in relative mode a second read with no movement since
        // the first gives 0.
        reported_[axis] = position_[axis];
    }
    std::memcpy(state.rgbButtons, buttons_.data(), buttons_.size());
    std::memcpy(data, &state, sizeof(state));
}

// Movement made before acquisition is not reported by the first relative read.
void MouseDevice::OnAcquired() { reported_ = position_; }

bool MouseDevice::FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const {
    static constexpr const char* kAxisNames[] = {"X-axis", "Y-axis", "Wheel"};
    if (offset == DIMOFS_X || offset == DIMOFS_Y || offset == DIMOFS_Z) {
        info.dwType = DIDFT_RELAXIS;
        // DIMOFS_X, DIMOFS_Y and DIMOFS_Z are 0, 4 and 8 in DIMOUSESTATE, so offset / 4 picks the
        // name. The buttons follow at 12 to 15.
        SDL_strlcpy(info.tszName, kAxisNames[offset / 4], sizeof(info.tszName));
        return true;
    }
    if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON3) {
        info.dwType = DIDFT_PSHBUTTON;
        SDL_snprintf(info.tszName, sizeof(info.tszName), "Button %u", offset - DIMOFS_BUTTON0);
        return true;
    }
    return false;
}

}  // namespace platform::dinput
