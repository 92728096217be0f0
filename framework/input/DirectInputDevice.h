#pragma once
// DirectInputDevice: the input module's view of one game controller: its button mask and
// bytes, its axes scaled to -32767..32768, its point of view, and which of them it has. The
// controllers themselves are shared by all wrappers: up to four, found when the first wrapper is
// built and released when the last one is destroyed.

#include <array>
#include <cstdint>

namespace platform::dinput {
class IDirectInputDevice7;
}

class DirectInputDevice {
public:
    enum Axis : int { AXIS_X, AXIS_Y, AXIS_Z, AXIS_RX, AXIS_RY, AXIS_RZ, AXIS_SLIDER0, AXIS_SLIDER1, AXIS_COUNT };

    // Present flags.
    enum : std::uint32_t {
        PRESENT_X = 1,
        PRESENT_Y = 2,
        PRESENT_Z = 4,
        PRESENT_RZ = 8,
        PRESENT_RX = 16,
        PRESENT_RY = 32,
        PRESENT_SLIDER0 = 64,
        PRESENT_SLIDER1 = 128,
        PRESENT_POV = 256,
    };

    static constexpr int kMaxDevices = 4;
    static constexpr int kButtonCount = 32;
    static constexpr std::int32_t kAxisMinimum = -32767;
    static constexpr std::int32_t kAxisMaximum = 32768;
    static constexpr std::int32_t kPovMinimum = 0;
    static constexpr std::int32_t kPovMaximum = 35999;

    // Takes the shared controller `slot` (0 to 3), finding the controllers first when no other
    // wrapper exists; sets the ranges of the axes it has and acquires it. Without a controller in
    // that slot the wrapper has no device and every Read fails.
    explicit DirectInputDevice(int slot);
    // The last wrapper unacquires and releases the shared controllers.
    ~DirectInputDevice();
    DirectInputDevice(const DirectInputDevice&) = delete;
    DirectInputDevice& operator=(const DirectInputDevice&) = delete;

    // Polls the controller and copies its state: present axes (absent ones read 0), the point of
    // view, and the 32 buttons (byte 255 and the mask bit when down). False when there is no
    // device or the read fails; a controller that lost its acquisition is acquired again and the
    // read reports false this time.
    bool Read();

    bool HasDevice() const { return device_ != nullptr; }
    std::uint32_t GetPresentFlags() const { return present_; }
    bool HasAxis(Axis axis) const;
    bool HasPov() const { return (present_ & PRESENT_POV) != 0; }
    std::int32_t GetAxis(Axis axis) const { return axes_[axis]; }
    std::int32_t GetAxisMinimum(Axis axis) const { return minimum_[axis]; }
    std::int32_t GetAxisMaximum(Axis axis) const { return maximum_[axis]; }
    // Hundredths of a degree, or a value whose low 16 bits are 0xFFFF when centred.
    std::uint32_t GetPov() const { return pov_; }
    std::int32_t GetPovMinimum() const { return povMinimum_; }
    std::int32_t GetPovMaximum() const { return povMaximum_; }
    std::uint32_t GetButtonMask() const { return buttonMask_; }
    const std::array<std::uint8_t, kButtonCount>& GetButtons() const { return buttons_; }

    // The controllers held by all wrappers now (0 while no wrapper exists).
    static int GetSharedDeviceCount();

private:
    void SetUpRanges();

    platform::dinput::IDirectInputDevice7* device_ = nullptr;  // shared; not released by this wrapper
    std::uint32_t buttonMask_ = 0;
    std::array<std::uint8_t, kButtonCount> buttons_{};
    std::array<std::int32_t, AXIS_COUNT> axes_{};
    std::uint32_t pov_ = 0xFFFFFFFFu;
    std::uint32_t present_ = 0;
    std::array<std::int32_t, AXIS_COUNT> minimum_{};
    std::array<std::int32_t, AXIS_COUNT> maximum_{};
    std::int32_t povMinimum_ = 0;
    std::int32_t povMaximum_ = 0;
};
