#pragma once
// The input devices in the shape the input module calls them: a DirectInput object that makes
// the system keyboard, the system mouse and the attached game controllers; per device a data
// format, a cooperative level, properties, acquisition, buffered records and immediate state.
// Only the operations and values that the input module uses are here.

#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

namespace platform::dinput {

// --- Result codes ---
using HRESULT = std::int32_t;

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
// Success without change: the device was acquired (or not acquired) already.
inline constexpr HRESULT DI_NOEFFECT = S_FALSE;
// Records were lost because the device's buffer was full; the ones returned are still valid.
inline constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
inline constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
inline constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
inline constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
inline constexpr HRESULT DIERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);

inline constexpr std::uint32_t DIRECTINPUT_VERSION = 0x0700;

// --- Device identities ---
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;

inline constexpr std::uint32_t DIDEVTYPE_DEVICE = 1;
inline constexpr std::uint32_t DIDEVTYPE_MOUSE = 2;
inline constexpr std::uint32_t DIDEVTYPE_KEYBOARD = 3;
inline constexpr std::uint32_t DIDEVTYPE_JOYSTICK = 4;

inline constexpr std::uint32_t DIEDFL_ALLDEVICES = 0;
inline constexpr std::uint32_t DIEDFL_ATTACHEDONLY = 1;

inline constexpr int DIENUM_STOP = 0;
inline constexpr int DIENUM_CONTINUE = 1;

struct DIDEVICEINSTANCE {
    std::uint32_t dwSize;
    GUID guidInstance;
    GUID guidProduct;
    std::uint32_t dwDevType;  // DIDEVTYPE_* in the low byte
    char tszInstanceName[260];
    char tszProductName[260];
};

// Called once per device; DIENUM_CONTINUE asks for the next one, DIENUM_STOP ends the walk.
using LPDIENUMDEVICESCALLBACK = int (*)(const DIDEVICEINSTANCE* instance, void* reference);

// --- Data formats ---
inline constexpr std::uint32_t DIDF_ABSAXIS = 1;
inline constexpr std::uint32_t DIDF_RELAXIS = 2;

// The predefined formats below are the only ones a device accepts (compared by address).
struct DIDATAFORMAT {
    std::uint32_t dwSize;
    std::uint32_t dwFlags;     // DIDF_ABSAXIS or DIDF_RELAXIS: the axis mode the format starts with
    std::uint32_t dwDataSize;  // size of the immediate state
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE, relative axes
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE, absolute axes

struct DIMOUSESTATE {
    std::int32_t lX;
    std::int32_t lY;
    std::int32_t lZ;
    std::uint8_t rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16);

struct DIJOYSTATE {
    std::int32_t lX;
    std::int32_t lY;
    std::int32_t lZ;
    std::int32_t lRx;
    std::int32_t lRy;
    std::int32_t lRz;
    std::int32_t rglSlider[2];
    std::uint32_t rgdwPOV[4];  // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    std::uint8_t rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80);

// Object offsets: the position of an object's value in the immediate state. A keyboard key's
// offset is its key code.
inline constexpr std::uint32_t DIMOFS_X = offsetof(DIMOUSESTATE, lX);
inline constexpr std::uint32_t DIMOFS_Y = offsetof(DIMOUSESTATE, lY);
inline constexpr std::uint32_t DIMOFS_Z = offsetof(DIMOUSESTATE, lZ);
inline constexpr std::uint32_t DIMOFS_BUTTON0 = offsetof(DIMOUSESTATE, rgbButtons);
inline constexpr std::uint32_t DIMOFS_BUTTON1 = DIMOFS_BUTTON0 + 1;
inline constexpr std::uint32_t DIMOFS_BUTTON2 = DIMOFS_BUTTON0 + 2;
inline constexpr std::uint32_t DIMOFS_BUTTON3 = DIMOFS_BUTTON0 + 3;

inline constexpr std::uint32_t DIJOFS_X = offsetof(DIJOYSTATE, lX);
inline constexpr std::uint32_t DIJOFS_Y = offsetof(DIJOYSTATE, lY);
inline constexpr std::uint32_t DIJOFS_Z = offsetof(DIJOYSTATE, lZ);
inline constexpr std::uint32_t DIJOFS_RX = offsetof(DIJOYSTATE, lRx);
inline constexpr std::uint32_t DIJOFS_RY = offsetof(DIJOYSTATE, lRy);
inline constexpr std::uint32_t DIJOFS_RZ = offsetof(DIJOYSTATE, lRz);
constexpr std::uint32_t DIJOFS_SLIDER(std::uint32_t n) { return offsetof(DIJOYSTATE, rglSlider) + 4 * n; }
constexpr std::uint32_t DIJOFS_POV(std::uint32_t n) { return offsetof(DIJOYSTATE, rgdwPOV) + 4 * n; }
constexpr std::uint32_t DIJOFS_BUTTON(std::uint32_t n) { return offsetof(DIJOYSTATE, rgbButtons) + n; }

// --- Cooperative level ---
inline constexpr std::uint32_t DISCL_EXCLUSIVE = 1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 4;  // acquired only while the window has the focus
inline constexpr std::uint32_t DISCL_BACKGROUND = 8;

// --- Properties ---
using DIPROPERTY = std::uintptr_t;
inline constexpr DIPROPERTY DIPROP_BUFFERSIZE = 1;  // DIPROPDWORD of the device: records kept
inline constexpr DIPROPERTY DIPROP_AXISMODE = 2;    // DIPROPDWORD of the device: DIPROPAXISMODE_*
inline constexpr DIPROPERTY DIPROP_RANGE = 4;       // DIPROPRANGE of an axis (or all axes)

inline constexpr std::uint32_t DIPROPAXISMODE_ABS = 0;
inline constexpr std::uint32_t DIPROPAXISMODE_REL = 1;

inline constexpr std::uint32_t DIPH_DEVICE = 0;    // dwObj 0: the whole device
inline constexpr std::uint32_t DIPH_BYOFFSET = 1;  // dwObj is an object offset

struct DIPROPHEADER {
    std::uint32_t dwSize;        // size of the enclosing property structure
    std::uint32_t dwHeaderSize;  // sizeof(DIPROPHEADER)
    std::uint32_t dwObj;
    std::uint32_t dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    std::uint32_t dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    std::int32_t lMin;
    std::int32_t lMax;
};

// --- Objects ---
inline constexpr std::uint32_t DIDFT_RELAXIS = 0x01;
inline constexpr std::uint32_t DIDFT_ABSAXIS = 0x02;
inline constexpr std::uint32_t DIDFT_PSHBUTTON = 0x04;
inline constexpr std::uint32_t DIDFT_POV = 0x10;

struct DIDEVICEOBJECTINSTANCE {
    std::uint32_t dwSize;
    std::uint32_t dwOfs;
    std::uint32_t dwType;  // DIDFT_*
    char tszName[64];
};

// --- Buffered data ---
// One change of one object: its offset, the new value (a key or button: 0x80 down, 0 up; an axis:
// the movement in relative mode, the position in absolute mode), the time in milliseconds, and a
// sequence number shared by all devices (changes reported together carry the same number).
struct DIDEVICEOBJECTDATA {
    std::uint32_t dwOfs;
    std::uint32_t dwData;
    std::uint32_t dwTimeStamp;
    std::uint32_t dwSequence;
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 16);

inline constexpr std::uint32_t DIGDD_PEEK = 1;

class IDirectInputDevice7 {
public:
    virtual std::uint32_t AddRef() = 0;
    // Drops a reference; the last one unacquires and frees the device. Returns the references left.
    virtual std::uint32_t Release() = 0;

    // One of the predefined formats of this kind of device; DIERR_INVALIDPARAM otherwise,
    // DIERR_ACQUIRED while acquired.
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    // Exactly one of exclusive/non-exclusive and one of foreground/background; foreground needs a
    // window. DIERR_INVALIDPARAM otherwise, DIERR_ACQUIRED while acquired.
    virtual HRESULT SetCooperativeLevel(WindowHandle window, std::uint32_t flags) = 0;
    // The header's sizes must match the property's structure. Buffer size and axis mode are
    // device properties that cannot change while acquired (DIERR_ACQUIRED); a range names one
    // axis by offset (DIERR_OBJECTNOTFOUND when the device has none there) or all of them.
    virtual HRESULT SetProperty(DIPROPERTY property, const DIPROPHEADER* header) = 0;
    virtual HRESULT GetProperty(DIPROPERTY property, DIPROPHEADER* header) = 0;
    // The object at an offset (how = DIPH_BYOFFSET); DIERR_OBJECTNOTFOUND when there is none.
    virtual HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCE* info, std::uint32_t object, std::uint32_t how) = 0;

    // DI_OK when newly acquired, S_FALSE when acquired already. Fails with DIERR_INVALIDPARAM
    // before a data format is set, DIERR_OTHERAPPHASPRIO when the device is foreground and its
    // window has not the focus, DIERR_INPUTLOST when the device is gone.
    virtual HRESULT Acquire() = 0;
    // DI_OK, or DI_NOEFFECT when not acquired. Empties the buffer.
    virtual HRESULT Unacquire() = 0;
    // Reads a polled device's input into its state; DIERR_NOTACQUIRED / DIERR_INPUTLOST when the
    // device is not acquired or was lost.
    virtual HRESULT Poll() = 0;

    // Takes up to *count records, oldest first (DIGDD_PEEK leaves them in the buffer; null data
    // drops them unread), and sets *count to the number taken. DI_BUFFEROVERFLOW when records were
    // lost since the last read. Fails with DIERR_INPUTLOST once after the focus or the device was
    // lost, then with DIERR_NOTACQUIRED until acquired again; DIERR_NOTBUFFERED with buffer size 0.
    virtual HRESULT GetDeviceData(std::uint32_t recordSize, DIDEVICEOBJECTDATA* data, std::uint32_t* count,
                                  std::uint32_t flags) = 0;
    // Copies the immediate state; `size` must be the data format's size. Fails as GetDeviceData
    // when not acquired.
    virtual HRESULT GetDeviceState(std::uint32_t size, void* data) = 0;

protected:
    virtual ~IDirectInputDevice7() = default;
};

class IDirectInput7 {
public:
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

    // GUID_SysKeyboard, GUID_SysMouse or the instance GUID of an enumerated controller.
    // DIERR_DEVICENOTREG for an unknown or detached device, DIERR_INVALIDPARAM for a null output.
    virtual HRESULT CreateDeviceEx(const GUID& device, IDirectInputDevice7** out) = 0;
    // Calls `callback` for each device of `deviceType` (0: all), the keyboard, the mouse, then
    // the controllers in the order the system lists them.
    virtual HRESULT EnumDevices(std::uint32_t deviceType, LPDIENUMDEVICESCALLBACK callback, void* reference,
                                std::uint32_t flags) = 0;

protected:
    virtual ~IDirectInput7() = default;
};

// Makes the DirectInput object. `instance` is the program's instance (unused here); `version`
// must be DIRECTINPUT_VERSION (older: DIERR_OLDDIRECTINPUTVERSION, newer:
// DIERR_BETADIRECTINPUTVERSION). DIERR_GENERIC when the system's event source cannot start.
HRESULT DirectInputCreateEx(void* instance, std::uint32_t version, IDirectInput7** out);

}  // namespace platform::dinput
