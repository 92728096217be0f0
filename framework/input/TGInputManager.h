#pragma once
// TGInputManager: reads the keyboard, the mouse and up to four game controllers once per frame
// and turns what it reads into the held keys, the key-state buffers, the mouse position and
// movement, and keyboard and controller events; it also owns the key remapping, the key repeat
// and the scripted pointer glide.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "framework/containers/TGTMap.h"
#include "framework/input/DirectInputDevice.h"
#include "framework/input/TGInputClock.h"
#include "framework/input/TGRemapLayer.h"

class TGStream;

namespace platform::dinput {
class IDirectInput7;
class IDirectInputDevice7;
struct DIDEVICEOBJECTDATA;
}  // namespace platform::dinput

// Main thread only.
class TGInputManager {
public:
    // Device flags of Init.
    enum : std::uint32_t {
        DEVICE_KEYBOARD = 0x1,
        DEVICE_MOUSE = 0x2,
        DEVICE_CONTROLLERS = 0x4,  // controllers are polled only with this bit
    };
    // States of the key path.
    enum KeyState : std::int32_t { KEY_DOWN = 1, KEY_UP = 2, KEY_TYPE = 3 };
    // The mouse in the key path: the wheel and the three buttons as pseudo-keys.
    static constexpr std::uint16_t KEY_WHEEL_FORWARD = 239;
    static constexpr std::uint16_t KEY_WHEEL_BACK = 240;
    static constexpr std::uint16_t KEY_MOUSE_LEFT = 241;
    static constexpr std::uint16_t KEY_MOUSE_RIGHT = 242;
    static constexpr std::uint16_t KEY_MOUSE_MIDDLE = 243;
    // Buttons of MouseEvent.
    enum MouseButton : std::int32_t { BUTTON_NONE = 0, BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 3 };
    // Kinds of MouseEvent.
    enum MouseKind : std::int32_t { MOUSE_SET = 0, MOUSE_DOWN = 1, MOUSE_UP = 2, MOUSE_MOVE = 4 };
    // Control codes of TGGamepadEvent besides the button numbers 0 to 31.
    static constexpr std::int32_t CODE_POV_UP = 0x20;  // + 1 right, + 2 down, + 3 left
    static constexpr std::int32_t CODE_AXIS_X = 0x100;
    static constexpr std::int32_t CODE_POV = 0x106;

    static constexpr std::uint32_t kBufferRecords = 512;
    static constexpr int kControllerCount = DirectInputDevice::kMaxDevices;
    static constexpr int kFirstController = 2;  // controller number of the first wrapper
    static constexpr int kSequenceRows = 8;
    static constexpr int kSequenceEntries = 32;
    static constexpr double kRepeatDelay = 0.5;
    static constexpr double kRepeatInterval = 0.05;
    static constexpr double kMaxGlideStep = 1.0;
    // Reads the key path gives out at most per device and poll.
    static constexpr int kMaxReads = 5;

    // A key sequence: a lead key, then entries whose first value is a key (key 0 ends them).
    struct SequenceEntry {
        std::uint16_t key = 0;
        std::uint16_t value = 0;
    };
    struct SequenceRow {
        std::uint16_t leadKey = 0;  // 0 ends the rows
        std::array<SequenceEntry, kSequenceEntries> entries{};
    };

    // The scripted pointer movement; a duration of 0 means none runs.
    struct Glide {
        float duration = 0.0f;
        float elapsed = 0.0f;
        float startX = 0.0f;
        float startY = 0.0f;
        float endX = 0.0f;
        float endY = 0.0f;
        std::int32_t allowInput = 0;  // 1 or more: mouse input is taken while the glide waits
        float extraA = 0.0f;          // kept and streamed, not interpreted
        float extraB = 0.0f;
        std::int32_t releaseButton = BUTTON_NONE;  // released at the end point when the glide ends
    };

    // The program's manager.
    static TGInputManager& Instance();

    // A base layer with an empty map, no remap entries, sequence rows cleared, enabled, mouse at
    // (0.5, 0.5), bounds 640 x 480, no devices.
    TGInputManager();
    // Releases whatever Init made.
    ~TGInputManager();
    TGInputManager(const TGInputManager&) = delete;
    TGInputManager& operator=(const TGInputManager&) = delete;

    // --- The glide's stream form ---
    // The glide: duration, elapsed, start x, start y, end x, end y (floats), allow-input
    // (32-bit), the two further floats, release button (32-bit). False when the stream takes
    // fewer bytes.
    bool WriteGlideState(TGStream& stream) const;
    // Reads what WriteGlideState writes; a short read changes nothing and answers false.
    bool ReadGlideState(TGStream& stream);

    // --- Life ---
    // Keeps the flags, builds the four controller wrappers, resets the controller records, the
    // glide, the mouse and the re-centre flag, then makes the DirectInput object, the keyboard
    // and the mouse on the main window (TGPlatform). The first failing step is written to the
    // trace type "TGInputManager" and ends Init; what was made stays. A second Init first
    // releases the devices of the first.
    void Init(std::uint32_t deviceFlags);
    // Frees the devices and the record buffer, every remap layer, and
    // clears the device flags. A later Init starts again with an empty base layer.
    void Release();

    // --- Per frame ---
    // Keyboard, mouse, then the controllers when DEVICE_CONTROLLERS is set.
    void Poll();
    // Advances a glide that runs while mouse input is not allowed (allow-input 0 or less).
    void UpdateGlide();

    // --- The key path and the mouse update ---
    // A key (scan code or pseudo-key) going down, up or typed; nothing while disabled.
    void HandleKey(std::uint16_t scanCode, std::uint32_t word, KeyState state);
    // Ignored while a glide runs unless it allows input. MOUSE_DOWN / MOUSE_UP set or clear the
    // button and send its pseudo-key down, or up then type; MOUSE_SET places the pointer at
    // (x, y); MOUSE_MOVE moves it by (bound width * x / 640, bound height * y / 480). The
    // position is then kept in [0, 1] (not a number becomes 0).
    void MouseEvent(std::int32_t button, float x, float y, std::int32_t kind);

    // --- Remapping (no code of the game fills these; tests and tools do) ---
    TGRemapLayer* GetBaseLayer() const;
    // Appends a layer that applies while all its modifier keys are held; null when memory runs out.
    TGRemapLayer* AddLayer(std::span<const std::uint16_t> modifiers);
    // The layer the last key change chose.
    const TGRemapLayer* GetActiveLayer() const { return activeLayer_; }
    // Remap table: key code -> key; a key repeat ends when the repeating key code's entry is
    // the key released. False when memory runs out.
    bool SetRemapEntry(std::uint16_t keyCode, std::uint16_t key);
    // Fills row 0 to 7; false for another row or more than kSequenceEntries entries.
    bool SetSequenceRow(int row, std::uint16_t leadKey, std::span<const SequenceEntry> entries);

    // --- State ---
    std::uint32_t GetDeviceFlags() const { return deviceFlags_; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Scan codes that are down, in the order they went down (a key down twice is listed twice).
    const std::vector<std::uint16_t>& GetHeldKeys() const { return heldKeys_; }
    // The 256 key bytes read when the keyboard was last acquired again, and the buffer before;
    // the two change places at every keyboard poll.
    std::span<const std::uint8_t, 256> GetKeyState() const { return *currentKeys_; }
    std::span<const std::uint8_t, 256> GetPreviousKeyState() const { return *previousKeys_; }
    std::uint16_t GetRepeatCode() const { return repeatCode_; }

    // The pointer, normalised to [0, 1].
    float GetPositionX() const { return mouseX_; }
    float GetPositionY() const { return mouseY_; }
    // This poll's movement, normalised by the bounds.
    float GetMovementX() const { return movementX_; }
    float GetMovementY() const { return movementY_; }
    // This poll's movement in bound units (width x movement, truncated; saturated at the limits
    // of 32 bits).
    std::int32_t GetMouseX() const;
    std::int32_t GetMouseY() const;
    // This poll's movement in bound units with its fraction: what the aim reads, since the
    // truncation of GetMouseX and GetMouseY drops up to a unit per poll (a pixel of 1 / 800 summed
    // and scaled back by 800 can come out just below 1).
    float GetMouseMovementX() const { return static_cast<float>(boundsWidth_) * movementX_; }
    float GetMouseMovementY() const { return static_cast<float>(boundsHeight_) * movementY_; }
    bool IsButtonDown(std::int32_t button) const;
    // Positive sizes only; others are ignored.
    void SetMouseBounds(std::int32_t width, std::int32_t height);
    std::int32_t GetBoundsWidth() const { return boundsWidth_; }
    std::int32_t GetBoundsHeight() const { return boundsHeight_; }
    // Keep the system cursor in the window's centre while the window has the focus.
    void SetRecentre(bool recentre) { recentre_ = recentre; }
    const Glide& GetGlide() const { return glide_; }

    // The controller wrapper of slot 0 to 3 (controller 2 to 5); null before Init and after Release.
    const DirectInputDevice* GetController(int slot) const;
    // Bit i of word c is cleared when button i of controller c + 2 is released.
    static std::uint32_t GetControllerKeyBits(int slot);
    static void SetControllerKeyBits(int slot, std::uint32_t bits);

    // Installs the clock of the key repeat and the glide (null: the performance counter's). The
    // caller keeps it alive while installed.
    void SetClock(TGInputClock* clock);

private:
    struct ControllerRecord {
        std::array<float, DirectInputDevice::AXIS_COUNT> axes{};
        float pov = -1.0f;
        std::uint32_t povBits = 0;
        std::array<float, DirectInputDevice::kButtonCount> buttons{};
        std::uint32_t buttonMask = 0;
    };

    // Init's steps.
    void ResetState();
    bool CreateKeyboard();
    bool CreateMouse();
    void ReleaseDevices();

    // The polls.
    void PollKeyboard();
    void RebuildHeldKeys();
    void UpdateKeyRepeat();
    void PollMouse();
    void SyncMouseButtons();
    void HandleMouseRecord(const platform::dinput::DIDEVICEOBJECTDATA& record);
    void Recentre();
    void PollControllers();
    void PollController(int slot);

    // The key path's steps.
    std::uint16_t LookUpKeyCode(std::uint16_t scanCode) const;
    void ChooseActiveLayer();
    void StartRepeat(std::uint16_t keyCode);
    void StepSequence(std::uint16_t keyCode, int phase, std::uint32_t word);
    void ApplyMouse(std::int32_t button, float x, float y, std::int32_t kind);

    void PostKeyboardEvent(std::uint16_t keyCode, std::uint32_t word);
    void PostGamepadEvent(float value, int controller, std::int32_t code, std::int32_t state);

    std::uint32_t deviceFlags_ = 0;
    std::array<std::unique_ptr<DirectInputDevice>, kControllerCount> controllers_;
    std::array<ControllerRecord, kControllerCount> controllerRecords_;

    std::uint16_t repeatCode_ = 0;
    double repeatStart_ = 0.0;
    double repeatLast_ = 0.0;

    TGTMap<std::uint16_t, std::uint16_t> remapTable_;
    bool enabled_ = true;
    std::vector<std::unique_ptr<TGRemapLayer>> layers_;  // the first is the base layer
    const TGRemapLayer* activeLayer_ = nullptr;
    std::vector<std::uint16_t> heldKeys_;

    std::array<SequenceRow, kSequenceRows> sequences_{};
    const SequenceRow* activeSequence_ = nullptr;
    std::uint32_t savedWord_ = 0;
    std::uint8_t sequencePhase_ = 0;  // 1 begun, 0 armed

    Glide glide_;

    float mouseX_ = 0.5f;
    float mouseY_ = 0.5f;
    float movementX_ = 0.0f;
    float movementY_ = 0.0f;
    std::array<bool, 3> buttonsDown_{};  // left, right, middle
    std::int32_t boundsWidth_ = 640;
    std::int32_t boundsHeight_ = 480;

    platform::dinput::IDirectInputDevice7* keyboard_ = nullptr;
    platform::dinput::IDirectInputDevice7* mouse_ = nullptr;
    platform::dinput::IDirectInput7* input_ = nullptr;
    std::unique_ptr<platform::dinput::DIDEVICEOBJECTDATA[]> records_;
    std::array<std::array<std::uint8_t, 256>, 2> keyStates_{};
    std::array<std::uint8_t, 256>* currentKeys_ = &keyStates_[0];
    std::array<std::uint8_t, 256>* previousKeys_ = &keyStates_[1];
    bool recentre_ = false;

    TGInputClock defaultClock_;
    TGInputClock* clock_ = &defaultClock_;
};
