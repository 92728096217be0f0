#pragma once
// The renderer data of a rendered texture: a device texture the renderer draws into, with the
// render-target record (colour surface of level 0 and a depth/stencil surface) the renderer
// switches to. It lives in the device's default pool, so the renderer deletes it before a device
// reset and makes it again afterwards.

#include <cstdint>
#include <memory>

#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TextureData.h"

class SgRenderedTexture;

class SgDX8RenderedTextureData : public SgDX8TextureData {
public:
    // Makes the data of `texture` (one level, the render-target format its alpha preference
    // chooses, a depth/stencil surface of the back buffer's depth format or else of the format
    // table's) and appends it to the texture's renderer data; null (traced) when no render-target
    // format exists or the texture or its level-0 surface cannot be made.
    static SgDX8RenderedTextureData* Create(SgRenderedTexture* texture, SgDX8Renderer* renderer);

    // Releases the texture and the record. When the record is the renderer's current target, the
    // renderer draws into the back buffer from then on.
    ~SgDX8RenderedTextureData() override;

    bool HasD3DTexture() const override { return d3dTexture_ != nullptr; }
    platform::d3d8::IDirect3DBaseTexture8* GetD3DBaseTexture() const override { return d3dTexture_; }
    SgDX8RenderedTextureData* GetAsRenderedData() override { return this; }
    // The record the renderer draws through; null when it could not be made.
    virtual SgDX8RenderTarget* GetRenderTargetRecord() { return record_.get(); }

protected:
    SgDX8RenderedTextureData(SgTexture* texture, SgDX8Renderer* renderer) : SgDX8TextureData(texture, renderer) {}
    // Releases a record's surfaces, first pointing the renderer away from it when it is current.
    void DestroyRecord(std::unique_ptr<SgDX8RenderTarget>& record);

    platform::d3d8::IDirect3DBaseTexture8* d3dTexture_ = nullptr;  // counted
    std::unique_ptr<SgDX8RenderTarget> record_;
};
