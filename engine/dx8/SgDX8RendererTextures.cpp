// The renderer's texture side: the format tables, the renderer data of source and rendered
// textures and of blit sources, and the back-buffer capture and blit.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/dx8/SgDX8BltSourceData.h"
#include "engine/dx8/SgDX8Formats.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8RenderTargets.h"
#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8SourceTextureData.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/geometry/image/SgBltSource.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/image/SgSourceTexture.h"

using namespace platform::d3d8;

// The table is created on the first call. Without the Direct3D object or a device description it
// is emptied and false is returned.
bool SgDX8Renderer::FillTextureFormatTables() {
    if (textureFormats_ == nullptr) {
        textureFormats_ = std::make_unique<SgDX8TextureFormatTable>();
    }
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    const SgDX8AdapterList::DeviceDescription* description = setup_.GetDeviceDescription();
    if (d3d == nullptr || description == nullptr) {
        textureFormats_->Clear();
        return false;
    }
    // Windowed devices draw on the desktop's format; full-screen ones on the back buffer's.
    const D3DFORMAT adapterFormat = setup_.GetAdapterFormat();
    const D3DFORMAT backBufferFormat = GetPresentParameters().BackBufferFormat;
    // The format argument is ignored: a depth-stencil format is looked for with the back buffer's
    // format first, then with the adapter's, and D3DFMT_UNKNOWN is returned when neither gives
    // one.
    const auto depthFor = [&](D3DFORMAT, std::uint32_t bits) {
        D3DFORMAT depth = SgDX8Formats::ChooseDepthStencil(*description, backBufferFormat, bits, 2);
        if (depth == D3DFMT_UNKNOWN) {
            depth = SgDX8Formats::ChooseDepthStencil(*description, adapterFormat, bits, 2);
        }
        return depth;
    };
    return textureFormats_->Fill(*d3d, setup_.GetAdapterIndex(), GetDeviceType(), adapterFormat, depthFor);
}

bool SgDX8Renderer::PrecacheSourceTexture(SgSourceTexture* texture) {
    if (texture == nullptr || GetDevice() == nullptr) {
        return false;
    }
    // A texture that already has renderer data is not created again.
    if (SgDX8TextureManager::FindData(texture) != nullptr) {
        return true;
    }
    return SgDX8SourceTextureData::Create(texture, this) != nullptr;
}

bool SgDX8Renderer::CreateRenderedTextureData(SgRenderedTexture* texture) {
    return texture != nullptr && GetDevice() != nullptr && targets_->CreateRenderedTextureData(texture);
}

bool SgDX8Renderer::CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap) {
    return cubeMap != nullptr && GetDevice() != nullptr && targets_->CreateRenderedCubeMapData(cubeMap);
}

bool SgDX8Renderer::PrepareBltSource(SgBltSource* source) {
    return GetDevice() != nullptr && SgDX8BltSourceData::Create(source, this) != nullptr;
}

// A texture may hold several renderer data; the loop removes them one at a time until FindData
// finds none, so it relies on Remove taking the data off the texture.
void SgDX8Renderer::PurgeTextureRendererData(SgTexture* texture) {
    if (texture == nullptr) {
        return;
    }
    while (SgDX8TextureData* data = SgDX8TextureManager::FindData(texture)) {
        SgDX8RendererData::Remove(*texture, data);
    }
}

// Walks the engine's whole texture list; always returns true.
bool SgDX8Renderer::PurgeAllTextures() {
    for (SgTexture* texture = SgTexture::GetListHead(); texture != nullptr; texture = texture->GetListNext()) {
        PurgeTextureRendererData(texture);
    }
    return true;
}

void SgDX8Renderer::PurgeMaterial(SgMaterialProperty* material) {
    if (renderState_ != nullptr) {
        renderState_->GetMaterialManager().RemoveMaterial(material);
    }
}

void SgDX8Renderer::RenderedTextureDataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data) {
    targets_->DataDestroyed(texture, data);
}

void SgDX8Renderer::LeaveRenderTarget(const SgDX8RenderTarget* record) { targets_->Leave(record, GetDevice()); }

std::size_t SgDX8Renderer::GetRenderedTextureCount() const { return targets_->GetRenderedTextureCount(); }

std::size_t SgDX8Renderer::GetRenderedCubeMapCount() const { return targets_->GetRenderedCubeMapCount(); }

// --- Capture and blit

SgPixelData* SgDX8Renderer::TakeScreenShot(const Rect* rectangle) {
    // A null rectangle is passed on as a null pixel rectangle, which captures the whole back
    // buffer.
    return rectangle != nullptr ? SgDX8ScreenCopy::Capture(GetBackBuffer(), *rectangle)
                                : SgDX8ScreenCopy::Capture(GetBackBuffer(), static_cast<const PixelRect*>(nullptr));
}

SgPixelData* SgDX8Renderer::TakeScreenShot(const PixelRect* rectangle) {
    return SgDX8ScreenCopy::Capture(GetBackBuffer(), rectangle);
}

void SgDX8Renderer::BlitToBackBuffer(SgBltSource* source, const PixelRect* rectangle, std::uint32_t x,
                                     std::uint32_t y) {
    if (source == nullptr || GetDevice() == nullptr) {
        return;
    }
    // The blit source is prepared on first use. The dynamic_cast rejects renderer data of another
    // kind and also covers a failed preparation, since nothing is blitted without a blit source
    // data.
    if (source->GetRendererData() == nullptr) {
        PrepareBltSource(source);
    }
    const auto* data = dynamic_cast<SgDX8BltSourceData*>(source->GetRendererData());
    if (data != nullptr) {
        SgDX8ScreenCopy::Blit(*GetDevice(), GetBackBuffer(), data->GetSurface(), *source, rectangle, x, y);
    }
}
