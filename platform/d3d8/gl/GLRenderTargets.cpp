/*
 * Switches GL's draw target between the window's back buffer and a texture level's framebuffer
 * object, remembering which is bound and its height for y conversion. Framebuffer objects and
 * depth renderbuffers are made on first use and kept in the resources' backend data, so they are
 * deleted with those resources. The read-backs and the memory-surface copy bind what they need,
 * then restore the binding they found, so the current target survives them.
 */
#include "platform/d3d8/gl/GLRenderTargets.h"
#include "platform/d3d8/gl/GLHeaders.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d8/gl/GLConventions.h"
#include "platform/d3d8/gl/GLFormats.h"
#include "platform/d3d8/gl/GLTextures.h"

namespace platform::d3d8::gl {

namespace {

// The renderbuffer behind a depth/stencil surface the caller made.
struct GLRenderbufferData final : ResourceBackendData {
    GLuint name = 0;
    ~GLRenderbufferData() override {
        if (name != 0) {
            glDeleteRenderbuffers(1, &name);
        }
    }
};

// Makes the renderbuffer once per depth surface, sized to the surface in the storage DepthStorage
// picks; later calls return the same name without touching GL.
GLuint RenderbufferOf(IDirect3DSurface8& depth) {
    auto* data = static_cast<GLRenderbufferData*>(depth.GetBackendData());
    if (data == nullptr) {
        auto made = std::make_unique<GLRenderbufferData>();
        glGenRenderbuffers(1, &made->name);
        glBindRenderbuffer(GL_RENDERBUFFER, made->name);
        glRenderbufferStorage(GL_RENDERBUFFER, DepthStorage(depth.GetFormat()), static_cast<GLsizei>(depth.GetWidth()),
                              static_cast<GLsizei>(depth.GetHeight()));
        data = made.get();
        // The surface now owns the renderbuffer; `data` still points at it because moving the
        // unique_ptr does not move the object.
        depth.SetBackendData(std::move(made));
    }
    return data->name;
}

}  // namespace

void BackBufferSurface::ReadBack() {
    // Staging buffer of pitch x height bytes, since GL's rows must be reversed before they reach
    // the surface.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(GetPitch()) * GetHeight());
    GLint bound = 0;
    // Saves the read binding and reads from framebuffer 0, so the back buffer is read even while a
    // texture is the draw target.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(GetWidth()), static_cast<GLsizei>(GetHeight()), GL_BGRA, GL_UNSIGNED_BYTE,
                 rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
    // GL's rows run bottom-up, the layer's top-down.
    for (std::uint32_t y = 0; y < GetHeight(); ++y) {
        // With 480 rows, layer row 0 takes GL row 479 and layer row 479 takes GL row 0.
        std::memcpy(Bits() + static_cast<std::size_t>(y) * GetPitch(),
                    rows.data() + static_cast<std::size_t>(GetHeight() - 1 - y) * GetPitch(), GetPitch());
    }
}

void GLRenderTargets::BindBackBuffer(std::uint32_t height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    intoTexture_ = false;
    framebuffer_ = 0;
    // TargetY uses this height to turn the layer's top-down y into GL's bottom-up y.
    targetHeight_ = height;
}

bool GLRenderTargets::BindTexture(IDirect3DSurface8& color, IDirect3DSurface8* depth,
                                  const IDirect3DSurface8* deviceDepth) {
    const DrawnLevel drawn = DrawnLevelOf(color);
    // Every rejection returns before any GL call, so the bound framebuffer and the members stay as
    // they were.
    if (drawn.texture == nullptr ||
        (depth != nullptr && ((depth->GetUsage() & D3DUSAGE_DEPTHSTENCIL) == 0 || depth == deviceDepth ||
                              depth->GetWidth() < color.GetWidth() || depth->GetHeight() < color.GetHeight()))) {
        return false;
    }
    const GLuint framebuffer = FramebufferOf(drawn);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // No depth surface attaches renderbuffer 0, which detaches whatever depth an earlier bind left
    // on this shared framebuffer object.
    const GLuint renderbuffer = depth != nullptr ? RenderbufferOf(*depth) : 0;
    const bool stencil = depth != nullptr && depth->GetFormat() == D3DFMT_D24S8;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    // Only D24S8 has stencil bits; for the other depth formats the stencil attachment is cleared.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? renderbuffer : 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Rebinds the previous target (framebuffer 0 for the back buffer) so a failed bind leaves
        // drawing where it was.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return false;
    }
    framebuffer_ = framebuffer;
    intoTexture_ = true;
    // Texture targets are stored flipped, so TargetY passes y through for them and this height is
    // kept only for when the back buffer returns.
    targetHeight_ = color.GetHeight();
    return true;
}

GLRenderTargets::DrawnLevel GLRenderTargets::DrawnLevelOf(const IDirect3DSurface8& color) {
    IDirect3DBaseTexture8* container = color.GetContainer();
    // Only surfaces inside a texture created as a render target qualify; a plain surface has no
    // container.
    if (container == nullptr || (container->GetUsage() & D3DUSAGE_RENDERTARGET) == 0) {
        return {};
    }
    if (auto* texture = dynamic_cast<IDirect3DTexture8*>(container)) {
        return texture->Level(0) == &color ? DrawnLevel{texture, GL_TEXTURE_2D, 0} : DrawnLevel{};
    }
    if (auto* cube = dynamic_cast<IDirect3DCubeTexture8*>(container)) {
        for (std::uint32_t face = 0; face < 6; ++face) {
            if (cube->Face(face, 0) == &color) {
                // The face number doubles as the framebuffer slot in GLTextureData; a 2D texture
                // always uses slot 0.
                return DrawnLevel{cube, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, face};
            }
        }
    }
    return {};
}

GLuint GLRenderTargets::FramebufferOf(const DrawnLevel& drawn) {
    // DataOf also allocates a render target's storage, so the level exists before it is attached.
    GLTextureData& data = GLTextures::DataOf(*drawn.texture);
    GLuint& framebuffer = data.framebuffers[drawn.index];
    if (framebuffer == 0) {
        glGenFramebuffers(1, &framebuffer);
        GLint bound = 0;
        // Saves and restores the framebuffer binding so that making an object does not change the
        // target.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, drawn.target, data.name, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    return framebuffer;
}

std::int32_t GLRenderTargets::TargetY(std::uint32_t y, std::uint32_t height) const {
    return intoTexture_ ? static_cast<std::int32_t>(y) : ViewportY(y, height, targetHeight_);
}

void GLRenderTargets::ReadTextureTarget(IDirect3DSurface8& surface) {
    const DrawnLevel drawn = DrawnLevelOf(surface);
    auto* data = drawn.texture != nullptr ? static_cast<GLTextureData*>(drawn.texture->GetBackendData()) : nullptr;
    // No framebuffer object means the level was never a target, so its bytes are left untouched.
    if (data == nullptr || data->framebuffers[drawn.index] == 0) {
        return;  // never drawn into
    }
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, data->framebuffers[drawn.index]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row length counts pixels of 4 bytes: a pitch of 1024 bytes gives 256 pixels, so padded rows
    // land at their pitch.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(surface.GetPitch() / 4));
    // Rows come out top row first: the picture is stored flipped.
    glReadPixels(0, 0, static_cast<GLsizei>(surface.GetWidth()), static_cast<GLsizei>(surface.GetHeight()), GL_BGRA,
                 GL_UNSIGNED_BYTE, surface.Bits());
    // Pack state outlives this call; ReadBack's glReadPixels assumes the default row length of 0.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
}

HRESULT GLRenderTargets::CopyToBackBuffer(const IDirect3DSurface8& source,
                                          std::span<const DeviceCore::CopyPiece> pieces, std::uint32_t backHeight,
                                          std::uint32_t textureUnits) const {
    const D3DFORMAT format = source.GetFormat();
    // The pixels are sent as 4-byte BGRA, so only the two 32-bit formats can be copied.
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The pushed groups cover the capabilities, colour mask, zoom, raster colour and pixel store
    // changed below, so the device's own state returns after the copy.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Texturing applies to glDrawPixels fragments too, so every unit is disabled for the source
    // colours to arrive unchanged.
    for (std::uint32_t unit = 0; unit < textureUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glActiveTexture(GL_TEXTURE0);
    for (GLenum capability :
         {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_LIGHTING, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_DITHER}) {
        glDisable(capability);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The layer's top-left origin becomes GL's bottom-left by drawing the rows downwards.
    glPixelZoom(1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(source.GetPitch() / 4));
    for (const DeviceCore::CopyPiece& piece : pieces) {
        const RECT& r = piece.source;
        // Raster position is the top of the piece in GL's bottom-up y: with 480 rows and at.y 0 it
        // is 480, and the -1 zoom draws the rows downward from there.
        glWindowPos2i(piece.at.x, static_cast<GLint>(backHeight) - piece.at.y);
        glDrawPixels(r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE,
                     source.Bits() + static_cast<std::size_t>(r.top) * source.GetPitch() + r.left * 4);
    }
    glPopClientAttrib();
    glPopAttrib();
    // Framebuffer 0 was bound for drawing above, so a texture target is rebound for the draws that
    // follow.
    if (intoTexture_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    }
    return D3D_OK;
}

}  // namespace platform::d3d8::gl
