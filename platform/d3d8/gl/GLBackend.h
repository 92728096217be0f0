#pragma once
// The OpenGL backend of the device layer: a Direct3D 8 shaped object and device over an OpenGL
// 2.1 compatibility context in an SDL2 window (Mesa's software rasteriser where there is no GPU).

#include <cstdint>

#include "platform/d3d8/D3D8.h"

namespace platform::d3d8::gl {

// The backend's factory; null when no OpenGL context can be made or the version is not 220.
IDirect3D8* Direct3DCreate8(std::uint32_t sdkVersion);

}  // namespace platform::d3d8::gl
