/*
 * Moves the device window between full screen and windowed through SDL, remembering whether it is
 * full screen and the window's size from before it went full screen. Enter picks the display mode
 * nearest the request; Leave restores either the requested size or the saved one.
 */
#include "platform/d3d8/gl/GLWindowMode.h"

#include <string>

#include "platform/DebugOutput.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

bool GLWindowMode::Enter(std::uint32_t width, std::uint32_t height, std::uint32_t refreshRate) {
    if (!fullScreen_) {
        // The size is saved only while windowed, so a second Enter keeps the size from before the
        // first.
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    }
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode wanted{0, static_cast<int>(width), static_cast<int>(height), static_cast<int>(refreshRate),
                           nullptr};
    SDL_DisplayMode closest{};
    // A negative display index skips the lookup and the desktop mode is used.
    const bool found = display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, &closest) != nullptr;
    // Without a near mode SDL takes the desktop's.
    SDL_SetWindowDisplayMode(window_, found ? &closest : nullptr);
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
        const std::string line = std::string("GLWindowMode::Enter> full screen refused - ") + SDL_GetError() + "\n";
        platform::OutputDebugStringA(line.c_str());
        return false;
    }
    // The flag changes only when SDL accepted full screen.
    fullScreen_ = true;
    return true;
}

void GLWindowMode::Leave(std::uint32_t width, std::uint32_t height) {
    if (fullScreen_) {
        SDL_SetWindowFullscreen(window_, 0);
        fullScreen_ = false;
        // Leave(0, 0), as the destructor calls it, returns to the saved size, say 800 x 600.
        if (width == 0 || height == 0) {
            width = static_cast<std::uint32_t>(windowedWidth_);
            height = static_cast<std::uint32_t>(windowedHeight_);
        }
    }
    // A windowed call with a zero width or height changes nothing.
    if (width != 0 && height != 0) {
        platform::SetSdlWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
    }
}

}  // namespace platform::d3d8::gl
