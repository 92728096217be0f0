#pragma once
// The GL textures behind the layer's textures: made on first use, filled from the texture's
// bytes through the format table whenever its revision changed since the last upload (render
// targets get storage only: the device draws their pixels), and bound with a stage's sampler
// states. A stage without a texture binds a 1 x 1 white texture.

#include "platform/d3d8/gl/GLHeaders.h"

#include <array>
#include <cstdint>

#include "platform/d3d8/D3D8.h"

namespace platform::d3d8::gl {

// The GL objects of a layer texture, deleted with it; a texture the device draws into keeps its
// framebuffer object here too.
struct GLTextureData final : ResourceBackendData {
    GLuint name = 0;
    GLuint framebuffer = 0;
    std::uint32_t uploadedRevision = 0;
    ~GLTextureData() override;
};

class GLTextures {
public:
    using StageStates = std::array<std::uint32_t, kStageStateCount>;

    // Needs the device's context current, as every call below.
    GLTextures();
    ~GLTextures() { Release(); }
    GLTextures(const GLTextures&) = delete;
    GLTextures& operator=(const GLTextures&) = delete;

    // Binds `texture` to the active unit, current and with the stage's filters and addressing.
    void Bind(IDirect3DTexture8& texture, const StageStates& stage);
    void BindWhite() const;
    // Deletes the white texture: for the device, before its context goes. Safe to call twice.
    void Release();
    // The texture's GL data, made when missing; a render target's storage is allocated here.
    static GLTextureData& DataOf(IDirect3DTexture8& texture);

private:
    static void Upload(IDirect3DTexture8& texture);
    static void AllocateTargetStorage(IDirect3DTexture8& texture);
    static void ApplySampler(std::uint32_t levels, const StageStates& stage);

    GLuint white_ = 0;
};

}  // namespace platform::d3d8::gl
