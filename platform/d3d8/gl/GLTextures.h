#pragma once
// The GL textures behind the layer's textures and cube textures: made on first use, filled from
// the texture's bytes through the format table whenever its revision changed since the last upload
// (render targets get storage only: the device draws their pixels), and bound with a stage's
// sampler states. A stage without a texture binds a 1 x 1 white texture.
//
// A cube face keeps its rows top row first like every other surface of the layer: GL reads the
// first row of a face at t = 0 just as the layer reads it at v = 0, so the faces' bytes go to GL as
// they stand and both pick the same face and texel for a direction.

#include "platform/d3d8/gl/GLHeaders.h"

#include <array>
#include <cstdint>

#include "platform/d3d8/D3D8.h"

namespace platform::d3d8::gl {

// The GL objects of a layer texture, deleted with it; a texture the device draws into keeps its
// framebuffer objects here too (one, or one per face of a cube map).
struct GLTextureData final : ResourceBackendData {
    GLuint name = 0;
    std::array<GLuint, 6> framebuffers{};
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

    // Binds `texture` to the active unit, current and with the stage's filters and addressing (a
    // cube map is always clamped at its edges).
    void Bind(IDirect3DBaseTexture8& texture, const StageStates& stage);
    void BindWhite() const;
    // GL's target of a layer texture: a 2D texture or a cube map.
    static GLenum TargetOf(const IDirect3DBaseTexture8& texture);
    // Deletes the white texture: for the device, before its context goes. Safe to call twice.
    void Release();
    // The texture's GL data, made when missing; a render target's storage is allocated here.
    static GLTextureData& DataOf(IDirect3DBaseTexture8& texture);

private:
    static void Upload(IDirect3DBaseTexture8& texture);
    // Sends one level of one face (GL's target for it) through the format table.
    static void UploadLevel(GLenum target, D3DFORMAT format, std::uint32_t level, const IDirect3DSurface8& surface);
    static void AllocateTargetStorage(IDirect3DBaseTexture8& texture);
    static void ApplySampler(GLenum target, std::uint32_t levels, const StageStates& stage);

    GLuint white_ = 0;
};

}  // namespace platform::d3d8::gl
