#pragma once
// One attached game controller: SDL's axes 0 to 7 become X, Y, Z, Rx, Ry, Rz and the two
// sliders, scaled from SDL's -32768..32767 to each axis's range (0..65535 until set); hats 0 to 3
// become the points of view in hundredths of a degree; buttons 0 to 31. Absolute axes only.

#include <array>
#include <cstdint>

#include "platform/dinput/sdl/Device.h"

struct _SDL_Joystick;

namespace platform::dinput {

class JoystickDevice final : public Device {
public:
    static constexpr int kMaxAxes = 8;
    static constexpr int kMaxPovs = 4;
    static constexpr int kMaxButtons = 32;

    // Opens the controller that SDL knows by `instanceId`; IsOpen is false when it is not attached.
    explicit JoystickDevice(std::int32_t instanceId);
    bool IsOpen() const { return joystick_ != nullptr; }

    // A hat's SDL direction bits as a point-of-view value (0xFFFFFFFF when centred).
    static std::uint32_t PovFromHat(std::uint8_t hat);

private:
    ~JoystickDevice() override;

    void OnInput(const SDL_Event& event) override;
    void FillState(void* data) override;
    bool FindObject(std::uint32_t offset, DIDEVICEOBJECTINSTANCE& info) const override;
    HRESULT SetRange(const DIPROPRANGE& range) override;
    HRESULT GetRange(DIPROPRANGE& range) const override;
    bool IsAttached() const override;
    HRESULT PollInput() override;

    std::int32_t Scale(int axis, std::int16_t raw) const;
    // The axis at a state offset; -1 when there is none.
    int AxisAt(std::uint32_t offset) const;

    struct Range {
        std::int32_t min = 0;
        std::int32_t max = 65535;
    };

    _SDL_Joystick* joystick_ = nullptr;
    std::int32_t instanceId_;
    int axes_ = 0;
    int povs_ = 0;
    int buttons_ = 0;
    std::array<Range, kMaxAxes> ranges_{};
};

}  // namespace platform::dinput
