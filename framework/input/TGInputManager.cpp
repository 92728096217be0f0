/*
 * Keyboard and mouse are read as buffered DirectInput devices, and each controller slot is read
 * through a DirectInputDevice wrapper; their changes become keyboard and gamepad events posted to
 * the event manager. Init creates the devices, and Poll reads them once per frame. Keys, and mouse
 * buttons turned into pseudo keys, all pass through HandleKey, which folds left and right sides,
 * maps the key through the active remap layer, keeps the held-key list that picks the layer,
 * starts key repeat and steps the sequence rows. Mouse records move a pointer held between 0 and
 * 1, and UpdateGlide can carry that pointer along an eased path while blocking the mouse.
 * Controller polls compare against one record per slot and post only what changed.
 */
#include "framework/input/TGInputManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGStreamValues.h"
#include "framework/input/TGGamepadEvent.h"
#include "framework/input/TGKeyboardEvent.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceStream.h"
#include "platform/Window.h"
#include "platform/dinput/DirectInput.h"
#include "platform/dinput/ScanCodes.h"

using namespace platform::dinput;

namespace {

constexpr const char* kTraceType = "TGInputManager";
// Foreground and non-exclusive: the devices deliver data only while the main window is in the
// foreground, and other programs can still read them.
constexpr std::uint32_t kCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;

// The code posted for each axis, in the order of DirectInputDevice::Axis; slider 0 gets 0x107 and
// slider 1 gets 0x108.
constexpr std::int32_t kAxisCodes[DirectInputDevice::AXIS_COUNT] = {0x100, 0x101, 0x102, 0x103,
                                                                    0x104, 0x105, 0x107, 0x108};

// Program-wide, one word per controller.
std::uint32_t g_controllerKeyBits[TGInputManager::kControllerCount] = {};

// Writes only when tracing is enabled for this type, so the failure paths cost nothing otherwise.
void TraceFailure(const char* message) {
    if (TGTraceStream::IsTypeEnabled(kTraceType)) {
        TGTraceStream::Write(kTraceType, message);
    }
}

// The two keys of each side count as one.
std::uint16_t FoldSides(std::uint16_t scanCode) {
    if (scanCode == DIK_RSHIFT) {
        return DIK_LSHIFT;
    }
    if (scanCode == DIK_RCONTROL) {
        return DIK_LCONTROL;
    }
    return scanCode;
}

// Keys that keep their meaning whatever modifier layer is active.
bool UsesBaseLayer(std::uint16_t scanCode) {
    return scanCode == DIK_SPACE || scanCode == DIK_BACK || scanCode == DIK_UP || scanCode == DIK_DOWN ||
           scanCode == DIK_LEFT || scanCode == DIK_RIGHT;
}

// Buttons other than left, right and middle map to 0; callers index buttonsDown_ with button - 1
// only when this returns nonzero.
std::uint16_t PseudoKeyOf(std::int32_t button) {
    switch (button) {
        case TGInputManager::BUTTON_LEFT:
            return TGInputManager::KEY_MOUSE_LEFT;
        case TGInputManager::BUTTON_RIGHT:
            return TGInputManager::KEY_MOUSE_RIGHT;
        case TGInputManager::BUTTON_MIDDLE:
            return TGInputManager::KEY_MOUSE_MIDDLE;
        default:
            return 0;
    }
}

// Up 1, right 2, down 4, left 8 for the eighth of the circle a point of view points to.
std::uint32_t PovDirectionBits(float value) {
    // A negative value is how PollController reports a centred point of view, and it gives no
    // direction.
    if (value < 0.0f) {
        return 0;
    }
    // The value is in 0 to 1, so multiplying by 8 gives the eighth. For example, 0.15 gives index
    // 1 (up and right, bits 3), 0.3 gives index 2 (right only) and 0.95 gives index 7 (up and
    // left, bits 9).
    const int index = static_cast<int>(value * 8.0f);
    std::uint32_t bits = 0;
    if (index == 7 || index == 0 || index == 1) {
        bits |= 1;
    }
    if (index >= 1 && index <= 3) {
        bits |= 2;
    }
    if (index >= 3 && index <= 5) {
        bits |= 4;
    }
    if (index >= 5 && index <= 7) {
        bits |= 8;
    }
    return bits;
}

// Not a number gives 0. Any other value is clamped into the int32 range before the cast, because
// casting a float outside that range is undefined; 3e9, for example, gives 2147483520.
std::int32_t Saturate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr float kLow = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float kHigh = 2147483520.0f;  // the largest float below 2^31
    return static_cast<std::int32_t>(std::clamp(value, kLow, kHigh));
}

// Keeps the pointer inside its range; for example 1.3 becomes 1 and -0.2 becomes 0.
float Clamp01(float value) {
    if (!(value >= 0.0f)) {
        return 0.0f;  // negative or not a number
    }
    return value > 1.0f ? 1.0f : value;
}

// The platform's performance-counter time in seconds, the time stamp of posted events.
float EventTime() {
    const TGTimeValue now = TGPlatform::Instance().GetTime();
    return static_cast<float>(static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) * 1e-6);
}

// Stamps the time, then hands the event over. When the event manager refuses it, the event is
// released here, so ownership passes only on success.
void Post(TGEvent* event) {
    event->SetTime(EventTime());
    if (!TGEventManager::Instance().PostEvent(event)) {
        event->Release();
    }
}

}  // namespace

// Created on the first call and destroyed at program exit, when the destructor releases any
// devices that are still held.
TGInputManager& TGInputManager::Instance() {
    static TGInputManager manager;
    return manager;
}

// Starts with one base layer that is also the active layer, so key lookups have a layer even
// before Init.
TGInputManager::TGInputManager() {
    layers_.push_back(std::make_unique<TGRemapLayer>());
    activeLayer_ = layers_.front().get();
}

TGInputManager::~TGInputManager() { ReleaseDevices(); }

// Ten fields in a fixed order that ReadGlideState reads back in the same order. Writing stops at
// the first failure, which can leave part of the state in the stream.
bool TGInputManager::WriteGlideState(TGStream& stream) const {
    return TGStreamValues::WriteF32(stream, glide_.duration) && TGStreamValues::WriteF32(stream, glide_.elapsed) &&
           TGStreamValues::WriteF32(stream, glide_.startX) && TGStreamValues::WriteF32(stream, glide_.startY) &&
           TGStreamValues::WriteF32(stream, glide_.endX) && TGStreamValues::WriteF32(stream, glide_.endY) &&
           TGStreamValues::WriteI32(stream, glide_.allowInput) && TGStreamValues::WriteF32(stream, glide_.extraA) &&
           TGStreamValues::WriteF32(stream, glide_.extraB) && TGStreamValues::WriteI32(stream, glide_.releaseButton);
}

// Reads into a temporary, so a short stream or a rejected glide leaves the running glide
// untouched.
bool TGInputManager::ReadGlideState(TGStream& stream) {
    Glide read;
    if (!TGStreamValues::ReadF32(stream, read.duration) || !TGStreamValues::ReadF32(stream, read.elapsed) ||
        !TGStreamValues::ReadF32(stream, read.startX) || !TGStreamValues::ReadF32(stream, read.startY) ||
        !TGStreamValues::ReadF32(stream, read.endX) || !TGStreamValues::ReadF32(stream, read.endY) ||
        !TGStreamValues::ReadI32(stream, read.allowInput) || !TGStreamValues::ReadF32(stream, read.extraA) ||
        !TGStreamValues::ReadF32(stream, read.extraB) || !TGStreamValues::ReadI32(stream, read.releaseButton)) {
        return false;
    }
    // A glide that could never reach its end would hold the pointer (and ignore the mouse) for
    // good: its times must be finite, the duration not negative.
    const float times[] = {read.duration, read.elapsed, read.startX, read.startY, read.endX, read.endY};
    if (std::any_of(std::begin(times), std::end(times), [](float v) { return !std::isfinite(v); }) ||
        read.duration < 0.0f) {
        return false;
    }
    glide_ = read;
    return true;
}

// --- Life ---

void TGInputManager::Init(std::uint32_t deviceFlags) {
    // A second Init replaces the devices of the first instead of leaking them.
    ReleaseDevices();
    // The layers are empty only after Release, so a base layer is put back for the key path.
    if (layers_.empty()) {
        layers_.push_back(std::make_unique<TGRemapLayer>());
        activeLayer_ = layers_.front().get();
    }
    deviceFlags_ = deviceFlags;
    // A wrapper exists for every slot even when DirectInput cannot be created; each wrapper finds
    // its shared controller on its own.
    for (int slot = 0; slot < kControllerCount; ++slot) {
        controllers_[static_cast<std::size_t>(slot)] = std::make_unique<DirectInputDevice>(slot);
    }
    ResetState();

    // On failure there is no keyboard or mouse, and their poll functions return at once because
    // the pointers are null.
    if (FAILED(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, &input_))) {
        input_ = nullptr;
        return;
    }
    // One record buffer is shared by the keyboard read and the mouse read; both read up to
    // kBufferRecords records into it.
    records_ = std::make_unique<DIDEVICEOBJECTDATA[]>(kBufferRecords);
    // The mouse is set up only after the keyboard is fully set up.
    if (!CreateKeyboard()) {
        return;
    }
    CreateMouse();
}

void TGInputManager::ResetState() {
    controllerRecords_.fill(ControllerRecord{});
    glide_ = Glide{};
    mouseX_ = 0.5f;
    mouseY_ = 0.5f;
    movementX_ = 0.0f;
    movementY_ = 0.0f;
    buttonsDown_.fill(false);
    recentre_ = false;
}

// Each setup step traces its failure and stops there. The buffer size puts the device in buffered
// mode, so GetDeviceData returns key changes rather than snapshots.
bool TGInputManager::CreateKeyboard() {
    if (FAILED(input_->CreateDeviceEx(GUID_SysKeyboard, &keyboard_))) {
        keyboard_ = nullptr;
        TraceFailure("Unable to create DirectInput Keyboard device\n");
        return false;
    }
    if (FAILED(keyboard_->SetDataFormat(&c_dfDIKeyboard))) {
        TraceFailure("Unable to set DirectInput Keyboard format\n");
        return false;
    }
    if (FAILED(keyboard_->SetCooperativeLevel(TGPlatform::Instance().GetMainWindow(), kCooperation))) {
        TraceFailure("Unable to set DirectInput Keyboard cooperative level\n");
        return false;
    }
    // The header holds the structure size, the header size and object 0 with DIPH_DEVICE, which
    // means the property applies to the whole device.
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kBufferRecords};
    if (FAILED(keyboard_->SetProperty(DIPROP_BUFFERSIZE, &size.diph))) {
        TraceFailure("Unable to set DirectInput Keyboard buffer size\n");
        return false;
    }
    return true;
}

// Set up like the keyboard, and in addition the axes are made relative, so the X, Y and wheel
// records are deltas in device counts that HandleMouseRecord divides by the bounds.
bool TGInputManager::CreateMouse() {
    if (FAILED(input_->CreateDeviceEx(GUID_SysMouse, &mouse_))) {
        mouse_ = nullptr;
        TraceFailure("Unable to create DirectInput Mouse device\n");
        return false;
    }
    if (FAILED(mouse_->SetDataFormat(&c_dfDIMouse))) {
        TraceFailure("Unable to set DirectInput Mouse format\n");
        return false;
    }
    if (FAILED(mouse_->SetCooperativeLevel(TGPlatform::Instance().GetMainWindow(), kCooperation))) {
        TraceFailure("Unable to set DirectInput Mouse cooperative level\n");
        return false;
    }
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, kBufferRecords};
    if (FAILED(mouse_->SetProperty(DIPROP_BUFFERSIZE, &size.diph))) {
        TraceFailure("Unable to set DirectInput Mouse buffer size\n");
        return false;
    }
    DIPROPDWORD mode{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, DIPROPAXISMODE_REL};
    if (FAILED(mouse_->SetProperty(DIPROP_AXISMODE, &mode.diph))) {
        TraceFailure("Unable to set DirectInput Mouse axis mode\n");
        return false;
    }
    return true;
}

// Devices are unacquired before they are released, and the DirectInput object after its devices.
// Every pointer is nulled, so a second call releases nothing again. Resetting the wrappers lets
// the last one release the shared controllers.
void TGInputManager::ReleaseDevices() {
    records_.reset();
    for (IDirectInputDevice7** device : {&keyboard_, &mouse_}) {
        if (*device != nullptr) {
            (*device)->Unacquire();
            (*device)->Release();
            *device = nullptr;
        }
    }
    if (input_ != nullptr) {
        input_->Release();
        input_ = nullptr;
    }
    for (std::unique_ptr<DirectInputDevice>& controller : controllers_) {
        controller.reset();
    }
}

// Also clears the layers and the device flags, so controllers are not polled until Init runs again
// and rebuilds the base layer.
void TGInputManager::Release() {
    ReleaseDevices();
    layers_.clear();
    activeLayer_ = nullptr;
    deviceFlags_ = 0;
}

// --- Per frame ---

void TGInputManager::Poll() {
    // Keyboard and mouse are polled whatever the flags say; controllers are polled only when Init
    // was given DEVICE_CONTROLLERS.
    PollKeyboard();
    PollMouse();
    if ((deviceFlags_ & DEVICE_CONTROLLERS) != 0) {
        PollControllers();
    }
}

void TGInputManager::PollKeyboard() {
    if (keyboard_ == nullptr) {
        return;
    }
    // Swaps the two key-state snapshots; currentKeys_ is refilled only when RebuildHeldKeys reads
    // the device state.
    std::swap(currentKeys_, previousKeys_);
    std::uint32_t count = 0;
    bool read = false;
    // A failed read reacquires the keyboard and tries again, up to kMaxReads times. The held keys
    // are rebuilt from the device state because changes made while the keyboard was unacquired
    // were never buffered. The last attempt does not reacquire, and a failed Acquire ends the loop
    // with nothing read.
    for (int attempt = 1; attempt <= kMaxReads; ++attempt) {
        count = kBufferRecords;
        if (SUCCEEDED(keyboard_->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records_.get(), &count, 0))) {
            read = true;
            break;
        }
        if (attempt == kMaxReads || FAILED(keyboard_->Acquire())) {
            break;
        }
        RebuildHeldKeys();
    }
    // Bit 0x80 of the data marks a press. A press gives KEY_DOWN and then KEY_TYPE; a release
    // gives only KEY_UP.
    for (std::uint32_t i = 0; read && i < count; ++i) {
        const DIDEVICEOBJECTDATA& record = records_[i];
        const auto key = static_cast<std::uint16_t>(record.dwOfs);
        if ((record.dwData & 0x80) != 0) {
            HandleKey(key, 0, KEY_DOWN);
            HandleKey(key, 0, KEY_TYPE);
        } else {
            HandleKey(key, 0, KEY_UP);
        }
    }
    // Runs even when nothing was read, so a held key keeps repeating through failed reads.
    UpdateKeyRepeat();
}

// Stops any repeat first. If the state cannot be read, heldKeys_ stays empty.
void TGInputManager::RebuildHeldKeys() {
    heldKeys_.clear();
    repeatCode_ = 0;
    repeatStart_ = 0.0;
    repeatLast_ = 0.0;
    if (FAILED(keyboard_->GetDeviceState(256, currentKeys_->data()))) {
        return;
    }
    for (std::uint16_t key = 0; key < 256; ++key) {
        if (((*currentKeys_)[key] & 0x80) != 0) {
            // Folded as the key path folds them, so that the key's release takes it off again.
            heldKeys_.push_back(FoldSides(key));
        }
    }
}

void TGInputManager::UpdateKeyRepeat() {
    if (repeatCode_ == 0) {
        repeatStart_ = 0.0;
        repeatLast_ = 0.0;
        return;
    }
    const double now = clock_->GetSeconds();
    if (now > repeatStart_ + kRepeatDelay) {
        if (now > repeatLast_ + kRepeatInterval) {
            PostKeyboardEvent(repeatCode_, 0);
            repeatLast_ = now;
        }
    } else {
        repeatLast_ = now;
    }
}

void TGInputManager::PollMouse() {
    if (mouse_ == nullptr) {
        return;
    }
    // Cleared on every poll, so GetMouseX and GetMouseY report only the motion of this poll.
    movementX_ = 0.0f;
    movementY_ = 0.0f;
    std::uint32_t count = 0;
    bool read = false;
    // After a failed read the mouse is reacquired and its buttons are resynchronised. A failed
    // Acquire returns without recentring. Acquire returns S_FALSE when the mouse was already
    // acquired, and only that case reads again.
    for (int attempt = 1; attempt <= kMaxReads; ++attempt) {
        count = kBufferRecords;
        if (SUCCEEDED(mouse_->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records_.get(), &count, 0))) {
            read = true;
            break;
        }
        const HRESULT acquired = mouse_->Acquire();
        if (FAILED(acquired)) {
            return;
        }
        SyncMouseButtons();
        // A device that was acquired only now has nothing buffered yet.
        if (acquired != S_FALSE) {
            break;
        }
    }
    for (std::uint32_t i = 0; read && i < count; ++i) {
        HandleMouseRecord(records_[i]);
    }
    // Runs even when nothing was read.
    Recentre();
}

// When the state cannot be read, every button counts as up, so buttons held earlier are released.
// The changes go through MouseEvent, so a running glide can block them and leave buttonsDown_ as
// it was.
void TGInputManager::SyncMouseButtons() {
    DIMOUSESTATE state{};
    const bool known = SUCCEEDED(mouse_->GetDeviceState(sizeof(state), &state));
    for (std::size_t b = 0; b < buttonsDown_.size(); ++b) {
        const bool down = known && (state.rgbButtons[b] & 0x80) != 0;
        const auto button = static_cast<std::int32_t>(b + 1);
        if (down && !buttonsDown_[b]) {
            MouseEvent(button, 0.0f, 0.0f, MOUSE_DOWN);
        } else if (!down && buttonsDown_[b]) {
            MouseEvent(button, 0.0f, 0.0f, MOUSE_UP);
        }
    }
}

void TGInputManager::HandleMouseRecord(const DIDEVICEOBJECTDATA& record) {
    // Relative axes report signed deltas, so the data is read back as a signed value.
    const auto value = static_cast<std::int32_t>(record.dwData);
    switch (record.dwOfs) {
        case DIMOFS_X: {
            // With width 1280, 10 counts give dx 1/128. ApplyMouse then adds 1280 × dx / 640 =
            // 10/640 to the pointer, so the pointer moves counts/640 across and counts/480 down
            // whatever the bounds are.
            const float dx = static_cast<float>(value) / static_cast<float>(boundsWidth_);
            MouseEvent(BUTTON_NONE, dx, 0.0f, MOUSE_MOVE);
            // Added even when a glide blocks the event, so that GetMouseX, which multiplies by the
            // width again, gives back the counts: 10 and then 5 counts give 15.
            movementX_ += dx;
            break;
        }
        case DIMOFS_Y: {
            const float dy = static_cast<float>(value) / static_cast<float>(boundsHeight_);
            MouseEvent(BUTTON_NONE, 0.0f, dy, MOUSE_MOVE);
            movementY_ += dy;
            break;
        }
        case DIMOFS_Z:
            // Any non-zero delta, whatever its size, gives a single click of a wheel pseudo key as
            // down, up and type.
            if (value != 0) {
                const std::uint16_t key = value > 0 ? KEY_WHEEL_FORWARD : KEY_WHEEL_BACK;
                HandleKey(key, 0, KEY_DOWN);
                HandleKey(key, 0, KEY_UP);
                HandleKey(key, 0, KEY_TYPE);
            }
            break;
        case DIMOFS_BUTTON0:
        case DIMOFS_BUTTON1:
        case DIMOFS_BUTTON2: {
            // Only the first three buttons are handled, and an event is sent only when the state
            // differs from buttonsDown_.
            const std::size_t b = record.dwOfs - DIMOFS_BUTTON0;
            const bool down = (record.dwData & 0x80) != 0;
            const auto button = static_cast<std::int32_t>(b + 1);
            if (down && !buttonsDown_[b]) {
                MouseEvent(button, 0.0f, 0.0f, MOUSE_DOWN);
            } else if (!down && buttonsDown_[b]) {
                MouseEvent(button, 0.0f, 0.0f, MOUSE_UP);
            }
            break;
        }
        default:
            break;
    }
}

void TGInputManager::Recentre() {
    const TGPlatform& platform = TGPlatform::Instance();
    // Warps to the centre of the bounds only when recentring is on and the window has focus.
    if (recentre_ && platform.HasFocus()) {
        platform::WarpCursor(platform.GetMainWindow(), boundsWidth_ / 2, boundsHeight_ / 2);
    }
}

void TGInputManager::PollControllers() {
    for (int slot = 0; slot < kControllerCount; ++slot) {
        PollController(slot);
    }
}

void TGInputManager::PollController(int slot) {
    DirectInputDevice* device = controllers_[static_cast<std::size_t>(slot)].get();
    // A slot without a wrapper, or whose read fails, posts nothing and keeps its record as it was.
    if (device == nullptr || !device->Read()) {
        return;
    }
    // Events number controllers from kFirstController, not from 0.
    const int controller = kFirstController + slot;
    ControllerRecord& record = controllerRecords_[static_cast<std::size_t>(slot)];

    for (int a = 0; a < DirectInputDevice::AXIS_COUNT; ++a) {
        const auto axis = static_cast<DirectInputDevice::Axis>(a);
        if (!device->HasAxis(axis)) {
            continue;
        }
        // Divided by the axis maximum: 16384 gives 0.5, and the minimum -32767 gives about
        // -0.99997. Only axes the controller has are read, and an event is posted only when the
        // value changed since the last poll.
        const float value =
            static_cast<float>(device->GetAxis(axis)) / static_cast<float>(device->GetAxisMaximum(axis));
        if (value != record.axes[a]) {
            PostGamepadEvent(value, controller, kAxisCodes[a], TGGamepadEvent::STATE_VALUE);
            record.axes[a] = value;
        }
    }

    if (device->HasPov()) {
        const std::uint32_t position = device->GetPov();
        // A centred point of view (low 16 bits 0xFFFF) becomes -1. Otherwise the value is the
        // position over the size of the range: 9000 in 0 to 35999 gives 9000/36000 = 0.25, which
        // PovDirectionBits reads as right.
        const float value = (position & 0xFFFF) == 0xFFFF
                                ? -1.0f
                                : static_cast<float>(position) /
                                      static_cast<float>(device->GetPovMaximum() - device->GetPovMinimum() + 1);
        if (value != record.pov) {
            PostGamepadEvent(value, controller, CODE_POV, TGGamepadEvent::STATE_VALUE);
            record.pov = value;
        }
        const std::uint32_t bits = PovDirectionBits(value);
        // Each of the four direction bits that changed posts a press or a release with code
        // CODE_POV_UP plus the bit, so the codes follow the bit order up, right, down, left.
        for (std::uint32_t bit = 0; bit < 4; ++bit) {
            const bool now = (bits & (1u << bit)) != 0;
            const bool before = (record.povBits & (1u << bit)) != 0;
            if (now != before) {
                PostGamepadEvent(value, controller, CODE_POV_UP + static_cast<std::int32_t>(bit),
                                 now ? TGGamepadEvent::STATE_PRESSED : TGGamepadEvent::STATE_RELEASED);
            }
        }
        record.povBits = bits;
    }

    // A down button posts PRESSED whenever its value differs from the stored one, so a press from
    // 0 posts once and a held button with an unchanged value posts nothing. A release posts
    // RELEASED and clears the button's bit in the program-wide word.
    const std::uint32_t mask = device->GetButtonMask();
    for (int b = 0; b < DirectInputDevice::kButtonCount; ++b) {
        const float value = static_cast<float>(device->GetButtons()[static_cast<std::size_t>(b)]) / 255.0f;
        const bool down = (mask & (1u << b)) != 0;
        const bool wasDown = (record.buttonMask & (1u << b)) != 0;
        if (down && value != record.buttons[static_cast<std::size_t>(b)]) {
            PostGamepadEvent(value, controller, b, TGGamepadEvent::STATE_PRESSED);
        } else if (wasDown && !down) {
            PostGamepadEvent(value, controller, b, TGGamepadEvent::STATE_RELEASED);
            g_controllerKeyBits[slot] &= ~(1u << b);
        }
        record.buttons[static_cast<std::size_t>(b)] = value;
    }
    record.buttonMask = mask;
}

void TGInputManager::UpdateGlide() {
    // Taken every frame, so that a glide's first step is one frame long.
    const double step = std::min(clock_->TakeFrameStep(), kMaxGlideStep);
    // Nothing moves while no glide runs (duration 0) or while allowInput is positive.
    if (glide_.duration == 0.0f || glide_.allowInput > 0) {
        return;
    }
    glide_.elapsed = std::min(glide_.elapsed + static_cast<float>(step), glide_.duration);
    // Eases out: s = sin(elapsed/duration × π/2). Halfway through, s = sin(π/4) ≈ 0.707, so the
    // pointer is 70.7% of the way along.
    const float s =
        glide_.duration > 0.0f ? std::sin(glide_.elapsed / glide_.duration * std::numbers::pi_v<float> / 2.0f) : 1.0f;
    // The glide's own placement passes the guard that keeps the mouse out while it runs.
    ApplyMouse(BUTTON_NONE, glide_.startX + (glide_.endX - glide_.startX) * s,
               glide_.startY + (glide_.endY - glide_.startY) * s, MOUSE_SET);
    // The duration is cleared before MouseEvent, so the guard no longer blocks the release of the
    // button that the glide was holding.
    if (glide_.elapsed >= glide_.duration) {
        const std::int32_t release = glide_.releaseButton;
        glide_.duration = 0.0f;
        glide_.elapsed = 0.0f;
        if (release != BUTTON_NONE) {
            MouseEvent(release, glide_.endX, glide_.endY, MOUSE_UP);
        }
    }
}

// --- The key path ---

void TGInputManager::HandleKey(std::uint16_t scanCode, std::uint32_t word, KeyState state) {
    // While disabled, every key is dropped, and that includes the mouse pseudo keys.
    if (!enabled_) {
        return;
    }
    scanCode = FoldSides(scanCode);
    // Looked up before the layer is chosen again, so a modifier is mapped by the layer that was
    // active before it went down.
    const std::uint16_t keyCode = LookUpKeyCode(scanCode);
    int phase = 0;
    // Phase 1 is a press, 2 a release and 0 a type. A code of 0 starts no repeat, because
    // UpdateKeyRepeat does nothing while repeatCode_ is 0.
    if (state == KEY_DOWN) {
        heldKeys_.push_back(scanCode);
        ChooseActiveLayer();
        StartRepeat(keyCode);
        phase = 1;
    } else if (state == KEY_UP) {
        // Only one entry is removed, so a key that went down twice stays held until its second
        // release.
        const auto held = std::find(heldKeys_.begin(), heldKeys_.end(), scanCode);
        if (held != heldKeys_.end()) {
            heldKeys_.erase(held);
        }
        ChooseActiveLayer();
        std::uint16_t repeatingKey = 0;
        // The table maps key codes back to keys; the repeat stops only when the released key is
        // the one listed for the repeating code.
        if (remapTable_.Lookup(repeatCode_, repeatingKey) && repeatingKey == scanCode) {
            repeatCode_ = 0;
            repeatStart_ = 0.0;
            repeatLast_ = 0.0;
        }
        phase = 2;
    }
    StepSequence(keyCode, phase, word);
}

std::uint16_t TGInputManager::LookUpKeyCode(std::uint16_t scanCode) const {
    if (layers_.empty()) {
        return 0;
    }
    // Space, backspace and the arrows always use the base layer. With no layers, every key maps to
    // 0.
    const TGRemapLayer* layer =
        UsesBaseLayer(scanCode) || activeLayer_ == nullptr ? layers_.front().get() : activeLayer_;
    return layer->Lookup(scanCode);
}

// The applying layer with the most modifiers wins, and a tie goes to the earlier layer. With no
// keys held, or with no layer that applies, the base layer is used.
void TGInputManager::ChooseActiveLayer() {
    if (layers_.empty()) {
        activeLayer_ = nullptr;
        return;
    }
    const TGRemapLayer* best = layers_.front().get();
    if (!heldKeys_.empty()) {
        std::size_t most = 0;
        bool found = false;
        for (const std::unique_ptr<TGRemapLayer>& layer : layers_) {
            const std::size_t modifiers = layer->GetModifiers().size();
            if ((!found || modifiers > most) && layer->AppliesTo(heldKeys_)) {
                best = layer.get();
                most = modifiers;
                found = true;
            }
        }
    }
    activeLayer_ = best;
}

void TGInputManager::StartRepeat(std::uint16_t keyCode) {
    repeatCode_ = keyCode;
    repeatStart_ = keyCode != 0 ? clock_->GetSeconds() : 0.0;
    repeatLast_ = 0.0;
}

// A key event whose code matches a row's lead key starts that row and is not handled further; rows
// are scanned in order up to one with lead key 0. In phase 1, only the lead key counts: its type
// saves the word and its release moves the sequence on. After that, the first typed key ends the
// sequence and posts the lead key with the saved word unless the typed key is listed in the row.
// For example, with lead K and entry A: K down, K typed, K up, then B typed posts K, while A typed
// would post nothing.
void TGInputManager::StepSequence(std::uint16_t keyCode, int phase, std::uint32_t word) {
    if (activeSequence_ == nullptr) {
        for (const SequenceRow& row : sequences_) {
            if (row.leadKey == 0) {
                break;
            }
            if (row.leadKey == keyCode) {
                activeSequence_ = &row;
                sequencePhase_ = 1;
                break;
            }
        }
        return;
    }
    if (sequencePhase_ == 1) {
        if (keyCode != activeSequence_->leadKey) {
            return;
        }
        if (phase == 0) {
            savedWord_ = word;
        } else if (phase == 2) {
            sequencePhase_ = 0;
        }
        return;
    }
    // Codes 0xE002 to 0xE006, presses and releases do not end the sequence.
    if ((keyCode >= 0xE002 && keyCode <= 0xE006) || phase != 0) {
        return;
    }
    const SequenceRow& row = *activeSequence_;
    activeSequence_ = nullptr;
    for (const SequenceEntry& entry : row.entries) {
        if (entry.key == 0) {
            break;
        }
        if (entry.key == keyCode) {
            return;
        }
    }
    PostKeyboardEvent(row.leadKey, savedWord_);
}

void TGInputManager::MouseEvent(std::int32_t button, float x, float y, std::int32_t kind) {
    // While a glide runs without allowing input, every mouse event is dropped, button changes
    // included.
    if (glide_.duration != 0.0f && glide_.allowInput < 1) {
        return;
    }
    ApplyMouse(button, x, y, kind);
}

void TGInputManager::ApplyMouse(std::int32_t button, float x, float y, std::int32_t kind) {
    const std::uint16_t key = PseudoKeyOf(button);
    // Press and release are recorded only for buttons 1 to 3, the ones that have a pseudo key.
    if (kind == MOUSE_DOWN || kind == MOUSE_UP) {
        if (key != 0) {
            buttonsDown_[static_cast<std::size_t>(button - 1)] = kind == MOUSE_DOWN;
        }
    } else if (kind == MOUSE_SET) {
        mouseX_ = x;
        mouseY_ = y;
    } else if (kind == MOUSE_MOVE) {
        mouseX_ += static_cast<float>(boundsWidth_) * x / 640.0f;
        mouseY_ += static_cast<float>(boundsHeight_) * y / 480.0f;
    }
    // Clamped on every call, so both a move and a set leave the pointer between 0 and 1.
    mouseX_ = Clamp01(mouseX_);
    mouseY_ = Clamp01(mouseY_);
    if (key == 0) {
        return;
    }
    // A mouse button types its pseudo key on release, while a keyboard key types on press.
    if (kind == MOUSE_DOWN) {
        HandleKey(key, 0, KEY_DOWN);
    } else if (kind == MOUSE_UP) {
        HandleKey(key, 0, KEY_UP);
        HandleKey(key, 0, KEY_TYPE);
    }
}

void TGInputManager::PostKeyboardEvent(std::uint16_t keyCode, std::uint32_t word) {
    auto* event = new TGKeyboardEvent();
    event->SetKeyCode(keyCode);
    // The word becomes the event's first word, and the second word is 0.
    event->SetWords(static_cast<std::int32_t>(word), 0);
    Post(event);
}

void TGInputManager::PostGamepadEvent(float value, int controller, std::int32_t code, std::int32_t state) {
    auto* event = new TGGamepadEvent();
    event->Set(value, controller, code, state);
    Post(event);
}

// --- Remapping and state ---

TGRemapLayer* TGInputManager::GetBaseLayer() const { return layers_.empty() ? nullptr : layers_.front().get(); }

// The new layer goes last, so it loses ties to older layers with as many modifiers. The active
// layer is set only when there was none, and it is not chosen again here.
TGRemapLayer* TGInputManager::AddLayer(std::span<const std::uint16_t> modifiers) {
    layers_.push_back(std::make_unique<TGRemapLayer>(modifiers));
    if (activeLayer_ == nullptr) {
        activeLayer_ = layers_.front().get();
    }
    return layers_.back().get();
}

// HandleKey reads this table to find which key stops the current repeat.
bool TGInputManager::SetRemapEntry(std::uint16_t keyCode, std::uint16_t key) { return remapTable_.SetAt(keyCode, key); }

// A row with too many entries or an index out of range is refused. The row is cleared first, so
// unused entries are 0 and end the entry list. Setting a lead key of 0 hides every later row from
// the scan in StepSequence.
bool TGInputManager::SetSequenceRow(int row, std::uint16_t leadKey, std::span<const SequenceEntry> entries) {
    if (row < 0 || row >= kSequenceRows || entries.size() > kSequenceEntries) {
        return false;
    }
    SequenceRow& target = sequences_[static_cast<std::size_t>(row)];
    target = SequenceRow{};
    target.leadKey = leadKey;
    std::copy(entries.begin(), entries.end(), target.entries.begin());
    return true;
}

// The motion of the last poll in device counts, saturated to the int32 range.
std::int32_t TGInputManager::GetMouseX() const { return Saturate(static_cast<float>(boundsWidth_) * movementX_); }

std::int32_t TGInputManager::GetMouseY() const { return Saturate(static_cast<float>(boundsHeight_) * movementY_); }

// Buttons without a pseudo key are never down, and the check also keeps the index inside
// buttonsDown_.
bool TGInputManager::IsButtonDown(std::int32_t button) const {
    return PseudoKeyOf(button) != 0 && buttonsDown_[static_cast<std::size_t>(button - 1)];
}

// Widths and heights of zero or less are ignored, so the divisions by the bounds never get a zero
// from this setter.
void TGInputManager::SetMouseBounds(std::int32_t width, std::int32_t height) {
    if (width > 0 && height > 0) {
        boundsWidth_ = width;
        boundsHeight_ = height;
    }
}

// Null for a slot out of range, and also before Init has created the wrappers.
const DirectInputDevice* TGInputManager::GetController(int slot) const {
    return slot >= 0 && slot < kControllerCount ? controllers_[static_cast<std::size_t>(slot)].get() : nullptr;
}

// These words are shared by the whole program, not held by the instance; PollController clears a
// button's bit when the button is released.
std::uint32_t TGInputManager::GetControllerKeyBits(int slot) {
    return slot >= 0 && slot < kControllerCount ? g_controllerKeyBits[slot] : 0;
}

void TGInputManager::SetControllerKeyBits(int slot, std::uint32_t bits) {
    if (slot >= 0 && slot < kControllerCount) {
        g_controllerKeyBits[slot] = bits;
    }
}

// Null restores the built-in clock. Only the pointer is stored, so an installed clock must live as
// long as it is used.
void TGInputManager::SetClock(TGInputClock* clock) { clock_ = clock != nullptr ? clock : &defaultClock_; }
