/*
 * Creates a GL texture for each layer texture on first use and keeps it, with the revision last
 * uploaded, in the texture's backend data. At each bind a texture whose revision moved is uploaded
 * again, every level and every face, through the format table; render targets instead get empty
 * storage once, in DataOf, and are never uploaded. Sampler states are set at every bind from the
 * stage's states, and the white texture stands in for stages with no texture.
 */
#include "platform/d3d8/gl/GLTextures.h"
#include "platform/d3d8/gl/GLHeaders.h"

#include <memory>

#include "platform/d3d8/gl/GLFormats.h"

namespace platform::d3d8::gl {

// Framebuffer objects go before the texture they have attached.
GLTextureData::~GLTextureData() {
    for (GLuint framebuffer : framebuffers) {
        if (framebuffer != 0) {
            glDeleteFramebuffers(1, &framebuffer);
        }
    }
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

GLTextures::GLTextures() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    // All bits set is opaque white in whatever byte order GL reads it.
    const std::uint32_t white = 0xFFFFFFFF;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void GLTextures::Release() {
    if (white_ != 0) {
        glDeleteTextures(1, &white_);
        white_ = 0;
    }
}

void GLTextures::BindWhite() const { glBindTexture(GL_TEXTURE_2D, white_); }

GLenum GLTextures::TargetOf(const IDirect3DBaseTexture8& texture) {
    return texture.GetType() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

GLTextureData& GLTextures::DataOf(IDirect3DBaseTexture8& texture) {
    auto* data = static_cast<GLTextureData*>(texture.GetBackendData());
    if (data == nullptr) {
        auto made = std::make_unique<GLTextureData>();
        glGenTextures(1, &made->name);
        data = made.get();
        texture.SetBackendData(std::move(made));
    }
    // For new data uploadedRevision is still 0, which marks a render target whose storage is not
    // yet allocated.
    if ((texture.GetUsage() & D3DUSAGE_RENDERTARGET) != 0 && data->uploadedRevision == 0) {
        // Storage goes to the texture's own name, which stays bound on the active unit afterwards.
        glBindTexture(TargetOf(texture), data->name);
        AllocateTargetStorage(texture);
        data->uploadedRevision = texture.GetRevision();
    }
    return *data;
}

void GLTextures::Bind(IDirect3DBaseTexture8& texture, const StageStates& stage) {
    GLTextureData& data = DataOf(texture);
    const GLenum target = TargetOf(texture);
    glBindTexture(target, data.name);
    // A texture at revision 3 whose upload recorded 2 is sent again; render targets are skipped
    // because their pixels come from drawing.
    if ((texture.GetUsage() & D3DUSAGE_RENDERTARGET) == 0 && data.uploadedRevision != texture.GetRevision()) {
        Upload(texture);
        data.uploadedRevision = texture.GetRevision();
    }
    // Filters and addressing are set at every bind, since the same texture may sit on stages with
    // different states.
    ApplySampler(target, texture.GetLevelCount(), stage);
}

void GLTextures::ApplySampler(GLenum target, std::uint32_t levels, const StageStates& st) {
    // Mipmapped filtering needs more than one level and a mip filter other than NONE: with 5
    // levels, MINFILTER LINEAR and MIPFILTER POINT give GL_LINEAR_MIPMAP_NEAREST.
    const bool mip = levels > 1 && st[D3DTSS_MIPFILTER] != D3DTEXF_NONE;
    const bool linearMin = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    const bool linearMip = st[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip) {
        minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (target == GL_TEXTURE_CUBE_MAP) {
        // A direction never leaves the cube: only the seams between faces are sampled at an edge.
        for (GLenum coordinate : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
            glTexParameteri(target, coordinate, GL_CLAMP_TO_EDGE);
        }
        return;
    }
    // Every address mode besides clamp and mirror, border included, becomes repeat.
    const auto wrap = [](std::uint32_t address) -> GLint {
        return address == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
               : address == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                               : GL_REPEAT;
    };
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap(st[D3DTSS_ADDRESSU]));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap(st[D3DTSS_ADDRESSV]));
}

void GLTextures::Upload(IDirect3DBaseTexture8& texture) {
    // An unoffered format uploads nothing, yet Bind still records the revision, so it is not tried
    // again until the revision changes.
    if (FindTextureFormat(texture.GetFormat(), true) == nullptr) {
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum target = TargetOf(texture);
    // Limits GL to the levels the layer has, so a chain of 5 levels ends at level 4 and the
    // texture counts as complete.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.GetLevelCount() - 1));
    for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
        if (target == GL_TEXTURE_2D) {
            UploadLevel(GL_TEXTURE_2D, texture.GetFormat(), level,
                        *static_cast<IDirect3DTexture8&>(texture).Level(level));
            continue;
        }
        const auto& cube = static_cast<IDirect3DCubeTexture8&>(texture);
        for (std::uint32_t face = 0; face < 6; ++face) {
            UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture.GetFormat(), level, *cube.Face(face, level));
        }
    }
    // Clears the row length UploadLevel left behind, so later unpacking starts from the default.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GLTextures::UploadLevel(GLenum target, D3DFORMAT layerFormat, std::uint32_t level,
                             const IDirect3DSurface8& surface) {
    // Upload has already returned for formats the table lacks, so the entry exists here.
    const GLFormat* format = FindTextureFormat(layerFormat, true);
    const auto w = static_cast<GLsizei>(surface.GetWidth());
    const auto h = static_cast<GLsizei>(surface.GetHeight());
    const auto l = static_cast<GLint>(level);
    if (format->compressed) {
        // Compressed data is sent whole: its byte size is the pitch times the row count
        // FormatRowCount gives for the surface's height.
        const auto size = static_cast<GLsizei>(surface.GetPitch() * FormatRowCount(layerFormat, surface.GetHeight()));
        glCompressedTexImage2D(target, l, static_cast<GLenum>(format->internalFormat), w, h, 0, size, surface.Bits());
        return;
    }
    // Rows may be laid out wider than their pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface.GetPitch() / FormatBytesPerPixel(layerFormat)));
    glTexImage2D(target, l, format->internalFormat, w, h, 0, format->layout, format->type, surface.Bits());
}

void GLTextures::AllocateTargetStorage(IDirect3DBaseTexture8& texture) {
    const GLFormat* format = FindTextureFormat(texture.GetFormat(), false);
    // Formats missing from the table still get 8-bit RGBA storage.
    const GLint internalFormat = format != nullptr ? format->internalFormat : GL_RGBA8;
    const GLenum target = TargetOf(texture);
    if (target == GL_TEXTURE_2D) {
        // Only level 0 gets storage, and MAX_LEVEL 0 below keeps that single level complete for
        // the framebuffer attachment.
        const IDirect3DSurface8* level = static_cast<IDirect3DTexture8&>(texture).Level(0);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(level->GetWidth()),
                     static_cast<GLsizei>(level->GetHeight()), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    } else {
        // Every face is sized from face 0, level 0.
        const IDirect3DSurface8* face = static_cast<IDirect3DCubeTexture8&>(texture).Face(0, 0);
        for (GLenum side = 0; side < 6; ++side) {
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + side, 0, internalFormat,
                         static_cast<GLsizei>(face->GetWidth()), static_cast<GLsizei>(face->GetHeight()), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace platform::d3d8::gl
