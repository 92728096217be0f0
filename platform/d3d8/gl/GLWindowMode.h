#pragma once
// Whether the device window shows full screen: present parameters that are not windowed put it
// full screen at the display mode nearest to the back buffer's size (the desktop's mode when the
// display lists none near it); windowed parameters bring it back to a window of the size it had
// before, or of the size they ask for. A driver that cannot show full screen refuses, which is
// traced as one line on the debugger output; the window then stays a window.

#include <cstdint>

#include "platform/sdl/SdlApi.h"

namespace platform::d3d8::gl {

class GLWindowMode {
public:
    explicit GLWindowMode(SDL_Window* window) : window_(window) {}
    // Gives the display back when the device goes while full screen.
    ~GLWindowMode() { Leave(0, 0); }
    GLWindowMode(const GLWindowMode&) = delete;
    GLWindowMode& operator=(const GLWindowMode&) = delete;

    // Full screen at the mode nearest to width x height (and the refresh rate, 0 for any); false
    // (traced) when the driver refuses.
    bool Enter(std::uint32_t width, std::uint32_t height, std::uint32_t refreshRate);
    // A window again: of width x height when both are given, else of the size it had before it went
    // full screen. Nothing when it is not full screen and no size is given.
    void Leave(std::uint32_t width, std::uint32_t height);
    bool IsFullScreen() const { return fullScreen_; }

private:
    SDL_Window* window_;
    bool fullScreen_ = false;
    int windowedWidth_ = 0;
    int windowedHeight_ = 0;
};

}  // namespace platform::d3d8::gl
