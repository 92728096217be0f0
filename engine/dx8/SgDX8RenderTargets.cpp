/*
 * Tracks which surface pair the device draws into, and the renderer data of each rendered texture
 * and rendered cube map, kept in two maps by kind. SetTarget and Leave switch the device and
 * current_ together, so current_ names the record the device last accepted. Before a device reset,
 * ReleaseForReset deletes each data object but keeps its key, and resetting_ stops DataDestroyed
 * from erasing entries meanwhile. RecreateAfterReset then rebuilds the data from those keys.
 */
#include "engine/dx8/SgDX8RenderTargets.h"

#include <vector>

#include "engine/dx8/SgDX8RenderedCubeMapData.h"
#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8RendererData.h"
#include "engine/geometry/image/SgRenderedCubeMap.h"
#include "engine/geometry/image/SgRenderedTexture.h"

using namespace platform::d3d8;

bool SgDX8RenderTargets::BuildBackBufferRecord(IDirect3DDevice8& device) {
    ReleaseBackBufferRecord();
    backBuffer_ = SgDX8RenderTarget{};
    // The surface comes back counted, and ReleaseSurfaces balances that count. When GetDesc fails,
    // the record keeps no pixel format and a size of 0 by 0.
    device.GetRenderTarget(&backBuffer_.color);
    D3DSURFACE_DESC desc;
    if (backBuffer_.color != nullptr && Succeeded(backBuffer_.color->GetDesc(&desc))) {
        backBuffer_.pixelFormat = std::make_unique<SgDX8PixelFormat>(desc.Format);
        backBuffer_.width = desc.Width;
        backBuffer_.height = desc.Height;
    }
    // A failed query leaves the record without a depth surface.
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
        // Cube maps are looked up in their own map; an entry whose data is null, as during a
        // reset, counts as absent.
        DataMap& map = MapOf(texture);
        const auto found = map.find(texture);
        if (found == map.end() || found->second == nullptr) {
            return false;
        }
        record = found->second->GetRenderTargetRecord();
        if (record == nullptr || record->color == nullptr) {
            return false;
        }
    }
    // On refusal current_ is left as it was, matching the device's unchanged target.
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
    // With no device, only the bookkeeping switches.
    if (device != nullptr) {
        device->SetRenderTarget(backBuffer_.color, backBuffer_.depth);
    }
}

bool SgDX8RenderTargets::CreateRenderedTextureData(SgRenderedTexture* texture) {
    return Keep(renderedTextures_, texture, [&] { return SgDX8RenderedTextureData::Create(texture, &renderer_); });
}

bool SgDX8RenderTargets::CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap) {
    return Keep(renderedCubeMaps_, cubeMap, [&] { return SgDX8RenderedCubeMapData::Create(cubeMap, &renderer_); });
}

template <class Make>
bool SgDX8RenderTargets::Keep(DataMap& map, SgTexture* texture, Make&& make) {
    const auto found = map.find(texture);
    // A null entry, left by ReleaseForReset, is treated as missing and made again.
    if (found != map.end() && found->second != nullptr) {
        return true;
    }
    SgDX8RenderedTextureData* data = make();
    // A failed make leaves the map unchanged.
    if (data == nullptr) {
        return false;
    }
    map[texture] = data;
    return true;
}

SgDX8RenderTargets::DataMap& SgDX8RenderTargets::MapOf(const SgTexture* texture) {
    return SgDynamicCast<SgRenderedCubeMap>(texture) != nullptr ? renderedCubeMaps_ : renderedTextures_;
}

void SgDX8RenderTargets::DataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data) {
    if (resetting_) {
        return;  // the reset keeps the key and makes the data again
    }
    // Looked up in both maps without asking the texture its kind: it may be in the middle of its
    // destruction.
    for (DataMap* map : {&renderedTextures_, &renderedCubeMaps_}) {
        const auto found = map->find(texture);
        // Erased only when the entry still holds this very data, so a late notice for replaced
        // data cannot drop the newer one.
        if (found != map->end() && found->second == data) {
            map->erase(found);
        }
    }
}

void SgDX8RenderTargets::ReleaseForReset(IDirect3DDevice8& device) {
    // Switching first means no rendered texture's surface is still bound when ReleaseAll deletes
    // it.
    if (current_ != &backBuffer_) {
        // The device lets go of a rendered texture's surfaces before they are released.
        device.SetRenderTarget(backBuffer_.color, backBuffer_.depth);
        current_ = &backBuffer_;
    }
    resetting_ = true;
    ReleaseAll(renderedTextures_);
    ReleaseAll(renderedCubeMaps_);
    resetting_ = false;
}

void SgDX8RenderTargets::ReleaseAll(DataMap& map) {
    for (auto& [texture, data] : map) {
        if (data != nullptr) {
            // The entry stays, now null, so RecreateAfterReset still has its key.
            SgDX8RendererData::Remove(*texture, data);
            data = nullptr;
        }
    }
}

void SgDX8RenderTargets::RecreateAfterReset() {
    RecreateAll(renderedTextures_, false);
    RecreateAll(renderedCubeMaps_, true);
}

void SgDX8RenderTargets::RecreateAll(DataMap& map, bool cubeMaps) {
    // Keys are copied first because erasing from the map while iterating it would invalidate the
    // loop's iterator.
    std::vector<SgTexture*> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    for (SgTexture* texture : keys) {
        const bool kept = Keep(map, texture, [&]() -> SgDX8RenderedTextureData* {
            // The cast rests on the map's kind: cubeMaps is true only for renderedCubeMaps_.
            return cubeMaps ? SgDX8RenderedCubeMapData::Create(static_cast<SgRenderedCubeMap*>(texture), &renderer_)
                            : SgDX8RenderedTextureData::Create(static_cast<SgRenderedTexture*>(texture), &renderer_);
        });
        if (!kept) {
            // Nothing would tell the renderer when this texture goes away: forget it now.
            map.erase(texture);
        }
    }
}
