/*
 * Answers the texture pipeline's questions about engine textures by finding their renderer data in
 * the texture's chain, or making it. Source textures get data through
 * SgDX8SourceTextureData::Create on first use, and a non-static one is refreshed through Update on
 * every GetD3DTexture call. Other textures without data get none. A non-null device gains one
 * reference, held until destruction.
 */
#include "engine/dx8/SgDX8TextureManager.h"

#include "engine/dx8/SgDX8RenderedTextureData.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8SourceTextureData.h"
#include "engine/geometry/image/SgSourceTexture.h"

using namespace platform::d3d8;

SgDX8TextureManager::SgDX8TextureManager(SgDX8Renderer* renderer, IDirect3DDevice8* device)
    : renderer_(renderer), device_(device) {
    // A null device is allowed; the reference taken here is matched by the Release in the
    // destructor.
    if (device_ != nullptr) {
        device_->AddRef();
    }
}

SgDX8TextureManager::~SgDX8TextureManager() {
    // Runs while the device reference is still held.
    ReleaseDeviceResources();
    if (device_ != nullptr) {
        device_->Release();
    }
}

SgDX8TextureData* SgDX8TextureManager::FindData(SgTexture* texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    // Walks the texture's renderer data chain and returns the first entry that is texture data,
    // skipping other kinds of renderer data.
    for (auto* data = dynamic_cast<SgDX8RendererData*>(texture->GetRendererData()); data != nullptr;
         data = data->GetNext()) {
        if (auto* textureData = dynamic_cast<SgDX8TextureData*>(data)) {
            return textureData;
        }
    }
    return nullptr;
}

SgDX8TextureData* SgDX8TextureManager::FindOrCreateData(SgTexture* texture, bool& created) {
    if (SgDX8TextureData* data = FindData(texture)) {
        return data;
    }
    // Data is only made for source textures; any other texture without data answers null, and
    // created stays false.
    auto* source = SgDynamicCast<SgSourceTexture>(texture);
    if (source == nullptr) {
        return nullptr;
    }
    SgDX8TextureData* data = SgDX8SourceTextureData::Create(source, renderer_);
    created = data != nullptr;
    return data;
}

IDirect3DBaseTexture8* SgDX8TextureManager::GetD3DTexture(SgTexture* texture, bool& created, bool& hasMipLevels) {
    created = false;
    hasMipLevels = false;
    if (texture == nullptr) {
        return nullptr;
    }
    SgDX8TextureData* data = FindOrCreateData(texture, created);
    if (data == nullptr) {
        return nullptr;
    }
    if (SgDX8RenderedTextureData* rendered = data->GetAsRenderedData()) {
        return rendered->GetD3DBaseTexture();
    }
    if (SgDX8SourceTextureData* source = data->GetAsSourceData()) {
        // The data exists but has no device texture, so Update tries to make it. created is
        // reported true whether or not that succeeds.
        if (source->GetD3DBaseTexture() == nullptr) {
            source->Update();
            created = true;
        } else if (static_cast<SgSourceTexture*>(texture)->GetStaticFlag() == 0) {
            source->Update();
        }
    }
    // Rendered textures return earlier, so hasMipLevels stays false for them.
    hasMipLevels = data->GetLevels() > 1;
    return data->GetD3DBaseTexture();
}

bool SgDX8TextureManager::IsTextureReady(SgTexture* texture) {
    bool created = false;
    SgDX8TextureData* data = texture != nullptr ? FindOrCreateData(texture, created) : nullptr;
    if (data == nullptr) {
        return false;
    }
    // Source data counts as ready even without a device texture, since GetD3DTexture will try to
    // make one.
    if (data->GetAsRenderedData() == nullptr) {
        return true;
    }
    return data->GetD3DBaseTexture() != nullptr;
}

std::uint32_t SgDX8TextureManager::GetFormatKind(SgTexture* texture) {
    if (texture == nullptr) {
        return kNoFormatKind;
    }
    SgDX8TextureData* data = FindData(texture);
    if (data == nullptr) {
        if (auto* source = SgDynamicCast<SgSourceTexture>(texture)) {
            // Precaching is asked to make the data. If it still cannot be found afterwards, the
            // answer is kNoFormatKind.
            renderer_->PrecacheSourceTexture(source);
        }
        data = FindData(texture);
    }
    return data != nullptr ? data->GetPixelFormat().GetLayout().GetKind() : kNoFormatKind;
}

void SgDX8TextureManager::ReleaseDeviceResources() {
    // Everything this manager makes lives in the managed pool; the rendered textures of the
    // default pool are released by the renderer, which keeps their map.
}
