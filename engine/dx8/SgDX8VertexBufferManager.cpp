/*
 * Packs engine vertex data into device vertex buffers and keeps rings of reusable dynamic buffers.
 * SgDX8VertexLayout derives the vertex format and byte offsets from the arrays a source has.
 * PackShape and PackPartition lock a buffer, write each vertex at those offsets and unlock it;
 * PackScreenPolygon writes into a buffer taken from GetDynamicBuffer's ring. Buffers returned by
 * the pack calls belong to the caller. Ring buffers stay with the cache until Empty,
 * ReleaseDefaultPool or the destructor releases them.
 */
#include "engine/dx8/SgDX8VertexBufferManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8Trace.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "platform/DebugOutput.h"

using namespace platform::d3d8;

namespace {

// Copies raw bytes, so the destination needs no alignment.
void Put(std::uint8_t* at, const void* value, std::size_t bytes) { std::memcpy(at, value, bytes); }

void PutVector(std::uint8_t* at, const SgVector3& v) {
    const float xyz[3] = {v.x, v.y, v.z};
    Put(at, xyz, sizeof xyz);
}

}  // namespace

// Packs alpha, red, green and blue bytes from high to low. Each channel is scaled by 255 and
// rounded in the current rounding mode: 0.5 gives 127.5, which rounds to even as 128 under the
// default mode, and 1.2 gives 306, which is held to 255.
std::uint32_t SgDX8PackColor(const SgRGBA& color) {
    const auto channel = [](float v) {
        const float scaled = std::nearbyint(v * 255.0f);
        // NaN and out-of-range channels are held to the byte's range.
        return static_cast<std::uint32_t>(scaled >= 0.0f ? std::min(scaled, 255.0f) : 0.0f);
    };
    return channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

SgDX8VertexLayout SgDX8VertexLayout::ForShape(const SgDX8VertexSource& source) {
    SgDX8VertexLayout layout;
    // Elements follow in the order position, normal, colour, texture sets, and each present one
    // advances the stride. With normals, colours and two sets: 12 + 12 + 4 + 16 = 44 bytes, with
    // the normal at 12, the colour at 24 and texture data at 28.
    layout.fvf = D3DFVF_XYZ;
    layout.stride = 12;
    if (source.normals != nullptr) {
        layout.fvf |= D3DFVF_NORMAL;
        layout.normalOffset = layout.stride;
        layout.stride += 12;
    }
    if (source.colors != nullptr) {
        layout.fvf |= D3DFVF_DIFFUSE;
        layout.colorOffset = layout.stride;
        layout.stride += 4;
    }
    layout.texOffset = layout.stride;
    layout.textureSets = source.texCoords != nullptr ? std::min<std::uint32_t>(source.textureSets, 8) : 0;
    // At least one set is always declared, so a shape with positions only still has stride 20, and
    // PackShape zeroes its 8 texture bytes.
    const std::uint32_t sets = std::max<std::uint32_t>(layout.textureSets, 1);
    layout.fvf |= D3DFVF_TEX(sets);
    layout.stride += 8 * sets;
    return layout;
}

SgDX8VertexLayout SgDX8VertexLayout::ForPartition(const SgDX8VertexSource& source, std::uint32_t bonesPerVertex) {
    SgDX8VertexLayout layout = ForShape(source);
    // No bone indices are stored: vertex blending reads the world matrices in partition order and
    // derives the last weight itself.
    layout.weightSlots = bonesPerVertex <= 2 ? 1 : bonesPerVertex - 1;
    const std::uint32_t extra = 4 * layout.weightSlots;
    // The position type becomes the blended one with weightSlots weights; the D3D8
    // blended-position values are two apart, so 3 slots give D3DFVF_XYZB3.
    layout.fvf = (layout.fvf & ~D3DFVF_POSITION_MASK) | (D3DFVF_XYZB1 + 2 * (layout.weightSlots - 1));
    layout.stride += extra;
    // The weights sit right after the position at byte 12, so every later element shifts by
    // `extra`. An offset of 0 marks an absent element, since only the position starts at 0.
    if (layout.normalOffset != 0) {
        layout.normalOffset += extra;
    }
    if (layout.colorOffset != 0) {
        layout.colorOffset += extra;
    }
    layout.texOffset += extra;
    return layout;
}

// Paired with the Release in the destructor.
SgDX8VertexBufferManager::SgDX8VertexBufferManager(IDirect3DDevice8* device) : device_(device) {
    if (device_ != nullptr) {
        device_->AddRef();
    }
}

SgDX8VertexBufferManager::~SgDX8VertexBufferManager() {
    // Every pool's rings are released before the device reference is dropped.
    for (Cache& cache : caches_) {
        Empty(cache);
    }
    if (device_ != nullptr) {
        device_->Release();
    }
}

// Releases each ring buffer and clears the map, so the next GetDynamicBuffer for that pool builds
// fresh rings.
void SgDX8VertexBufferManager::Empty(Cache& cache) {
    for (auto& [key, ring] : cache) {
        for (Slot& slot : ring.slots) {
            if (slot.buffer != nullptr) {
                slot.buffer->Release();
            }
        }
    }
    cache.clear();
}

IDirect3DVertexBuffer8* SgDX8VertexBufferManager::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                                     std::uint32_t fvf, D3DPOOL pool,
                                                                     D3DVERTEXBUFFER_DESC* desc) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    const HRESULT result =
        device_ != nullptr ? device_->CreateVertexBuffer(length, usage, fvf, pool, &buffer) : D3DERR_INVALIDCALL;
    if (Failed(result) || buffer == nullptr) {
        std::string text = "SgDX8VertexBufferManager::CreateVertexBuffer FAILED\n    ";
        text += GetD3DErrorName(result);
        SgDX8Trace(text.c_str());
        return nullptr;
    }
    if (desc != nullptr) {
        buffer->GetDesc(desc);
    }
    return buffer;
}

IDirect3DVertexBuffer8* SgDX8VertexBufferManager::PackShape(const SgDX8VertexSource& source,
                                                            IDirect3DVertexBuffer8* old, std::uint32_t& sizeWord,
                                                            bool newBuffer, D3DPOOL pool, std::uint32_t usage,
                                                            std::uint32_t* strideOut, std::uint32_t* fvfOut) {
    // In these cases strideOut, fvfOut and sizeWord are left untouched.
    if (device_ == nullptr || source.positions == nullptr || source.vertexCount == 0) {
        return nullptr;
    }
    const SgDX8VertexLayout layout = SgDX8VertexLayout::ForShape(source);
    const std::uint32_t length = source.vertexCount * layout.stride;
    if (strideOut != nullptr) {
        *strideOut = layout.stride;
    }
    if (fvfOut != nullptr) {
        *fvfOut = layout.fvf;
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    // The reuse test alone decides: data whose revision changed goes back into its own buffer when
    // that still has exactly the right format and size, whatever `newBuffer` says.
    (void)newBuffer;
    // Every description field must match for reuse. A shape that gained colours changes its fvf
    // and size, so a new buffer is made and `old` is not released here.
    if (old != nullptr) {
        D3DVERTEXBUFFER_DESC desc;
        if (Succeeded(old->GetDesc(&desc)) && desc.Format == D3DFMT_VERTEXDATA && desc.FVF == layout.fvf &&
            desc.Size == length && desc.Pool == pool && desc.Usage == usage) {
            buffer = old;
        }
    }
    if (buffer == nullptr) {
        buffer = CreateVertexBuffer(length, usage, layout.fvf, pool, nullptr);
        if (buffer == nullptr) {
            return nullptr;
        }
        // sizeWord changes only when a new buffer is made; a reused buffer keeps the caller's
        // value.
        sizeWord = length;
    }
    std::uint8_t* data = nullptr;
    // Offset and size 0 lock the whole buffer. On failure a new buffer is released, but `old` is
    // not, since the caller still holds it.
    if (Failed(buffer->Lock(0, 0, &data, 0))) {
        if (buffer != old) {
            buffer->Release();
        }
        return nullptr;
    }
    if (source.skin != nullptr) {
        // The deformation adds weighted bone results into the destinations: they start at zero.
        for (std::uint32_t i = 0; i < source.vertexCount; ++i) {
            std::memset(data + i * layout.stride, 0, 12);
            if (source.normals != nullptr) {
                std::memset(data + i * layout.stride + layout.normalOffset, 0, 12);
            }
        }
        // Writes positions and normals straight into the locked buffer, stepping by the layout's
        // stride.
        source.skin->DeformVertices(
            source.positions, source.normals, source.vertexCount, reinterpret_cast<SgVector3*>(data),
            source.normals != nullptr ? reinterpret_cast<SgVector3*>(data + layout.normalOffset) : nullptr,
            layout.stride);
        if (buffer == old) {
            // Colours and texture coordinates of a reused buffer are still in place.
            return Succeeded(buffer->Unlock()) ? buffer : nullptr;
        }
    }
    // For a skinned shape in a new buffer, this loop writes only the colours and texture data,
    // because the deformation has already filled the positions and normals.
    for (std::uint32_t i = 0; i < source.vertexCount; ++i) {
        std::uint8_t* vertex = data + i * layout.stride;
        if (source.skin == nullptr) {
            PutVector(vertex, source.positions[i]);
            if (source.normals != nullptr) {
                PutVector(vertex + layout.normalOffset, source.normals[i]);
            }
        }
        if (source.colors != nullptr) {
            const std::uint32_t argb = SgDX8PackColor(source.colors[i]);
            Put(vertex + layout.colorOffset, &argb, 4);
        }
        if (layout.textureSets == 0) {
            // A spare set is read by any texture stage the pass binds: zeros, never stale bytes.
            std::memset(vertex + layout.texOffset, 0, 8);
        }
        for (std::uint32_t s = 0; s < layout.textureSets; ++s) {
            // Coordinates are stored set by set. With 100 vertices, set 1 of vertex 3 reads floats
            // 2 × (100 + 3) = 206 and 207.
            Put(vertex + layout.texOffset + 8 * s, source.texCoords + 2 * (s * source.vertexCount + i), 8);
        }
    }
    if (Failed(buffer->Unlock())) {
        if (buffer != old) {
            buffer->Release();
        }
        return nullptr;
    }
    // Either `old` or a new buffer, which the caller must release.
    return buffer;
}

IDirect3DVertexBuffer8* SgDX8VertexBufferManager::PackPartition(const SgDX8VertexSource& source,
                                                                const SgSkinPartition::Partition& partition,
                                                                std::uint32_t& sizeWord, D3DPOOL pool,
                                                                std::uint32_t usage, std::uint32_t* strideOut,
                                                                std::uint32_t* fvfOut) {
    const std::uint32_t n = partition.vertexCount;
    const std::uint32_t b = partition.bonesPerVertex;
    // Accepts 1 to 4 bones per vertex, and requires the map to have n entries and the weights n ×
    // b.
    if (device_ == nullptr || source.positions == nullptr || n == 0 || b == 0 || b > 4 ||
        partition.vertexMap.size() < n || partition.weights.size() < std::size_t{n} * b) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // A single map entry past the source rejects the whole partition before any buffer is
        // made, which keeps every read below inside the source arrays.
        if (partition.vertexMap[i] >= source.vertexCount) {
            return nullptr;
        }
    }
    const SgDX8VertexLayout layout = SgDX8VertexLayout::ForPartition(source, b);
    const std::uint32_t length = n * layout.stride;
    if (strideOut != nullptr) {
        *strideOut = layout.stride;
    }
    if (fvfOut != nullptr) {
        *fvfOut = layout.fvf;
    }
    // Partitions never reuse a buffer; each call creates a new one.
    IDirect3DVertexBuffer8* buffer = CreateVertexBuffer(length, usage, layout.fvf, pool, nullptr);
    if (buffer == nullptr) {
        return nullptr;
    }
    sizeWord = length;
    std::uint8_t* data = nullptr;
    if (Failed(buffer->Lock(0, 0, &data, 0))) {
        buffer->Release();
        return nullptr;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t* vertex = data + i * layout.stride;
        const std::uint32_t v = partition.vertexMap[i];
        // Weights are stored b per partition vertex, row after row.
        const float* weights = partition.weights.data() + std::size_t{i} * b;
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < b; ++k) {
            sum += weights[k];
        }
        const float rest = 1.0f - sum;
        // Bad sums only warn, and the vertex is still written with its weights as given.
        if (std::fabs(rest) > 0.00001f) {
            char line[96];
            std::snprintf(line, sizeof line, "ILLEGAL WEIGHTS! Vertex %4u - Weight Sum %8.5f  (%8.5f)\n", i,
                          static_cast<double>(sum), static_cast<double>(rest));
            // A warning about the data, not a device failure: it goes where a person reads it.
            platform::OutputDebugStringA(line);
        }
        PutVector(vertex, source.positions[v]);
        // With one bone a vertex still has a weight slot: it holds the weight, not stale bytes.
        Put(vertex + 12, weights, 4 * layout.weightSlots);
        if (source.normals != nullptr) {
            PutVector(vertex + layout.normalOffset, source.normals[v]);
        }
        if (source.colors != nullptr) {
            const std::uint32_t argb = SgDX8PackColor(source.colors[v]);
            Put(vertex + layout.colorOffset, &argb, 4);
        }
        if (layout.textureSets == 0) {
            std::memset(vertex + layout.texOffset, 0, 8);
        }
        for (std::uint32_t s = 0; s < layout.textureSets; ++s) {
            // Coordinates are indexed by the source vertex v, not by the partition index i.
            Put(vertex + layout.texOffset + 8 * s, source.texCoords + 2 * (s * source.vertexCount + v), 8);
        }
    }
    if (Failed(buffer->Unlock())) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

IDirect3DVertexBuffer8* SgDX8VertexBufferManager::GetDynamicBuffer(std::uint32_t length, std::uint32_t usage,
                                                                   std::uint32_t fvf, D3DPOOL pool) {
    // Pools above system memory have no cache and get null.
    if (device_ == nullptr || pool > D3DPOOL_SYSTEMMEM) {
        return nullptr;
    }
    // Keyed per pool by usage in the high half and fvf in the low half; a new key starts with an
    // empty ring.
    Ring& ring = caches_[pool][(usage << 16) | fvf];
    Slot& slot = ring.slots[ring.next];
    // A slot only grows. A smaller request reuses a larger buffer, so the buffer returned may be
    // longer than `length`.
    if (slot.buffer != nullptr && slot.size < length) {
        slot.buffer->Release();
        slot.buffer = nullptr;
    }
    if (slot.buffer == nullptr) {
        slot.buffer = CreateVertexBuffer(length, usage, fvf, pool, nullptr);
        slot.size = slot.buffer != nullptr ? length : 0;
    }
    // The ring advances even when creation fails. A buffer comes round again only after kRingSize
    // calls for the same key.
    ring.next = (ring.next + 1) % kRingSize;
    // The cache keeps this reference, so callers must not release the buffer.
    return slot.buffer;
}

IDirect3DVertexBuffer8* SgDX8VertexBufferManager::PackScreenPolygon(std::uint32_t count, const SgVector3* positions,
                                                                    const float* texCoords, const SgRGBA* colors,
                                                                    float nearValue, float depthRange,
                                                                    std::uint32_t& strideOut, std::uint32_t& fvfOut) {
    if (count == 0 || positions == nullptr) {
        return nullptr;
    }
    std::uint32_t fvf = D3DFVF_XYZ;
    std::uint32_t stride = 12;
    // The colour always sits at byte 12, right after the position, and the texture pair follows
    // whatever precedes it.
    const std::uint32_t colorOffset = stride;
    if (colors != nullptr) {
        fvf |= D3DFVF_DIFFUSE;
        stride += 4;
    }
    const std::uint32_t texOffset = stride;
    if (texCoords != nullptr) {
        fvf |= D3DFVF_TEX1;
        stride += 8;
    }
    IDirect3DVertexBuffer8* buffer =
        GetDynamicBuffer(count * stride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, fvf, D3DPOOL_DEFAULT);
    std::uint8_t* data = nullptr;
    // The buffer belongs to the ring, so it is not released on any failure here.
    if (buffer == nullptr || Failed(buffer->Lock(0, count * stride, &data, 0))) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* vertex = data + i * stride;
        const SgVector3& p = positions[i];
        // The depth d scales x and y as well. With near 1, range 9 and point (0.2, -0.4, 0.5): d =
        // 5.5, giving (1.1, -2.2, 5.5).
        const float d = nearValue + p.z * depthRange;
        PutVector(vertex, SgVector3(p.x * d, p.y * d, d));
        if (colors != nullptr) {
            const std::uint32_t argb = SgDX8PackColor(colors[i]);
            Put(vertex + colorOffset, &argb, 4);
        }
        if (texCoords != nullptr) {
            Put(vertex + texOffset, texCoords + 2 * i, 8);
        }
    }
    if (Failed(buffer->Unlock())) {
        return nullptr;
    }
    // The outputs are written only on success.
    strideOut = stride;
    fvfOut = fvf;
    return buffer;
}

// Drops only the default-pool rings; managed and system-memory rings stay.
void SgDX8VertexBufferManager::ReleaseDefaultPool() { Empty(caches_[D3DPOOL_DEFAULT]); }

// Counts the occupied slots across every pool and key.
std::uint32_t SgDX8VertexBufferManager::GetCachedBufferCount() const {
    std::uint32_t count = 0;
    for (const Cache& cache : caches_) {
        for (const auto& [key, ring] : cache) {
            for (const Slot& slot : ring.slots) {
                count += slot.buffer != nullptr ? 1 : 0;
            }
        }
    }
    return count;
}
