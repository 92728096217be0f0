/*
 * Builds and tears down the Direct3D data behind a rendered texture: a one-level render-target
 * texture plus one render-target record with its level-0 colour surface and, when a depth format
 * is known, a depth/stencil surface. Create picks the format from the render-target rows of the
 * format table and fills the record. It then appends the data to the texture's renderer data
 * chain. DestroyRecord retires a record: it moves the renderer off it first, then drops the
 * surface references.
 */
#include "engine/dx8/SgDX8RenderedTextureData.h"

#include <cstdio>

#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8Trace.h"
#include "engine/geometry/image/SgRenderedTexture.h"

using namespace platform::d3d8;

namespace {

// Releases one reference and nulls the slot, so a second call on the same slot does nothing.
template <class T>
void ReleaseInto(T*& slot) {
    if (slot != nullptr) {
        slot->Release();
        slot = nullptr;
    }
}

}  // namespace

SgDX8RenderedTextureData* SgDX8RenderedTextureData::Create(SgRenderedTexture* texture, SgDX8Renderer* renderer) {
    if (texture == nullptr || renderer == nullptr || renderer->GetDevice() == nullptr) {
        return nullptr;
    }
    IDirect3DDevice8* device = renderer->GetDevice();
    const SgDX8TextureFormatTable& table = renderer->GetTextureFormats();
    // Until it is appended, the unique_ptr owns the data, so each failing return deletes it and
    // its destructor releases whatever was already stored.
    auto data = std::unique_ptr<SgDX8RenderedTextureData>(new SgDX8RenderedTextureData(texture, renderer));

    // The colour texture.
    const std::int32_t entry =
        table.ChooseRenderTargetEntry(SgDX8TextureFormatTable::kRenderTarget, texture->GetAlphaPreference());
    if (entry == SgDX8TextureFormatTable::kNone) {
        return nullptr;
    }
    const SgDX8PixelFormat& format =
        *table.Get(SgDX8TextureFormatTable::kRenderTarget, static_cast<std::uint32_t>(entry));
    IDirect3DTexture8* colour = nullptr;
    HRESULT result = device->CreateTexture(texture->GetWidth(), texture->GetHeight(), 1, D3DUSAGE_RENDERTARGET,
                                           format.GetD3DFormat(), D3DPOOL_DEFAULT, &colour);
    if (Failed(result) || colour == nullptr) {
        SgDX8TraceResult("SgDX8RenderedTextureData::CreateSurf> Failed CreateImageSurface - %s", result);
        return nullptr;
    }
    data->d3dTexture_ = colour;
    data->SetFormat(format, texture->GetWidth(), texture->GetHeight(), 1);

    // The record: a depth surface of the back buffer's depth format, else of the table's.
    auto record = std::make_unique<SgDX8RenderTarget>();
    // The table's depth format for the chosen entry is only the fallback; a readable back-buffer
    // depth surface overrides it, so both targets use one depth format.
    D3DFORMAT depthFormat = table.GetRenderTargetDepthFormat(static_cast<std::uint32_t>(entry));
    if (IDirect3DSurface8* backDepth = renderer->GetBackBuffer().depth) {
        D3DSURFACE_DESC desc;
        if (Succeeded(backDepth->GetDesc(&desc))) {
            depthFormat = desc.Format;
        }
    }
    // D3DFMT_UNKNOWN leaves record->depth null, giving a target without depth.
    if (depthFormat != D3DFMT_UNKNOWN) {
        // A target without depth still draws; the result is deliberately not examined.
        device->CreateDepthStencilSurface(texture->GetWidth(), texture->GetHeight(), depthFormat, D3DMULTISAMPLE_NONE,
                                          &record->depth);
    }
    record->width = texture->GetWidth();
    record->height = texture->GetHeight();
    record->pixelFormat = std::make_unique<SgDX8PixelFormat>(format);
    result = colour->GetSurfaceLevel(0, &record->color);
    if (Failed(result) || record->color == nullptr) {
        SgDX8TraceResult("SgDX8Renderer::CreateRenderedTextureRendererData> FAILED- GetSurfaceLevel - %s", result);
        record->color = nullptr;
        // The record is not yet in record_, so it is destroyed here; the return then deletes data,
        // whose destructor releases the colour texture.
        data->DestroyRecord(record);
        return nullptr;
    }
    data->record_ = std::move(record);
    SgDX8RenderedTextureData* made = data.get();
    SgDX8RendererData::Append(*texture, std::move(data));
    return made;
}

SgDX8RenderedTextureData::~SgDX8RenderedTextureData() {
    // The texture reference goes first, then the record (after the renderer leaves it), and only
    // then is the renderer told the data is gone.
    ReleaseInto(d3dTexture_);
    DestroyRecord(record_);
    if (renderer_ != nullptr) {
        renderer_->RenderedTextureDataDestroyed(texture_, this);
    }
}

// Takes the caller's slot by reference so it ends null; a null record does nothing.
void SgDX8RenderedTextureData::DestroyRecord(std::unique_ptr<SgDX8RenderTarget>& record) {
    if (record == nullptr) {
        return;
    }
    if (renderer_ != nullptr) {
        // Leaving first keeps the renderer from holding a current target whose surfaces are
        // released below.
        renderer_->LeaveRenderTarget(record.get());
    }
    ReleaseInto(record->color);
    ReleaseInto(record->depth);
    record.reset();
}
