#pragma once
// The renderer's 16-bit index buffers: packing a geometry's index list into a buffer (reusing one
// that fits) and the two temporary buffers that turn points into quads and polylines into line
// pairs, each regrown on demand.

#include <cstdint>

#include "platform/d3d8/D3D8.h"

class SgDX8IndexBufferManager {
public:
    // Takes a reference on `device`.
    explicit SgDX8IndexBufferManager(platform::d3d8::IDirect3DDevice8* device);
    // Releases the temporary buffers and the device (the renderer unbinds the indices first).
    ~SgDX8IndexBufferManager();
    SgDX8IndexBufferManager(const SgDX8IndexBufferManager&) = delete;
    SgDX8IndexBufferManager& operator=(const SgDX8IndexBufferManager&) = delete;

    // A new 16-bit index buffer (one reference for the caller), or null; `desc` gets its description.
    platform::d3d8::IDirect3DIndexBuffer8* CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                                             platform::d3d8::D3DFORMAT format,
                                                             platform::d3d8::D3DPOOL pool,
                                                             platform::d3d8::D3DINDEXBUFFER_DESC* desc);
    // `count` indices copied into `existing` when it fits (same usage and pool, large enough), else
    // into a new buffer whose size goes to `sizeOut`. The caller owns the reference of a new buffer
    // and keeps its own for a reused one. Null without indices or on failure (a failed lock of a
    // new buffer releases it).
    platform::d3d8::IDirect3DIndexBuffer8* PackBuffer(const std::uint16_t* indices,
                                                      platform::d3d8::IDirect3DIndexBuffer8* existing,
                                                      std::uint32_t count, std::uint32_t& sizeOut, std::uint32_t usage,
                                                      platform::d3d8::D3DPOOL pool);
    // The kept quad buffer for `points` points (two triangles 4k, 4k+1, 4k+2 / 4k, 4k+2, 4k+3 each);
    // a kept buffer that fits is refilled only when `refill` is set. Owned by the manager; null for
    // no points or on failure.
    platform::d3d8::IDirect3DIndexBuffer8* ResizeTempPointConnectivity(std::uint32_t points, bool refill,
                                                                       std::uint32_t usage,
                                                                       platform::d3d8::D3DPOOL pool);
    // The kept line buffer for a polyline of `vertices` vertices: the pair (i, i + 1) for each set
    // flag i below the last, and (n - 1, 0) when the last flag is set. `indexCount` gets the
    // number of indices written. Owned by the manager; null on failure.
    platform::d3d8::IDirect3DIndexBuffer8* ResizeTempLineConnectivity(std::uint32_t vertices,
                                                                      const std::uint8_t* connect,
                                                                      std::uint32_t& indexCount, std::uint32_t usage,
                                                                      platform::d3d8::D3DPOOL pool);

    // Before a reset: the temporary buffers of the device's default pool are released.
    void ReleaseDefaultPool();

private:
    static bool Fits(platform::d3d8::IDirect3DIndexBuffer8* buffer, std::uint32_t bytes, std::uint32_t usage,
                     platform::d3d8::D3DPOOL pool);

    platform::d3d8::IDirect3DDevice8* device_;
    platform::d3d8::IDirect3DIndexBuffer8* points_ = nullptr;
    std::uint32_t pointsSize_ = 0;
    platform::d3d8::IDirect3DIndexBuffer8* lines_ = nullptr;
    std::uint32_t linesSize_ = 0;
};
