#pragma once
// Hands the texture pipeline the device texture of an engine texture, making the renderer data of
// a source texture the first time it is drawn and recopying its pixels when they changed.

#include <cstdint>

#include "platform/d3d8/D3D8.h"

class SgDX8Renderer;
class SgDX8TextureData;
class SgTexture;

class SgDX8TextureManager {
public:
    // Format kind answered for a texture without renderer data.
    static constexpr std::uint32_t kNoFormatKind = 14;

    // The renderer owns this object and outlives it; the device gains a reference.
    SgDX8TextureManager(SgDX8Renderer* renderer, platform::d3d8::IDirect3DDevice8* device);
    ~SgDX8TextureManager();
    SgDX8TextureManager(const SgDX8TextureManager&) = delete;
    SgDX8TextureManager& operator=(const SgDX8TextureManager&) = delete;

    // The device texture to bind for `texture`, or null (no texture, a texture that is neither
    // source nor rendered, or one whose device texture cannot be made). `created` is true when the
    // renderer data or its device texture was made by this call; `hasMipLevels` when the texture
    // has more than one level. A source texture's pixels are copied again when their revision or
    // palette changed, unless the texture is marked static.
    platform::d3d8::IDirect3DBaseTexture8* GetD3DTexture(SgTexture* texture, bool& created, bool& hasMipLevels);
    // Whether `texture` can be bound: false for null and when no renderer data can be made; true
    // for source textures; for rendered textures whether their target texture exists.
    bool IsTextureReady(SgTexture* texture);
    // The engine pixel-layout kind of the texture's renderer data (precached first when missing);
    // kNoFormatKind when there is none.
    std::uint32_t GetFormatKind(SgTexture* texture);
    // Releases what this manager keeps in the device's default pool, before a device reset.
    void ReleaseDeviceResources();

    // The renderer data of `texture` when it is this renderer's, else null.
    static SgDX8TextureData* FindData(SgTexture* texture);

private:
    SgDX8TextureData* FindOrCreateData(SgTexture* texture, bool& created);

    SgDX8Renderer* renderer_;
    platform::d3d8::IDirect3DDevice8* device_;  // counted
};
