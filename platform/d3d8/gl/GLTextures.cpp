#include "platform/d3d8/gl/GLTextures.h"
#include "platform/d3d8/gl/GLHeaders.h"

#include <memory>

#include "platform/d3d8/gl/GLFormats.h"

namespace platform::d3d8::gl {

GLTextureData::~GLTextureData() {
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
    }
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

GLTextures::GLTextures() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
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

GLTextureData& GLTextures::DataOf(IDirect3DTexture8& texture) {
    auto* data = static_cast<GLTextureData*>(texture.GetBackendData());
    if (data == nullptr) {
        auto made = std::make_unique<GLTextureData>();
        glGenTextures(1, &made->name);
        data = made.get();
        texture.SetBackendData(std::move(made));
    }
    if ((texture.GetUsage() & D3DUSAGE_RENDERTARGET) != 0 && data->uploadedRevision == 0) {
        glBindTexture(GL_TEXTURE_2D, data->name);
        AllocateTargetStorage(texture);
        data->uploadedRevision = texture.GetRevision();
    }
    return *data;
}

void GLTextures::Bind(IDirect3DTexture8& texture, const StageStates& stage) {
    GLTextureData& data = DataOf(texture);
    glBindTexture(GL_TEXTURE_2D, data.name);
    if ((texture.GetUsage() & D3DUSAGE_RENDERTARGET) == 0 && data.uploadedRevision != texture.GetRevision()) {
        Upload(texture);
        data.uploadedRevision = texture.GetRevision();
    }
    ApplySampler(texture.GetLevelCount(), stage);
}

void GLTextures::ApplySampler(std::uint32_t levels, const StageStates& st) {
    const bool mip = levels > 1 && st[D3DTSS_MIPFILTER] != D3DTEXF_NONE;
    const bool linearMin = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    const bool linearMip = st[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip) {
        minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    const auto wrap = [](std::uint32_t address) -> GLint {
        return address == D3DTADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
               : address == D3DTADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                               : GL_REPEAT;
    };
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(st[D3DTSS_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(st[D3DTSS_ADDRESSV]));
}

void GLTextures::Upload(IDirect3DTexture8& texture) {
    const GLFormat* format = FindTextureFormat(texture.GetFormat(), true);
    if (format == nullptr) {
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::uint32_t bytesPerPixel = FormatBytesPerPixel(texture.GetFormat());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.GetLevelCount() - 1));
    for (std::uint32_t level = 0; level < texture.GetLevelCount(); ++level) {
        const IDirect3DSurface8* surface = texture.Level(level);
        const auto w = static_cast<GLsizei>(surface->GetWidth());
        const auto h = static_cast<GLsizei>(surface->GetHeight());
        const auto l = static_cast<GLint>(level);
        if (format->compressed) {
            const auto size =
                static_cast<GLsizei>(surface->GetPitch() * FormatRowCount(texture.GetFormat(), surface->GetHeight()));
            glCompressedTexImage2D(GL_TEXTURE_2D, l, static_cast<GLenum>(format->internalFormat), w, h, 0, size,
                                   surface->Bits());
            continue;
        }
        // Rows may be laid out wider than their pixels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface->GetPitch() / bytesPerPixel));
        glTexImage2D(GL_TEXTURE_2D, l, format->internalFormat, w, h, 0, format->layout, format->type, surface->Bits());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GLTextures::AllocateTargetStorage(IDirect3DTexture8& texture) {
    const GLFormat* format = FindTextureFormat(texture.GetFormat(), false);
    glTexImage2D(GL_TEXTURE_2D, 0, format != nullptr ? format->internalFormat : GL_RGBA8,
                 static_cast<GLsizei>(texture.Level(0)->GetWidth()),
                 static_cast<GLsizei>(texture.Level(0)->GetHeight()), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace platform::d3d8::gl
