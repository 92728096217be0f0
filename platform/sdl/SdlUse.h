#pragma once
// Holds SDL subsystems for its lifetime. The platform layer is the only code that starts SDL:
// whatever in it needs a subsystem keeps one of these, and SDL is shut down when the last holder
// ends.

#include <cstdint>

namespace platform {

class SdlUse {
public:
    enum Subsystem : std::uint32_t {
        kEvents = 1u << 0,
        kVideo = 1u << 1,
        kJoystick = 1u << 2,
    };

    // Starts the subsystems that are not running yet. IsReady tells whether all of them run; a
    // holder that is not ready keeps nothing.
    explicit SdlUse(std::uint32_t subsystems);
    ~SdlUse();
    SdlUse(const SdlUse&) = delete;
    SdlUse& operator=(const SdlUse&) = delete;

    bool IsReady() const { return held_ != 0; }

private:
    std::uint32_t held_ = 0;
};

}  // namespace platform
