// The renderer's texture side: the format tables, the renderer data of source and rendered
// textures and of blit sources, their release before a device reset and re-making after it,
// drawing into rendered textures, and the back-buffer capture and blit.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/dx8/SgDX8BltSourceData.h"
#include "engine/dx8/SgDX8Formats.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8SourceTextureData.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/geometry/image/SgBltSource.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/image/SgSourceTexture.h"

using namespace platform::d3d8;

bool SgDX8Renderer::FillTextureFormatTables() {
    if (textureFormats_ == nullptr) {
        textureFormats_ = std::make_unique<SgDX8TextureFormatTable>();
    }
    IDirect3D8* d3d = SgDX8Loader::GetDirect3D();
    if (d3d == nullptr || deviceDescription_ == nullptr) {
        textureFormats_->Clear();
        return false;
    }
    // Windowed devices draw on the desktop's format; full-screen ones on the back buffer's.
    const D3DFORMAT adapterFormat =
        present_.Windowed != 0 && adapter_ != nullptr ? adapter_->desktop.Format : present_.BackBufferFormat;
    const auto depthFor = [&](D3DFORMAT, std::uint32_t bits) {
        D3DFORMAT depth = SgDX8Formats::ChooseDepthStencil(*deviceDescription_, present_.BackBufferFormat, bits, 2);
        if (depth == D3DFMT_UNKNOWN) {
            depth = SgDX8Formats::ChooseDepthStencil(*deviceDescription_, adapterFormat, bits, 2);
        }
        return depth;
    };
    return textureFormats_->Fill(*d3d, adapterIndex_, deviceType_, adapterFormat, depthFor);
}

bool SgDX8Renderer::PrecacheSourceTexture(SgSourceTexture* texture) {
    if (texture == nullptr || device_ == nullptr) {
        return false;
    }
    if (SgDX8TextureManager::FindData(texture) != nullptr) {
        return true;
    }
    return SgDX8SourceTextureData::Create(texture, this) != nullptr;
}

bool SgDX8Renderer::CreateRenderedTextureData(SgRenderedTexture* texture) {
    if (texture == nullptr || device_ == nullptr) {
        return false;
    }
    const auto found = renderedTextures_.find(texture);
    if (found != renderedTextures_.end() && found->second != nullptr) {
        return true;
    }
    SgDX8RenderedTextureData* data = SgDX8RenderedTextureData::Create(texture, this);
    if (data == nullptr) {
        return false;
    }
    renderedTextures_[texture] = data;
    return true;
}

bool SgDX8Renderer::PrepareBltSource(SgBltSource* source) {
    return device_ != nullptr && SgDX8BltSourceData::Create(source, this) != nullptr;
}

void SgDX8Renderer::PurgeTextureRendererData(SgTexture* texture) {
    if (texture == nullptr) {
        return;
    }
    while (SgDX8TextureData* data = SgDX8TextureManager::FindData(texture)) {
        SgDX8RendererData::Remove(*texture, data);
    }
}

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
    if (resettingTextures_) {
        return;  // the reset keeps the key and makes the data again
    }
    const auto found = renderedTextures_.find(texture);
    if (found != renderedTextures_.end() && found->second == data) {
        renderedTextures_.erase(found);
    }
}

void SgDX8Renderer::LeaveRenderTarget(const RenderTarget* record) {
    if (record == nullptr || currentTarget_ != record) {
        return;
    }
    // The record's surfaces are about to go: the back buffer takes over at once, in a frame too,
    // so the renderer never names a freed record and the device never draws into a freed surface.
    currentTarget_ = &backBuffer_;
    if (device_ != nullptr) {
        device_->SetRenderTarget(backBuffer_.color, backBuffer_.depth);
    }
}

void SgDX8Renderer::ReleaseRenderedTextures() {
    resettingTextures_ = true;
    for (auto& [texture, data] : renderedTextures_) {
        if (data != nullptr) {
            SgDX8RendererData::Remove(*texture, data);
            data = nullptr;
        }
    }
    resettingTextures_ = false;
}

void SgDX8Renderer::RecreateRenderedTextures() {
    std::vector<SgTexture*> keys;
    for (const auto& entry : renderedTextures_) {
        keys.push_back(entry.first);
    }
    for (SgTexture* texture : keys) {
        SgDX8RenderedTextureData* data =
            SgDX8RenderedTextureData::Create(static_cast<SgRenderedTexture*>(texture), this);
        if (data != nullptr) {
            renderedTextures_[texture] = data;
        } else {
            // Nothing would tell the renderer when this texture goes away: forget it now.
            renderedTextures_.erase(texture);
        }
    }
}

bool SgDX8Renderer::SetRenderTargetToTexture(SgRenderedTexture* texture) {
    const auto found = renderedTextures_.find(texture);
    if (found == renderedTextures_.end() || found->second == nullptr) {
        return false;
    }
    RenderTarget* record = found->second->GetRenderTargetRecord();
    if (record == nullptr || record->color == nullptr ||
        Failed(device_->SetRenderTarget(record->color, record->depth))) {
        return false;
    }
    currentTarget_ = record;
    return true;
}

// --- Capture and blit

SgPixelData* SgDX8Renderer::TakeScreenShot(const Rect* rectangle) {
    if (rectangle == nullptr) {
        return TakeScreenShot(static_cast<const PixelRect*>(nullptr));
    }
    const auto column = [&](float f) {
        return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(backBuffer_.width));
    };
    const auto row = [&](float f) {
        return static_cast<std::uint32_t>((1.0f - std::clamp(f, 0.0f, 1.0f)) * static_cast<float>(backBuffer_.height));
    };
    const std::uint32_t left = column(rectangle->left);
    const std::uint32_t right = column(rectangle->right);
    const std::uint32_t top = row(rectangle->top);
    const std::uint32_t bottom = row(rectangle->bottom);
    if (right <= left || bottom <= top) {
        return nullptr;
    }
    const PixelRect pixels{left, right - 1, top, bottom - 1};
    return TakeScreenShot(&pixels);
}

SgPixelData* SgDX8Renderer::TakeScreenShot(const PixelRect* rectangle) {
    if (backBuffer_.color == nullptr || backBuffer_.pixelFormat == nullptr) {
        return nullptr;
    }
    const std::uint32_t width = backBuffer_.width;
    const std::uint32_t height = backBuffer_.height;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t w = width;
    std::uint32_t h = height;
    if (rectangle != nullptr) {
        if (rectangle->left >= width || rectangle->top >= height || rectangle->right < rectangle->left ||
            rectangle->bottom < rectangle->top) {
            return nullptr;
        }
        left = rectangle->left;
        top = rectangle->top;
        // Inclusive right and bottom, cut at the back buffer's edges (64-bit: no wrap at the top).
        w = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{rectangle->right} - left + 1, std::uint64_t{width} - left));
        h = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{rectangle->bottom} - top + 1, std::uint64_t{height} - top));
    }
    SgPointer<SgPixelData> pixels = SgPixelData::Create(w, h, backBuffer_.pixelFormat->GetLayout(), 1);
    if (pixels == nullptr || pixels->GetBytesPerPixel() == 0) {
        return nullptr;
    }
    D3DSURFACE_DESC desc;
    backBuffer_.color->GetDesc(&desc);
    const RECT lockRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)};
    D3DLOCKED_RECT locked;
    if (Failed(backBuffer_.color->LockRect(&locked, &lockRect, D3DLOCK_READONLY))) {
        return nullptr;
    }
    const std::uint32_t rowSize = w * pixels->GetBytesPerPixel();
    std::span<std::uint8_t> out = pixels->GetLevelPixels(0);
    for (std::uint32_t i = 0; i < h; ++i) {
        std::memcpy(out.data() + static_cast<std::size_t>(i) * rowSize,
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(i) * locked.Pitch,
                    rowSize);
    }
    backBuffer_.color->UnlockRect();
    // The caller takes the one reference.
    SgPixelData* result = pixels.Get();
    result->IncRefCount();
    return result;
}

void SgDX8Renderer::BlitToBackBuffer(SgBltSource* source, const PixelRect* rectangle, std::uint32_t x,
                                     std::uint32_t y) {
    if (source == nullptr || device_ == nullptr || backBuffer_.color == nullptr) {
        return;
    }
    if (source->GetRendererData() == nullptr) {
        PrepareBltSource(source);
    }
    auto* data = dynamic_cast<SgDX8BltSourceData*>(source->GetRendererData());
    if (data == nullptr || data->GetSurface() == nullptr) {
        return;
    }
    const std::uint64_t sourceWidth = source->GetWidth();
    const std::uint64_t sourceHeight = source->GetHeight();
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t right = sourceWidth;
    std::uint64_t bottom = sourceHeight;
    if (rectangle != nullptr) {
        left = std::min<std::uint64_t>(rectangle->left, sourceWidth);
        right = std::min<std::uint64_t>(rectangle->right, sourceWidth);
        top = std::min<std::uint64_t>(rectangle->top, sourceHeight);
        bottom = std::min<std::uint64_t>(rectangle->bottom, sourceHeight);
    }
    // Cut at the back buffer's right and bottom edges; an empty or inverted rectangle (a position
    // past the edge, a source rectangle whose left passes its right) copies nothing.
    const std::uint64_t targetWidth = backBuffer_.width;
    const std::uint64_t targetHeight = backBuffer_.height;
    if (x >= targetWidth || y >= targetHeight || right <= left || bottom <= top) {
        return;
    }
    right = std::min(right, left + targetWidth - x);
    bottom = std::min(bottom, top + targetHeight - y);
    const RECT copy{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                    static_cast<std::int32_t>(bottom)};
    const POINT at{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    device_->CopyRects(data->GetSurface(), &copy, 1, backBuffer_.color, &at);
}
