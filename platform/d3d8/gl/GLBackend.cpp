#include "platform/d3d8/gl/GLBackend.h"

namespace platform::d3d8::gl {

IDirect3D8* Direct3DCreate8(std::uint32_t sdkVersion) { return nullptr; }

}  // namespace platform::d3d8::gl
