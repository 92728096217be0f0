/*
 * Creates the backend's Direct3D object. Direct3DCreate8 checks the SDK version and SDL video.
 * ReadGLInfo then opens a hidden window with a GL context and reads the limits the caps are built
 * from. It leaves the window and context in the probe, which the object keeps for its first
 * device.
 */
#include "platform/d3d8/gl/GLBackend.h"

#include "platform/d3d8/gl/GLHeaders.h"

#include <algorithm>
#include <utility>

#include "platform/Window.h"
#include "platform/d3d8/gl/GLD3D8.h"
#include "platform/d3d8/gl/GLInfo.h"
#include "platform/sdl/SdlApi.h"
#include "platform/sdl/SdlUse.h"
#include "platform/sdl/SdlWindow.h"

namespace platform::d3d8::gl {

bool ReadGLInfo(GLInfo& info, GLProbe& probe) {
    // Never shown: showing it would take the keyboard focus from the program's window where no
    // window manager hands the focus out.
    auto window = platform::CreateWindow("", 16, 16, true, false);
    if (window == nullptr) {
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(platform::GetSdlWindow(window.get()));
    if (context == nullptr) {
        return false;
    }
    probe = GLProbe(std::move(window), context);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    info.renderer = renderer != nullptr ? renderer : "OpenGL";
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    // Held to 0..8, so a driver reporting 16 units gives 8; Direct3DCreate8 then turns down
    // anything below 2.
    info.textureUnits = static_cast<std::uint32_t>(std::clamp(value, 0, 8));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    // Capped at 4096, so a reported 16384 becomes 4096; the cube-map and light limits below are
    // capped the same way.
    info.maxTextureSize = static_cast<std::uint32_t>(std::min(value, 4096));
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value);
    info.maxCubeMapSize = static_cast<std::uint32_t>(std::min(value, 4096));
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    info.maxLights = static_cast<std::uint32_t>(std::min(value, 8));
    info.s3tc = SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc") == SDL_TRUE;
    return true;
}

IDirect3D8* Direct3DCreate8(std::uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    platform::SdlUse sdl(platform::SdlUse::kVideo);
    GLInfo info;
    GLProbe probe;
    // Short-circuit order means there is no probe without SDL video. The GLD3D8 builds its own
    // SdlUse member before this local one leaves scope.
    if (!sdl.IsReady() || !ReadGLInfo(info, probe) || info.textureUnits < 2) {
        return nullptr;
    }
    return new GLD3D8(std::move(info), std::move(probe));
}

}  // namespace platform::d3d8::gl
