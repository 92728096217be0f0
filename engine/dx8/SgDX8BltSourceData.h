#pragma once
// The renderer data of a blit source: its image in a system-memory surface in the back buffer's
// format, ready to be copied to the back buffer.

#include <cstdint>

#include "engine/geometry/image/SgBltSource.h"
#include "platform/d3d8/D3D8.h"

class SgDX8Renderer;

class SgDX8BltSourceData : public SgBltSource::RendererData {
public:
    // Reads the source's file (or else takes its pixel data), converts it without mipmap levels to
    // the back buffer's format and copies it into a new image surface; the data becomes the
    // source's renderer data, with or without its surface (failures are traced). Null when the
    // source has no pixels or they cannot be converted.
    static SgDX8BltSourceData* Create(SgBltSource* source, SgDX8Renderer* renderer);
    // Deletes the renderer data of every blit source.
    static void PurgeAll();

    ~SgDX8BltSourceData() override;

    std::uint32_t GetWidth() const override { return width_; }
    std::uint32_t GetHeight() const override { return height_; }
    // The image surface, or null (not counted).
    platform::d3d8::IDirect3DSurface8* GetSurface() const { return surface_; }
    SgBltSource* GetSource() const { return source_; }
    SgDX8Renderer* GetRenderer() const { return renderer_; }

private:
    SgDX8BltSourceData(SgBltSource* source, SgDX8Renderer* renderer) : source_(source), renderer_(renderer) {}

    SgBltSource* source_;
    SgDX8Renderer* renderer_;
    platform::d3d8::IDirect3DSurface8* surface_ = nullptr;  // counted
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};
