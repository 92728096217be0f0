#pragma once
// The device's fixed-function state handed to GL before a draw: render states (depth, culling,
// blending, alpha test, fog, stencil), the transforms with the lights placed in world space and
// the material, and each texture stage's texture, combiner and coordinate generation. Render
// states are sent again only after one changed; transforms, lights and stages at every draw.

#include <cstdint>

#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/gl/GLInfo.h"
#include "platform/d3d8/gl/GLTextures.h"

namespace platform::d3d8::gl {

// An ARGB word as GL's red, green, blue and alpha floats.
void ColorFromArgb(std::uint32_t argb, float out[4]);

class GLFixedFunction {
public:
    GLFixedFunction(const GLInfo& info, GLTextures& textures) : info_(info), textures_(textures) {}

    // Render states must be sent again (a state changed, or something else set GL's masks).
    void Invalidate() { statesApplied_ = false; }
    // Everything a draw needs from `device`; `intoTexture` while a texture is the target (its
    // picture is stored flipped).
    void Apply(const DeviceCore& device, bool intoTexture);

private:
    void ApplyRenderStates(const DeviceCore& device, bool intoTexture);
    void ApplyTransformsAndLights(const DeviceCore& device, bool intoTexture);
    void ApplyMaterial(const DeviceCore& device);
    void ApplyStages(const DeviceCore& device);
    void ApplyTexGen(const DeviceCore& device, std::uint32_t unit);

    const GLInfo& info_;
    GLTextures& textures_;
    bool statesApplied_ = false;
};

}  // namespace platform::d3d8::gl
