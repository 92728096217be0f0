#pragma once
// What an OpenGL context of this machine offers, read once when the backend starts.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Window.h"
#include "platform/sdl/SdlApi.h"

namespace platform::d3d8::gl {

struct GLInfo {
    std::string renderer;
    std::uint32_t textureUnits = 0;
    std::uint32_t maxTextureSize = 0;
    std::uint32_t maxCubeMapSize = 0;
    std::uint32_t maxLights = 0;
    bool s3tc = false;
};

// The hidden window and context the machine's GL is read through. The context becomes the first
// device's: a context costs the driver about as much to make as its screen (a software rasteriser
// sets up its pipeline per context), and the device's window has the probe's pixel format, so the
// context draws there as well. Where the driver refuses that, the probe is kept until the device's
// own context exists: the driver keeps its screen (for a software rasteriser, its threads and
// generated code) while one of its contexts lives, so the device's context does not build it anew.
class GLProbe {
public:
    GLProbe() = default;
    GLProbe(UniqueWindow window, SDL_GLContext context) : window_(std::move(window)), context_(context) {}
    GLProbe(GLProbe&& other) noexcept
        : window_(std::move(other.window_)), context_(std::exchange(other.context_, nullptr)) {}
    GLProbe& operator=(GLProbe&& other) noexcept {
        if (this != &other) {
            Close();
            window_ = std::move(other.window_);
            context_ = std::exchange(other.context_, nullptr);
        }
        return *this;
    }
    ~GLProbe() { Close(); }

    // Hands the context over to `window`, made current there, and closes the hidden window; null
    // (the probe unchanged) when there is no context or it cannot be made current on `window`.
    SDL_GLContext HandOver(SDL_Window* window) {
        if (context_ == nullptr || window == nullptr || SDL_GL_MakeCurrent(window, context_) != 0) {
            return nullptr;
        }
        window_.reset();
        return std::exchange(context_, nullptr);
    }

    void Close() {
        if (context_ != nullptr) {
            SDL_GL_DeleteContext(std::exchange(context_, nullptr));
        }
        window_.reset();
    }

private:
    UniqueWindow window_;
    SDL_GLContext context_ = nullptr;
};

// Fills `info` through a hidden window of its own, kept open in `probe`; false when no context
// can be made.
bool ReadGLInfo(GLInfo& info, GLProbe& probe);

}  // namespace platform::d3d8::gl
