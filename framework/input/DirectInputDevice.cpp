/*
 * Wraps game controllers found through DirectInput 7. The first DirectInputDevice created
 * enumerates attached joysticks into a program-wide table, each wrapper borrows the device in its
 * slot, and the last wrapper destroyed releases them all. A wrapper with a valid slot sets each
 * axis it finds to the common range and acquires the device. Read then polls and copies the
 * joystick state into the axis, point-of-view and button fields. Read returns false on any failure
 * and keeps the previous values. All shared state assumes a single thread.
 */
#include "framework/input/DirectInputDevice.h"

#include <cstdio>

#include "framework/platform/TGPlatform.h"
#include "platform/DebugOutput.h"
#include "platform/dinput/DirectInput.h"

using namespace platform::dinput;

namespace {

// Indexed by axis number, in the same order as kAxisFlags and the values Read takes from
// DIJOYSTATE; the three lists must stay aligned.
constexpr std::uint32_t kAxisOffsets[DirectInputDevice::AXIS_COUNT] = {
    DIJOFS_X, DIJOFS_Y, DIJOFS_Z, DIJOFS_RX, DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
constexpr std::uint32_t kAxisFlags[DirectInputDevice::AXIS_COUNT] = {
    DirectInputDevice::PRESENT_X,       DirectInputDevice::PRESENT_Y,      DirectInputDevice::PRESENT_Z,
    DirectInputDevice::PRESENT_RX,      DirectInputDevice::PRESENT_RY,     DirectInputDevice::PRESENT_RZ,
    DirectInputDevice::PRESENT_SLIDER0, DirectInputDevice::PRESENT_SLIDER1};

// The controllers of the whole program (main thread only).
struct SharedControllers {
    IDirectInput7* input = nullptr;
    IDirectInputDevice7* devices[DirectInputDevice::kMaxDevices] = {};
    int count = 0;
    // Counts live DirectInputDevice objects, including those whose slot was out of range.
    int wrappers = 0;
};
SharedControllers g_shared;

void Report(const char* format, HRESULT result) {
    // Room for the whole message with any result code (the text is about 55 characters).
    char message[128];
    std::snprintf(message, sizeof message, format, static_cast<unsigned>(result));
    platform::OutputDebugStringA(message);
}

// Returns DIENUM_CONTINUE in every case, so a full table or a failing device skips only that one;
// a device that fails formatting or cooperation is released before it is skipped.
int AddController(const DIDEVICEINSTANCE* instance, void* reference) {
    auto& shared = *static_cast<SharedControllers*>(reference);
    if (shared.count == DirectInputDevice::kMaxDevices) {
        return DIENUM_CONTINUE;
    }
    IDirectInputDevice7* device = nullptr;
    const HRESULT created = shared.input->CreateDeviceEx(instance->guidInstance, &device);
    if (FAILED(created)) {
        Report("DirectInputDevice: Creation of device failed (%x).\n", created);
        return DIENUM_CONTINUE;
    }
    const HRESULT formatted = device->SetDataFormat(&c_dfDIJoystick);
    if (FAILED(formatted)) {
        Report("DirectInputDevice: SetDataFormat of device failed (%x).\n", formatted);
        device->Release();
        return DIENUM_CONTINUE;
    }
    if (FAILED(device->SetCooperativeLevel(TGPlatform::Instance().GetMainWindow(),
                                           DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        device->Release();
        return DIENUM_CONTINUE;
    }
    shared.devices[shared.count++] = device;
    return DIENUM_CONTINUE;
}

void FindControllers() {
    // On failure the table stays empty, so every slot is out of range and each wrapper's Read
    // returns false.
    if (FAILED(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &g_shared.input))) {
        g_shared.input = nullptr;
        return;
    }
    g_shared.input->EnumDevices(DIDEVTYPE_JOYSTICK, AddController, &g_shared, DIEDFL_ATTACHEDONLY);
}

void ReleaseControllers() {
    // Each device is unacquired before release, and the count is reset so GetSharedDeviceCount
    // reads 0 afterwards.
    for (IDirectInputDevice7*& device : g_shared.devices) {
        if (device != nullptr) {
            device->Unacquire();
            device->Release();
            device = nullptr;
        }
    }
    g_shared.count = 0;
    if (g_shared.input != nullptr) {
        g_shared.input->Release();
        g_shared.input = nullptr;
    }
}

}  // namespace

DirectInputDevice::DirectInputDevice(int slot) {
    // The count is raised before the slot check so the destructor's decrement always matches.
    if (g_shared.wrappers++ == 0) {
        FindControllers();
    }
    if (slot < 0 || slot >= g_shared.count) {
        return;
    }
    // The pointer is borrowed from the table; the destructor does not release it on its own.
    device_ = g_shared.devices[slot];
    SetUpRanges();
    device_->Acquire();
}

DirectInputDevice::~DirectInputDevice() {
    if (--g_shared.wrappers == 0) {
        ReleaseControllers();
    }
}

void DirectInputDevice::SetUpRanges() {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        DIPROPRANGE range{};
        range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), kAxisOffsets[axis], DIPH_BYOFFSET};
        // A failed range query marks the axis absent; the result of SetProperty is not checked, so
        // an answering axis counts as present on the common range either way.
        if (FAILED(device_->GetProperty(DIPROP_RANGE, &range.diph))) {
            continue;
        }
        // An axis that answers for its range is there; it is read on the common scale.
        range.lMin = kAxisMinimum;
        range.lMax = kAxisMaximum;
        device_->SetProperty(DIPROP_RANGE, &range.diph);
        present_ |= kAxisFlags[axis];
        minimum_[axis] = kAxisMinimum;
        maximum_[axis] = kAxisMaximum;
    }
    DIDEVICEOBJECTINSTANCE pov{};
    pov.dwSize = sizeof(pov);
    if (SUCCEEDED(device_->GetObjectInfo(&pov, DIJOFS_POV(0), DIPH_BYOFFSET))) {
        present_ |= PRESENT_POV;
        povMinimum_ = kPovMinimum;
        povMaximum_ = kPovMaximum;
    }
}

bool DirectInputDevice::HasAxis(Axis axis) const {
    return axis >= 0 && axis < AXIS_COUNT && (present_ & kAxisFlags[axis]) != 0;
}

bool DirectInputDevice::Read() {
    if (device_ == nullptr) {
        return false;
    }
    DIJOYSTATE state{};
    HRESULT result = device_->Poll();
    if (SUCCEEDED(result)) {
        result = device_->GetDeviceState(sizeof(state), &state);
    }
    // After a lost or unacquired device, acquiring is retried once and this call reports failure;
    // the next Read sees the result.
    if (result == DIERR_NOTACQUIRED || result == DIERR_INPUTLOST) {
        device_->Acquire();
        return false;
    }
    if (FAILED(result)) {
        return false;
    }
    const std::int32_t values[AXIS_COUNT] = {state.lX,  state.lY,  state.lZ,           state.lRx,
                                             state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        axes_[axis] = HasAxis(static_cast<Axis>(axis)) ? values[axis] : 0;
    }
    pov_ = state.rgdwPOV[0];
    for (int button = 0; button < kButtonCount; ++button) {
        // The high bit of each button byte means pressed; the mask keeps one bit per button in
        // step with buttons_.
        const bool down = (state.rgbButtons[button] & 0x80) != 0;
        buttons_[button] = down ? 255 : 0;
        if (down) {
            buttonMask_ |= 1u << button;
        } else {
            buttonMask_ &= ~(1u << button);
        }
    }
    return true;
}

int DirectInputDevice::GetSharedDeviceCount() { return g_shared.count; }
