/*
 * Presents one SDL joystick as a DirectInput-style joystick device. The constructor finds the
 * joystick by instance id, opens it, and caps its axis, hat and button counts at what DIJOYSTATE
 * holds. OnInput turns this joystick's SDL axis, hat and button events into buffered records at
 * their DIJOYSTATE offsets, and FillState reads SDL's current values into a whole DIJOYSTATE. Both
 * pass axes through Scale and hats through PovFromHat, so records and state agree. SetRange and
 * GetRange edit the per-axis ranges that Scale reads. Removal, whether seen as an event or by
 * PollInput, ends the acquisition.
 */
#include "platform/dinput/sdl/JoystickDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/SdlApi.h"

namespace platform::dinput {

namespace {

// Indexed by axis number, in the same order as the DIJOYSTATE fields FillState writes. So
// FindObject names axis 2 "Z Axis" and axis 6 "Slider".
constexpr const char* kAxisNames[JoystickDevice::kMaxAxes] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                              "Y Rotation", "Z Rotation", "Slider", "Slider 2"};

// SDL opens joysticks by device index, which can differ from the instance id and can shift as
// devices come and go. This scans the current list for the matching instance and gives -1 when it
// is no longer there.
int DeviceIndexOf(SDL_JoystickID instanceId) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) {
            return i;
        }
    }
    return -1;
}

}  // namespace

JoystickDevice::JoystickDevice(std::int32_t instanceId)
    : Device(c_dfDIJoystick, SdlUse::kEvents | SdlUse::kJoystick), instanceId_(instanceId) {
    // When SDL cannot be used or the joystick is gone, joystick_ stays null and all counts stay 0,
    // so no event makes a record and no offset finds an object. IsOpen reports the failure.
    if (!IsReady()) {
        return;
    }
    const int index = DeviceIndexOf(instanceId);
    if (index < 0) {
        return;
    }
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_ == nullptr) {
        return;
    }
    // Counts are clamped to what DIJOYSTATE holds: a controller with 10 axes exposes only the
    // first 8, and a negative SDL error result becomes 0.
    axes_ = std::clamp(SDL_JoystickNumAxes(joystick_), 0, kMaxAxes);
    povs_ = std::clamp(SDL_JoystickNumHats(joystick_), 0, kMaxPovs);
    buttons_ = std::clamp(SDL_JoystickNumButtons(joystick_), 0, kMaxButtons);
}

JoystickDevice::~JoystickDevice() {
    if (joystick_ != nullptr) {
        SDL_JoystickClose(joystick_);
    }
}

// Hundredths of a degree clockwise from up: right is 9000, down-left 22500. SDL_HAT_CENTERED and
// any bit combination not listed fall to the centred value.
std::uint32_t JoystickDevice::PovFromHat(std::uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFFu;
    }
}

// Maps -32768..32767 linearly onto the axis's range. With the default 0..65535, raw -32768 gives
// 0, raw 0 gives 32768 and raw 32767 gives 65535. With -1000..1000, raw 0 gives step 32768 and
// 1000 after the division, so the result is 0. The 64-bit arithmetic keeps step times span from
// overflowing.
std::int32_t JoystickDevice::Scale(int axis, std::int16_t raw) const {
    const Range& range = ranges_[static_cast<std::size_t>(axis)];
    const std::int64_t span = static_cast<std::int64_t>(range.max) - range.min;
    const std::int64_t step = static_cast<std::int64_t>(raw) + 32768;  // 0 .. 65535
    // Rounded to the nearest value; both ends of SDL's scale meet both ends of the range.
    return static_cast<std::int32_t>(range.min + (step * span * 2 + 65535) / (2 * 65535));
}

int JoystickDevice::AxisAt(std::uint32_t offset) const {
    // Axes are the first eight 4-byte fields of DIJOYSTATE, offsets 0 to 28, ending where the
    // first point of view starts. Offset 8 gives axis 2 only when the joystick has at least three
    // axes.
    if (offset % 4 != 0 || offset >= DIJOFS_POV(0)) {
        return -1;
    }
    const int axis = static_cast<int>(offset / 4);
    return axis < axes_ ? axis : -1;
}

void JoystickDevice::OnInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_JOYAXISMOTION:
            // Events of every joystick share one queue, so each case checks the instance id.
            // Indices past the clamped counts have no place in the state and are dropped.
            if (event.jaxis.which == instanceId_ && event.jaxis.axis < axes_) {
                // Axis records use the axis's byte offset, axis * 4, which is the value AxisAt
                // maps back.
                AddRecord(static_cast<std::uint32_t>(event.jaxis.axis) * 4,
                          static_cast<std::uint32_t>(Scale(event.jaxis.axis, event.jaxis.value)), event.jaxis.timestamp,
                          NextSequence());
            }
            break;
        case SDL_JOYHATMOTION:
            if (event.jhat.which == instanceId_ && event.jhat.hat < povs_) {
                AddRecord(DIJOFS_POV(event.jhat.hat), PovFromHat(event.jhat.value), event.jhat.timestamp,
                          NextSequence());
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (event.jbutton.which == instanceId_ && event.jbutton.button < buttons_) {
                // Buttons report 0x80 while pressed and 0 when released, the same bytes FillState
                // writes.
                AddRecord(DIJOFS_BUTTON(event.jbutton.button), event.jbutton.state == SDL_PRESSED ? 0x80u : 0u,
                          event.jbutton.timestamp, NextSequence());
            }
            break;
        case SDL_JOYDEVICEREMOVED:
            // Only an acquired device loses its acquisition; an unacquired one is left as it is.
            if (event.jdevice.which == instanceId_ && IsAcquired()) {
                LoseAcquisition();
            }
            break;
        default:
            break;
    }
}

void JoystickDevice::FillState(void* data) {
    // Zero-initialised, so axes the joystick lacks read 0 and buttons past buttons_ read released.
    DIJOYSTATE state{};
    std::int32_t* axes[kMaxAxes] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                                    &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
    for (int axis = 0; axis < axes_; ++axis) {
        *axes[axis] = Scale(axis, SDL_JoystickGetAxis(joystick_, axis));
    }
    for (int pov = 0; pov < kMaxPovs; ++pov) {
        // Points of view the joystick lacks read centred rather than 0, which would mean up.
        state.rgdwPOV[pov] = pov < povs_ ? PovFromHat(SDL_JoystickGetHat(joystick_, pov)) : 0xFFFFFFFFu;
    }
    for (int button = 0; button < buttons_; ++button) {
        state.rgbButtons[button] = SDL_JoystickGetButton(joystick_, button) != 0 ? 0x80 : 0x00;
    }
    // The caller's buffer must hold a whole DIJOYSTATE.
    std::memcpy(data, &state, sizeof(state));
}

bool JoystickDevice::FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const {
    if (const int axis = AxisAt(offset); axis >= 0) {
        info.dwType = DIDFT_ABSAXIS;
        SDL_strlcpy(info.tszName, kAxisNames[axis], sizeof(info.tszName));
        return true;
    }
    // Point-of-view offsets are four bytes apart after the axes. DIJOFS_POV(1) is POV 1 only when
    // povs_ is at least 2.
    if (offset >= DIJOFS_POV(0) && offset < DIJOFS_POV(kMaxPovs) && offset % 4 == 0 &&
        static_cast<int>((offset - DIJOFS_POV(0)) / 4) < povs_) {
        info.dwType = DIDFT_POV;
        SDL_snprintf(info.tszName, sizeof(info.tszName), "POV %u", (offset - DIJOFS_POV(0)) / 4);
        return true;
    }
    // Buttons are one byte each from DIJOFS_BUTTON(0), so the difference is the button number.
    if (offset >= DIJOFS_BUTTON(0) && static_cast<int>(offset - DIJOFS_BUTTON(0)) < buttons_) {
        info.dwType = DIDFT_PSHBUTTON;
        SDL_snprintf(info.tszName, sizeof(info.tszName), "Button %u", offset - DIJOFS_BUTTON(0));
        return true;
    }
    return false;
}

HRESULT JoystickDevice::SetRange(const DIPROPRANGE& range) {
    // A device-wide range is valid only with dwObj 0, and it sets all eight ranges, including
    // those of absent axes.
    if (range.diph.dwHow == DIPH_DEVICE) {
        if (range.diph.dwObj != 0) {
            return DIERR_INVALIDPARAM;
        }
        ranges_.fill(Range{range.lMin, range.lMax});
        return DI_OK;
    }
    // Any other dwHow is taken to give an offset in dwObj.
    const int axis = AxisAt(range.diph.dwObj);
    if (axis < 0) {
        return DIERR_OBJECTNOTFOUND;
    }
    ranges_[static_cast<std::size_t>(axis)] = Range{range.lMin, range.lMax};
    return DI_OK;
}

HRESULT JoystickDevice::GetRange(DIPROPRANGE& range) const {
    // dwObj is read as an offset whatever dwHow says, so dwObj 0 answers with the X axis's range.
    const int axis = AxisAt(range.diph.dwObj);
    if (axis < 0) {
        return DIERR_OBJECTNOTFOUND;
    }
    range.lMin = ranges_[static_cast<std::size_t>(axis)].min;
    range.lMax = ranges_[static_cast<std::size_t>(axis)].max;
    return DI_OK;
}

bool JoystickDevice::IsAttached() const {
    return joystick_ != nullptr && SDL_JoystickGetAttached(joystick_) == SDL_TRUE;
}

HRESULT JoystickDevice::PollInput() {
    // Refreshes the values that SDL_JoystickGetAxis, GetHat and GetButton return to FillState. A
    // joystick found detached afterwards loses its acquisition, yet the poll still returns DI_OK.
    SDL_JoystickUpdate();
    if (!IsAttached()) {
        LoseAcquisition();
    }
    return DI_OK;
}

}  // namespace platform::dinput
