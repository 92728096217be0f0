/*
 * Makes the DirectInput object, defines the predefined GUIDs and data formats, and builds
 * keyboard, mouse and joystick devices on request. A controller is named by a GUID that carries
 * SDL's joystick instance id in Data1 and a fixed tag in the other fields. EnumDevices hands these
 * GUIDs out, and CreateDeviceEx recognises them by the tag and opens the controller from the id.
 * The object holds one SDL use for events and one for joysticks, so a system without joystick
 * support still gets the keyboard and the mouse. Creation fails when the events subsystem cannot
 * start.
 */
#include "platform/dinput/DirectInput.h"

#include <cstring>

#include "platform/EventPump.h"
#include "platform/dinput/sdl/JoystickDevice.h"
#include "platform/dinput/sdl/KeyboardDevice.h"
#include "platform/dinput/sdl/MouseDevice.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlUse.h"

namespace platform::dinput {

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// dwFlags gives each device's starting axis mode, and dwDataSize is the exact size GetDeviceState
// requires: 256 for keys, 16 for DIMOUSESTATE, 80 for DIJOYSTATE.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), DIDF_RELAXIS, 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE)};

bool operator==(const GUID& a, const GUID& b) {
    // Data4 is an array, which == cannot compare, so it is compared byte by byte.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

namespace {

// A controller's instance GUID carries SDL's instance id (which SDL never reuses while the
// program runs) under a fixed tag.
constexpr GUID kControllerTag = {0, 0x5344, 0x4C4A, {'c', 'o', 'n', 't', 'r', 'o', 'l', 0}};
// Every enumerated controller reports this same product GUID.
constexpr GUID kControllerProduct = {0xC0117011, 0x5344, 0x4C4A, {'p', 'r', 'o', 'd', 'u', 'c', 't', 0}};

GUID ControllerGuid(SDL_JoystickID instanceId) {
    GUID guid = kControllerTag;
    // The instance id fills only Data1; the other fields keep the tag's values, which is what
    // IsControllerGuid tests.
    guid.Data1 = static_cast<std::uint32_t>(instanceId);
    return guid;
}

bool IsControllerGuid(const GUID& guid) {
    GUID tag = guid;
    // Data1 is cleared so that any id matches, while the rest must equal the tag exactly.
    tag.Data1 = 0;
    return tag == kControllerTag;
}

DIDEVICEINSTANCE MakeInstance(const GUID& instance, const GUID& product, std::uint32_t type, const char* name) {
    DIDEVICEINSTANCE info{};
    info.dwSize = sizeof(info);
    info.guidInstance = instance;
    info.guidProduct = product;
    info.dwDevType = type;
    // A null name becomes an empty string; SDL_strlcpy truncates it to the 260-byte field and
    // terminates it.
    SDL_strlcpy(info.tszInstanceName, name != nullptr ? name : "", sizeof(info.tszInstanceName));
    SDL_strlcpy(info.tszProductName, name != nullptr ? name : "", sizeof(info.tszProductName));
    return info;
}

// Hands a new device out, or frees it and answers DIERR_DEVICENOTREG when SDL or the controller is
// not there.
template <typename DeviceType>
HRESULT HandOut(DeviceType* device, bool usable, IDirectInputDevice7** out) {
    if (!usable) {
        // The device starts with one reference, so this Release frees it.
        device->Release();
        return DIERR_DEVICENOTREG;
    }
    *out = device;
    return DI_OK;
}

class DirectInputObject final : public IDirectInput7 {
public:
    DirectInputObject() : events_(SdlUse::kEvents), joysticks_(SdlUse::kEvents | SdlUse::kJoystick) {}
    bool IsReady() const { return events_.IsReady(); }

    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        if (--references_ != 0) {
            return references_;
        }
        delete this;
        return 0;
    }

    HRESULT CreateDeviceEx(const GUID& guid, IDirectInputDevice7** out) override {
        if (out == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *out = nullptr;
        if (guid == GUID_SysKeyboard) {
            auto* device = new KeyboardDevice();
            return HandOut(device, device->IsReady(), out);
        }
        if (guid == GUID_SysMouse) {
            auto* device = new MouseDevice();
            return HandOut(device, device->IsReady(), out);
        }
        // Without joystick support, a controller GUID falls through to DIERR_DEVICENOTREG.
        if (IsControllerGuid(guid) && joysticks_.IsReady()) {
            // Data1 is cast back to the signed instance id; if the device reports that it is not
            // open, HandOut frees it and answers DIERR_DEVICENOTREG.
            auto* device = new JoystickDevice(static_cast<std::int32_t>(guid.Data1));
            return HandOut(device, device->IsOpen(), out);
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(std::uint32_t deviceType, LPDIENUMDEVICESCALLBACK callback, void* reference,
                        std::uint32_t flags) override {
        // Only DIEDFL_ALLDEVICES (0) and DIEDFL_ATTACHEDONLY are accepted, and both give the same
        // walk. Types above 4 are refused, while 1 (DIDEVTYPE_DEVICE) matches nothing and makes no
        // callbacks.
        if (callback == nullptr || (flags & ~DIEDFL_ATTACHEDONLY) != 0 || deviceType > DIDEVTYPE_JOYSTICK) {
            return DIERR_INVALIDPARAM;
        }
        const auto wants = [deviceType](std::uint32_t type) { return deviceType == 0 || deviceType == type; };
        if (wants(DIDEVTYPE_KEYBOARD)) {
            const DIDEVICEINSTANCE info =
                MakeInstance(GUID_SysKeyboard, GUID_SysKeyboard, DIDEVTYPE_KEYBOARD, "Keyboard");
            // Stopping after the keyboard ends the walk before the mouse and the controllers.
            if (callback(&info, reference) == DIENUM_STOP) {
                return DI_OK;
            }
        }
        if (wants(DIDEVTYPE_MOUSE)) {
            const DIDEVICEINSTANCE info = MakeInstance(GUID_SysMouse, GUID_SysMouse, DIDEVTYPE_MOUSE, "Mouse");
            if (callback(&info, reference) == DIENUM_STOP) {
                return DI_OK;
            }
        }
        if (wants(DIDEVTYPE_JOYSTICK) && joysticks_.IsReady()) {
            // Controllers unplugged during the walk are skipped by their instance id of -1.
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
                if (id < 0) {
                    continue;
                }
                const DIDEVICEINSTANCE info = MakeInstance(ControllerGuid(id), kControllerProduct, DIDEVTYPE_JOYSTICK,
                                                           SDL_JoystickNameForIndex(i));
                if (callback(&info, reference) == DIENUM_STOP) {
                    // Stopping inside the loop leaves it, and the result is DI_OK either way.
                    break;
                }
            }
        }
        return DI_OK;
    }

private:
    ~DirectInputObject() override = default;

    SdlUse events_;
    SdlUse joysticks_;  // not ready on a system without controller support: no controllers then
    std::uint32_t references_ = 1;
};

}  // namespace

HRESULT DirectInputCreateEx(void* instance, std::uint32_t version, IDirectInput7** out) {
    // The instance is accepted but not used.
    static_cast<void>(instance);
    if (out == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    // Only exactly 0x0700 passes: 0x0500 counts as old and 0x0800 as beta.
    if (version < DIRECTINPUT_VERSION) {
        return DIERR_OLDDIRECTINPUTVERSION;
    }
    if (version > DIRECTINPUT_VERSION) {
        return DIERR_BETADIRECTINPUTVERSION;
    }
    auto* object = new DirectInputObject();
    if (!object->IsReady()) {
        // Release deletes the object through its private destructor, which also destroys both SDL
        // uses.
        object->Release();
        return DIERR_GENERIC;
    }
    *out = object;
    return DI_OK;
}

}  // namespace platform::dinput
