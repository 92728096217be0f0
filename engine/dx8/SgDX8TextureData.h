#pragma once
// Base of the renderer data of textures: the engine texture it belongs to, the renderer, the
// chosen device format, the size of level 0 and the level count. Subclasses own the device texture.

#include <cstdint>

#include "engine/dx8/SgDX8PixelFormat.h"
#include "engine/dx8/SgDX8RendererData.h"
#include "platform/d3d8/D3D8.h"

class SgDX8Renderer;
class SgDX8RenderedTextureData;
class SgDX8SourceTextureData;

class SgDX8TextureData : public SgDX8RendererData {
public:
    SgDX8TextureData(SgTexture* texture, SgDX8Renderer* renderer)
        : texture_(texture), renderer_(renderer), pixelFormat_(platform::d3d8::D3DFMT_UNKNOWN) {}

    // Whether the device texture exists.
    virtual bool HasD3DTexture() const = 0;
    std::uint32_t GetWidth() const override { return width_; }
    std::uint32_t GetHeight() const override { return height_; }
    const SgDX8PixelFormat& GetPixelFormat() const { return pixelFormat_; }
    std::uint32_t GetLevels() const { return levels_; }
    // The device texture the renderer binds, or null (not counted).
    virtual platform::d3d8::IDirect3DBaseTexture8* GetD3DBaseTexture() const = 0;
    // The rendered kinds answer themselves, the source kinds null (and the other way round).
    virtual SgDX8RenderedTextureData* GetAsRenderedData() { return nullptr; }
    virtual SgDX8SourceTextureData* GetAsSourceData() { return nullptr; }

    SgTexture* GetTexture() const { return texture_; }
    SgDX8Renderer* GetRenderer() const { return renderer_; }

protected:
    void SetFormat(const SgDX8PixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t levels) {
        pixelFormat_ = format;
        width_ = width;
        height_ = height;
        levels_ = levels;
    }

    SgTexture* texture_;       // not counted: the texture owns this data
    SgDX8Renderer* renderer_;  // not counted: the renderer outlives its data
    SgDX8PixelFormat pixelFormat_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t levels_ = 0;
};
