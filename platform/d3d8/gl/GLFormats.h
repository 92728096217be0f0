#pragma once
// The one table of the formats the OpenGL backend offers: for each layer format the GL texture
// format it becomes, how its bytes are laid out for an upload, and what it may serve as. Every
// question about a format (may it be a texture, a render target, a depth buffer, the display)
// and every upload read this table.

#include "platform/d3d8/gl/GLHeaders.h"

#include <cstdint>

#include "platform/d3d8/D3D8Types.h"

namespace platform::d3d8::gl {

struct GLFormat {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    GLint internalFormat = 0;
    // Layout and type of the uploaded bytes; both 0 for block-compressed formats.
    GLenum layout = 0;
    GLenum type = 0;
    bool compressed = false;    // offered only with S3TC
    bool renderTarget = false;  // can be drawn into through a framebuffer object
};

// The texture entry for `format`; null when the backend does not offer it (the compressed ones
// without S3TC).
const GLFormat* FindTextureFormat(D3DFORMAT format, bool s3tc);
// Formats of textures the device draws into.
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
// The renderbuffer format of a depth surface.
GLenum DepthStorage(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
// R8G8B8 is never offered: three-byte rows are what the renderer's capture cannot read safely.
bool IsBackBufferFormat(D3DFORMAT format);

}  // namespace platform::d3d8::gl
