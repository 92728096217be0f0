#pragma once
// What an OpenGL context of this machine offers, read once when the backend starts.

#include <cstdint>
#include <string>

namespace platform::d3d8::gl {

struct GLInfo {
    std::string renderer;
    std::uint32_t textureUnits = 0;
    std::uint32_t maxTextureSize = 0;
    std::uint32_t maxCubeMapSize = 0;
    std::uint32_t maxLights = 0;
    bool s3tc = false;
};

// Fills `info` through a hidden window of its own; false when no context can be made.
bool ReadGLInfo(GLInfo& info);

}  // namespace platform::d3d8::gl
