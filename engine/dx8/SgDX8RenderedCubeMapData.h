#pragma once
// The renderer data of a rendered cube map: a render-target cube texture of one level whose edge is
// the cube map's width, and one render-target record per face (the face's surface, and a D16 depth
// surface that the six share). The renderer draws through the record of the cube map's current
// face. It lives in the device's default pool, so the renderer deletes it before a device reset and
// makes it again afterwards.

#include <array>
#include <memory>

#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/geometry/image/SgRenderedCubeMap.h"

class SgDX8RenderedCubeMapData : public SgDX8RenderedTextureData {
public:
    // Makes the data of `cubeMap` (the render-target format its alpha preference chooses in the
    // cube rows of the format table) and appends it to its renderer data; null (traced) when the
    // edge is not a power of two, no cube render-target format exists or the cube texture cannot be
    // made. A face whose surface cannot be had keeps a record without colour (traced).
    static SgDX8RenderedCubeMapData* Create(SgRenderedCubeMap* cubeMap, SgDX8Renderer* renderer);

    // Hands the renderer's target to the back buffer first when a face is current, then releases
    // the faces and the cube texture.
    ~SgDX8RenderedCubeMapData() override;

    // The record of the cube map's current face.
    SgDX8RenderTarget* GetRenderTargetRecord() override;
    SgDX8RenderTarget* GetFaceRecord(std::uint32_t face) const {
        return face < faces_.size() ? faces_[face].get() : nullptr;
    }

private:
    SgDX8RenderedCubeMapData(SgRenderedCubeMap* cubeMap, SgDX8Renderer* renderer)
        : SgDX8RenderedTextureData(cubeMap, renderer) {}

    std::array<std::unique_ptr<SgDX8RenderTarget>, SgRenderedCubeMap::kFaceCount> faces_;
};
