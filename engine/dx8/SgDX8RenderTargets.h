#pragma once
// Where the renderer draws: the back buffer's record, the record that is current, and the
// rendered textures and rendered cube maps whose render targets the renderer keeps (in the
// device's default pool, so they are deleted before a device reset and made again after it from
// the kept keys).

#include <cstddef>
#include <unordered_map>

#include "engine/dx8/SgDX8RenderTarget.h"
#include "platform/d3d8/D3D8.h"

class SgDX8Renderer;
class SgDX8RenderedTextureData;
class SgRenderedCubeMap;
class SgRenderedTexture;
class SgTexture;

class SgDX8RenderTargets {
public:
    // The renderer owns this object and outlives it.
    explicit SgDX8RenderTargets(SgDX8Renderer& renderer) : renderer_(renderer) {}
    SgDX8RenderTargets(const SgDX8RenderTargets&) = delete;
    SgDX8RenderTargets& operator=(const SgDX8RenderTargets&) = delete;

    // --- The back buffer
    // Takes the device's render target and depth surface as the back buffer's record and makes it
    // current; false when the device has no render target.
    bool BuildBackBufferRecord(platform::d3d8::IDirect3DDevice8& device);
    // Lets the record's surfaces and pixel format go (the record stays current).
    void ReleaseBackBufferRecord();
    const SgDX8RenderTarget& GetBackBuffer() const { return backBuffer_; }
    const SgDX8RenderTarget* GetCurrent() const { return current_; }
    bool IsBackBufferCurrent() const { return current_ == &backBuffer_; }

    // --- Switching
    // Makes the texture's record (a cube map's: its current face's; null: the back buffer's) the
    // device's target and current; false (nothing changed) when the texture has no data here or
    // the device refuses.
    bool SetTarget(platform::d3d8::IDirect3DDevice8& device, SgRenderedTexture* texture);
    // The record's surfaces are about to go: when it is current, the back buffer takes over at
    // once, device call included, so the renderer never names a freed record and the device never
    // draws into a freed surface.
    void Leave(const SgDX8RenderTarget* record, platform::d3d8::IDirect3DDevice8* device);

    // --- Rendered textures
    // Once per texture: a second call finds the data made by the first.
    bool CreateRenderedTextureData(SgRenderedTexture* texture);
    bool CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap);
    // The data goes away: the renderer forgets it, unless a reset is re-making it.
    void DataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data);
    std::size_t GetRenderedTextureCount() const { return renderedTextures_.size(); }
    std::size_t GetRenderedCubeMapCount() const { return renderedCubeMaps_.size(); }
    // Before a reset: the back buffer becomes the target and the data of every rendered texture,
    // then of every rendered cube map, is deleted (the keys stay).
    void ReleaseForReset(platform::d3d8::IDirect3DDevice8& device);
    // After a reset: the data is made again for every key; a texture whose data cannot be made
    // again is forgotten, since nothing would tell the renderer when it goes.
    void RecreateAfterReset();
    // Forgets every rendered texture and cube map (their data is deleted elsewhere).
    void Clear() {
        renderedTextures_.clear();
        renderedCubeMaps_.clear();
    }

private:
    using DataMap = std::unordered_map<SgTexture*, SgDX8RenderedTextureData*>;
    // The map that keeps `texture`'s kind.
    DataMap& MapOf(const SgTexture* texture);
    static void ReleaseAll(DataMap& map);
    // Keeps `texture`'s data in `map`, made by `make` when the map holds none; false when it cannot
    // be made.
    template <class Make>
    static bool Keep(DataMap& map, SgTexture* texture, Make&& make);
    void RecreateAll(DataMap& map, bool cubeMaps);

    SgDX8Renderer& renderer_;
    SgDX8RenderTarget backBuffer_;
    SgDX8RenderTarget* current_ = &backBuffer_;
    // Rendered textures with their data (null while a reset re-makes it). Keyed by the base, so
    // that a texture in the middle of its destruction can still be looked up without a cast.
    DataMap renderedTextures_;
    DataMap renderedCubeMaps_;
    bool resetting_ = false;
};
