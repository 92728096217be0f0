#pragma once
// Where the GL device draws: the window's back buffer, or a render-target texture through a
// framebuffer object (with a depth surface the caller made, as a renderbuffer). Pictures drawn
// into a texture are stored top row first like every other texture, so while one is the target
// the projection's y and the culled winding are flipped and viewport y is not. Also the
// read-backs: the back buffer into its surface's bytes when it is locked or copied from, a
// texture target into its level's bytes, and memory surfaces drawn into the back buffer.

#include "platform/d3d8/gl/GLHeaders.h"

#include <cstdint>
#include <span>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/DeviceCore.h"

namespace platform::d3d8::gl {

// The back buffer: its bytes are read from GL when it is locked.
class BackBufferSurface final : public IDirect3DSurface8 {
public:
    BackBufferSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format)
        : IDirect3DSurface8(width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT) {}
    // Reads the GL back buffer whatever the current target.
    void ReadBack();

protected:
    void BeforeLock() override { ReadBack(); }
};

class GLRenderTargets {
public:
    // The window's back buffer of `height` rows becomes the target.
    void BindBackBuffer(std::uint32_t height);
    // Makes the framebuffer object of the texture level `color` (with `depth`, or none) the
    // target; false (the target unchanged) when the surface cannot be drawn into: not level 0 of
    // a render-target texture or of a face of a render-target cube texture, or a depth surface
    // that is not one, is the device's own, or is smaller than the colour.
    bool BindTexture(IDirect3DSurface8& color, IDirect3DSurface8* depth, const IDirect3DSurface8* deviceDepth);
    bool IntoTexture() const { return intoTexture_; }
    // glViewport's or glScissor's y for a rectangle whose top is `y` rows below the target's top.
    std::int32_t TargetY(std::uint32_t y, std::uint32_t height) const;

    // Fetches what was drawn into a render-target texture level into the surface's bytes; nothing
    // for any other surface.
    static void ReadTextureTarget(IDirect3DSurface8& surface);
    // Draws checked pieces of a 32-bit memory surface into the GL back buffer of `backHeight`
    // rows, row for row and unblended, whatever the target; INVALIDCALL for other formats.
    HRESULT CopyToBackBuffer(const IDirect3DSurface8& source, std::span<const DeviceCore::CopyPiece> pieces,
                             std::uint32_t backHeight, std::uint32_t textureUnits) const;

private:
    // A level the device can draw into: its texture, GL's attachment target (2D, or a cube face)
    // and the index of its framebuffer object (the face; 0 for a 2D texture).
    struct DrawnLevel {
        IDirect3DBaseTexture8* texture = nullptr;
        GLenum target = 0;
        std::uint32_t index = 0;
    };
    // Level 0 of a render-target texture or cube face; no texture for any other surface.
    static DrawnLevel DrawnLevelOf(const IDirect3DSurface8& color);
    // The level's framebuffer object, made with the level attached when it has none.
    static GLuint FramebufferOf(const DrawnLevel& drawn);

    GLuint framebuffer_ = 0;  // the texture target's, while intoTexture_
    bool intoTexture_ = false;
    std::uint32_t targetHeight_ = 0;
};

}  // namespace platform::d3d8::gl
