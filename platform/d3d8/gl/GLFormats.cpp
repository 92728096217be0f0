/*
 * Looks up layer formats in a fixed table of nine entries, each giving the GL texture format, the
 * upload layout and type, and whether it is compressed or drawable; the other queries are direct
 * comparisons or read that same table.
 */
#include "platform/d3d8/gl/GLFormats.h"
#include "platform/d3d8/gl/GLHeaders.h"

#include <array>

namespace platform::d3d8::gl {

namespace {

// Only the two 32-bit formats are render targets; the three DXT entries carry no layout or type
// because their blocks go to GL as they are.
constexpr std::array<GLFormat, 9> kTextureFormats{{
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, true},
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, true},
    {D3DFMT_R5G6B5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false},
    {D3DFMT_X1R5G5B5, GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false},
}};

}  // namespace

const GLFormat* FindTextureFormat(D3DFORMAT format, bool s3tc) {
    for (const GLFormat& entry : kTextureFormats) {
        if (entry.format == format) {
            // A compressed entry found without S3TC yields null rather than falling through; a
            // format absent from the table is also null.
            return !entry.compressed || s3tc ? &entry : nullptr;
        }
    }
    return nullptr;
}

bool IsRenderTargetFormat(D3DFORMAT format) {
    // Passing false makes DXT formats return null, though their entries mark no render target
    // anyway.
    const GLFormat* entry = FindTextureFormat(format, false);
    return entry != nullptr && entry->renderTarget;
}

bool IsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8;
}

GLenum DepthStorage(D3DFORMAT format) {
    // D24X8, and any other format, falls to 24-bit depth; only D24S8 gets a packed depth-stencil
    // renderbuffer, which BindTexture also attaches as stencil.
    return format == D3DFMT_D24S8 ? GL_DEPTH24_STENCIL8
           : format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16
                                  : GL_DEPTH_COMPONENT24;
}

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

bool IsBackBufferFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

}  // namespace platform::d3d8::gl
