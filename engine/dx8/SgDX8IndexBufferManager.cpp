/*
 * Holds the renderer's 16-bit index buffers on one device, and keeps a reference to that device.
 * PackBuffer copies a geometry's index list into a buffer the caller owns, reusing the caller's
 * buffer when Fits says it suits. The point and line buffers are owned here and grown only when
 * Fits fails. They are released with the device in the destructor, or by ReleaseDefaultPool before
 * a reset when they sit in the default pool. Every lock maps the whole buffer.
 */
#include "engine/dx8/SgDX8IndexBufferManager.h"

#include <cstring>

#include "engine/dx8/SgDX8Trace.h"

using namespace platform::d3d8;

namespace {

// Drops one reference and nulls the pointer, so a later Fits sees no buffer and the destructor
// cannot release the same buffer twice.
void Release(IDirect3DIndexBuffer8*& buffer) {
    if (buffer != nullptr) {
        buffer->Release();
        buffer = nullptr;
    }
}

}  // namespace

// The reference taken here is the one the destructor gives back.
SgDX8IndexBufferManager::SgDX8IndexBufferManager(IDirect3DDevice8* device) : device_(device) {
    if (device_ != nullptr) {
        device_->AddRef();
    }
}

SgDX8IndexBufferManager::~SgDX8IndexBufferManager() {
    // The renderer has unbound the device's indices already.
    Release(points_);
    Release(lines_);
    if (device_ != nullptr) {
        device_->Release();
    }
}

// A buffer is reusable only when it is 16-bit, has the same usage and pool, and is at least
// `bytes` long; a larger buffer counts, so kept buffers never shrink. Null or a failing GetDesc
// means no.
bool SgDX8IndexBufferManager::Fits(IDirect3DIndexBuffer8* buffer, std::uint32_t bytes, std::uint32_t usage,
                                   D3DPOOL pool) {
    if (buffer == nullptr) {
        return false;
    }
    D3DINDEXBUFFER_DESC desc;
    if (Failed(buffer->GetDesc(&desc))) {
        return false;
    }
    return desc.Format == D3DFMT_INDEX16 && desc.Type == D3DRTYPE_INDEXBUFFER && desc.Usage == usage &&
           desc.Pool == pool && desc.Size >= bytes;
}

IDirect3DIndexBuffer8* SgDX8IndexBufferManager::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                                                  D3DFORMAT format, D3DPOOL pool,
                                                                  D3DINDEXBUFFER_DESC* desc) {
    IDirect3DIndexBuffer8* buffer = nullptr;
    if (device_ == nullptr || Failed(device_->CreateIndexBuffer(length, usage, format, pool, &buffer)) ||
        buffer == nullptr) {
        SgDX8Trace("SgDX8IndexBufferManager::CreateIndexBuffer FAILED");
        return nullptr;
    }
    if (desc != nullptr) {
        buffer->GetDesc(desc);
    }
    return buffer;
}

IDirect3DIndexBuffer8* SgDX8IndexBufferManager::PackBuffer(const std::uint16_t* indices,
                                                           IDirect3DIndexBuffer8* existing, std::uint32_t count,
                                                           std::uint32_t& sizeOut, std::uint32_t usage, D3DPOOL pool) {
    if (device_ == nullptr || indices == nullptr) {
        return nullptr;
    }
    // Two bytes per 16-bit index, so 300 indices need 600 bytes. `sizeOut` is written only when a
    // new buffer is made, so a reused buffer leaves the caller's size as it was.
    const std::uint32_t bytes = count * 2;
    IDirect3DIndexBuffer8* buffer = existing;
    if (!Fits(existing, bytes, usage, pool)) {
        buffer = CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, nullptr);
        if (buffer == nullptr) {
            SgDX8Trace("SgDX8IndexBufferManager::PackBuffer> Failed to create index buffer\n");
            return nullptr;
        }
        sizeOut = bytes;
    }
    std::uint8_t* data = nullptr;
    if (Failed(buffer->Lock(0, 0, &data, 0))) {
        SgDX8Trace("SgDX8IndexBufferManager::PackBuffer> Failed to lock index buffer\n");
        // Only a buffer made here is ours to let go; the caller still holds the one it passed.
        if (buffer != existing) {
            buffer->Release();
        }
        return nullptr;
    }
    if (bytes != 0) {
        std::memcpy(data, indices, bytes);
    }
    buffer->Unlock();
    return buffer;
}

IDirect3DIndexBuffer8* SgDX8IndexBufferManager::ResizeTempPointConnectivity(std::uint32_t points, bool refill,
                                                                            std::uint32_t usage, D3DPOOL pool) {
    // Four vertices per point must stay addressable by 16-bit indices.
    if (device_ == nullptr || points == 0 || points > 16384) {
        return nullptr;
    }
    // Six indices of two bytes per point. A buffer made here is filled for its whole size, and the
    // pattern depends only on k, so a fitting buffer already holds the right indices for any
    // smaller count; it is refilled only when asked.
    const std::uint32_t bytes = 12 * points;
    if (Fits(points_, bytes, usage, pool)) {
        if (!refill) {
            return points_;
        }
    } else {
        Release(points_);
        points_ = CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, nullptr);
        if (points_ == nullptr) {
            SgDX8Trace("SgDX8IndexBufferManager::ResizeTempPointConnectivity> Failed to create index buffer\n");
            return nullptr;
        }
        pointsSize_ = bytes;
    }
    std::uint8_t* data = nullptr;
    if (Failed(points_->Lock(0, 0, &data, 0))) {
        // A buffer that cannot be locked is dropped, so the next call makes a new one.
        Release(points_);
        return nullptr;
    }
    for (std::uint32_t k = 0; k < points; ++k) {
        // Point k owns vertices 4k to 4k+3; with k = 2 the triangles are 8, 9, 10 and 8, 10, 11.
        const std::uint16_t quad[6] = {static_cast<std::uint16_t>(4 * k),     static_cast<std::uint16_t>(4 * k + 1),
                                       static_cast<std::uint16_t>(4 * k + 2), static_cast<std::uint16_t>(4 * k),
                                       static_cast<std::uint16_t>(4 * k + 2), static_cast<std::uint16_t>(4 * k + 3)};
        std::memcpy(data + 12 * k, quad, sizeof quad);
    }
    points_->Unlock();
    return points_;
}

IDirect3DIndexBuffer8* SgDX8IndexBufferManager::ResizeTempLineConnectivity(std::uint32_t vertices,
                                                                           const std::uint8_t* connect,
                                                                           std::uint32_t& indexCount,
                                                                           std::uint32_t usage, D3DPOOL pool) {
    indexCount = 0;
    if (device_ == nullptr || vertices == 0 || vertices > 65536 || connect == nullptr) {
        return nullptr;
    }
    // Room for at most one pair per vertex, the closing pair included, at four bytes a pair, plus
    // four bytes; 10 vertices take 44 bytes. The 65536-vertex limit keeps 65535 the highest index.
    const std::uint32_t bytes = 4 * vertices + 4;
    if (!Fits(lines_, bytes, usage, pool)) {
        Release(lines_);
        lines_ = CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, nullptr);
        if (lines_ == nullptr) {
            SgDX8Trace("SgDX8IndexBufferManager::ResizeTempLineConnectivity> Failed to create index buffer\n");
            return nullptr;
        }
        linesSize_ = bytes;
    }
    std::uint8_t* data = nullptr;
    if (Failed(lines_->Lock(0, 0, &data, 0))) {
        Release(lines_);
        return nullptr;
    }
    auto* out = reinterpret_cast<std::uint16_t*>(data);
    // Flag i joins vertex i to i + 1. With 4 vertices and flags 1, 0, 1, 1 the pairs are (0, 1)
    // and (2, 3), then the last flag adds (3, 0), so `indexCount` ends at 6.
    for (std::uint32_t i = 0; i + 1 < vertices; ++i) {
        if (connect[i] != 0) {
            out[indexCount++] = static_cast<std::uint16_t>(i);
            out[indexCount++] = static_cast<std::uint16_t>(i + 1);
        }
    }
    if (connect[vertices - 1] != 0) {
        out[indexCount++] = static_cast<std::uint16_t>(vertices - 1);
        out[indexCount++] = 0;
    }
    lines_->Unlock();
    return lines_;
}

void SgDX8IndexBufferManager::ReleaseDefaultPool() {
    // Only default-pool buffers are lost on a reset; buffers of other pools are kept along with
    // their sizes.
    if (points_ != nullptr && points_->GetPool() == D3DPOOL_DEFAULT) {
        Release(points_);
        pointsSize_ = 0;
    }
    if (lines_ != nullptr && lines_->GetPool() == D3DPOOL_DEFAULT) {
        Release(lines_);
        linesSize_ = 0;
    }
}
