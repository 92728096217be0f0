#include "engine/dx8/SgDX8RenderTargets.h"

#include <vector>

#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8RendererData.h"
#include "engine/geometry/image/SgRenderedTexture.h"

using namespace platform::d3d8;

bool SgDX8RenderTargets::BuildBackBufferRecord(IDirect3DDevice8& device) {
    ReleaseBackBufferRecord();
    backBuffer_ = SgDX8RenderTarget{};
    device.GetRenderTarget(&backBuffer_.color);
    D3DSURFACE_DESC desc;
    if (backBuffer_.color != nullptr && Succeeded(backBuffer_.color->GetDesc(&desc))) {
        backBuffer_.pixelFormat = std::make_unique<SgDX8PixelFormat>(desc.Format);
        backBuffer_.width = desc.Width;
        backBuffer_.height = desc.Height;
    }
    if (Failed(device.GetDepthStencilSurface(&backBuffer_.depth))) {
        backBuffer_.depth = nullptr;
    }
    current_ = &backBuffer_;
    return backBuffer_.color != nullptr;
}

void SgDX8RenderTargets::ReleaseBackBufferRecord() {
    backBuffer_.ReleaseSurfaces();
    backBuffer_.pixelFormat.reset();
}

bool SgDX8RenderTargets::SetTarget(IDirect3DDevice8& device, SgRenderedTexture* texture) {
    SgDX8RenderTarget* record = &backBuffer_;
    if (texture != nullptr) {
        const auto found = renderedTextures_.find(texture);
        if (found == renderedTextures_.end() || found->second == nullptr) {
            return false;
        }
        record = found->second->GetRenderTargetRecord();
        if (record == nullptr || record->color == nullptr) {
            return false;
        }
    }
    if (Failed(device.SetRenderTarget(record->color, record->depth))) {
        return false;
    }
    current_ = record;
    return true;
}

void SgDX8RenderTargets::Leave(const SgDX8RenderTarget* record, IDirect3DDevice8* device) {
    if (record == nullptr || current_ != record) {
        return;
    }
    current_ = &backBuffer_;
    if (device != nullptr) {
        device->SetRenderTarget(backBuffer_.color, backBuffer_.depth);
    }
}

bool SgDX8RenderTargets::CreateRenderedTextureData(SgRenderedTexture* texture) {
    const auto found = renderedTextures_.find(texture);
    if (found != renderedTextures_.end() && found->second != nullptr) {
        return true;
    }
    SgDX8RenderedTextureData* data = SgDX8RenderedTextureData::Create(texture, &renderer_);
    if (data == nullptr) {
        return false;
    }
    renderedTextures_[texture] = data;
    return true;
}

void SgDX8RenderTargets::DataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data) {
    if (resetting_) {
        return;  // the reset keeps the key and makes the data again
    }
    const auto found = renderedTextures_.find(texture);
    if (found != renderedTextures_.end() && found->second == data) {
        renderedTextures_.erase(found);
    }
}

void SgDX8RenderTargets::ReleaseForReset(IDirect3DDevice8& device) {
    if (current_ != &backBuffer_) {
        // The device lets go of a rendered texture's surfaces before they are released.
        device.SetRenderTarget(backBuffer_.color, backBuffer_.depth);
        current_ = &backBuffer_;
    }
    resetting_ = true;
    for (auto& [texture, data] : renderedTextures_) {
        if (data != nullptr) {
            SgDX8RendererData::Remove(*texture, data);
            data = nullptr;
        }
    }
    resetting_ = false;
}

void SgDX8RenderTargets::RecreateAfterReset() {
    std::vector<SgTexture*> keys;
    for (const auto& entry : renderedTextures_) {
        keys.push_back(entry.first);
    }
    for (SgTexture* texture : keys) {
        SgDX8RenderedTextureData* data =
            SgDX8RenderedTextureData::Create(static_cast<SgRenderedTexture*>(texture), &renderer_);
        if (data != nullptr) {
            renderedTextures_[texture] = data;
        } else {
            renderedTextures_.erase(texture);
        }
    }
}
