#pragma once
// The renderer's vertex buffers: the fixed-function layout a geometry's arrays give, packing of
// those arrays into a buffer (reusing one of exactly the right size), the ring of dynamic buffers
// for what is rebuilt every frame, and the vertices of screen polygons.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/geometry/skin/SgSkinPartition.h"
#include "platform/d3d8/D3D8.h"

class SgRGBA;
class SgSkinInstance;
class SgVector3;

// The arrays of one geometry as the packer reads them; any array but the positions may be null.
// Texture coordinates are (u, v) pairs, set after set, each set `vertexCount` long.
struct SgDX8VertexSource {
    std::uint32_t vertexCount = 0;
    const SgVector3* positions = nullptr;
    const SgVector3* normals = nullptr;
    const SgRGBA* colors = nullptr;
    const float* texCoords = nullptr;
    std::uint32_t textureSets = 0;
    // Set: positions and normals are deformed by the skin as they are packed (software skinning).
    const SgSkinInstance* skin = nullptr;
};

// Flexible vertex format and stride of a shape.
struct SgDX8VertexLayout {
    std::uint32_t fvf = 0;
    std::uint32_t stride = 0;
    std::uint32_t normalOffset = 0;
    std::uint32_t colorOffset = 0;
    std::uint32_t texOffset = 0;
    std::uint32_t textureSets = 0;  // sets written (0 when the data has none: one set of zeros)

    // Position, then a normal, a colour and the texture sets when the source has them (at most 8;
    // one set of zeros when it has none).
    static SgDX8VertexLayout ForShape(const SgDX8VertexSource& source);
    // The shape layout after a position with weight slots for `bonesPerVertex` (1..4) bones.
    static SgDX8VertexLayout ForPartition(const SgDX8VertexSource& source, std::uint32_t bonesPerVertex);
    std::uint32_t weightSlots = 0;
};

// A colour of floats 0..1 as 32-bit ARGB, each channel x 255 rounded to nearest (held to 0..255).
std::uint32_t SgDX8PackColor(const SgRGBA& color);

class SgDX8VertexBufferManager {
public:
    static constexpr std::uint32_t kRingSize = 5;

    // Takes a reference on `device`.
    explicit SgDX8VertexBufferManager(platform::d3d8::IDirect3DDevice8* device);
    // Releases every cached buffer and the device.
    ~SgDX8VertexBufferManager();
    SgDX8VertexBufferManager(const SgDX8VertexBufferManager&) = delete;
    SgDX8VertexBufferManager& operator=(const SgDX8VertexBufferManager&) = delete;

    // A new buffer (one reference for the caller), or null; `desc` gets its description.
    platform::d3d8::IDirect3DVertexBuffer8* CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                               std::uint32_t fvf, platform::d3d8::D3DPOOL pool,
                                                               platform::d3d8::D3DVERTEXBUFFER_DESC* desc);

    // Packs the shape's vertices (deformed through the source's skin when it has one) into `old` when its format, pool, usage and size are exactly
    // right, else into a new buffer whose size goes to `sizeWord`. Returns the buffer (the caller
    // owns a new one and keeps its reference of a reused one) or null; a new buffer that cannot be
    // filled is released.
    platform::d3d8::IDirect3DVertexBuffer8* PackShape(const SgDX8VertexSource& source,
                                                      platform::d3d8::IDirect3DVertexBuffer8* old,
                                                      std::uint32_t& sizeWord, bool newBuffer,
                                                      platform::d3d8::D3DPOOL pool, std::uint32_t usage,
                                                      std::uint32_t* strideOut, std::uint32_t* fvfOut);

    // Packs the vertices of one skin partition for hardware blending: vertex i is the source's
    // vertex map[i]; after the position come the first b - 1 of its b weights (b = bones per
    // vertex: 1 or 2 give one weight slot, 3 two, 4 three; with b = 1 the slot holds the vertex's
    // only weight), then normal, colour and texture sets as for a shape. Always a new buffer (its
    // size to `sizeWord`); null for a partition that is empty, maps past the source's vertices,
    // lacks weights or blends more than 4 bones per vertex. Weights that do not sum to 1 are
    // reported and packed as they are.
    platform::d3d8::IDirect3DVertexBuffer8* PackPartition(const SgDX8VertexSource& source,
                                                          const SgSkinPartition::Partition& partition,
                                                          std::uint32_t& sizeWord, platform::d3d8::D3DPOOL pool,
                                                          std::uint32_t usage, std::uint32_t* strideOut,
                                                          std::uint32_t* fvfOut);

    // The next buffer of the ring for (usage, FVF) in `pool`, at least `length` bytes; owned by the
    // manager. Five requests in a row get five different buffers, the sixth the first again.
    platform::d3d8::IDirect3DVertexBuffer8* GetDynamicBuffer(std::uint32_t length, std::uint32_t usage,
                                                             std::uint32_t fvf, platform::d3d8::D3DPOOL pool);

    // A dynamic buffer holding a screen polygon: position (x d, y d, d) with d = near + z x range,
    // then the colour and the texture coordinates when given. Null for no vertices or on failure.
    platform::d3d8::IDirect3DVertexBuffer8* PackScreenPolygon(std::uint32_t count, const SgVector3* positions,
                                                              const float* texCoords, const SgRGBA* colors,
                                                              float nearValue, float depthRange,
                                                              std::uint32_t& strideOut, std::uint32_t& fvfOut);

    // Before a reset: every buffer of the default pool is released and its cache emptied.
    void ReleaseDefaultPool();

    // Number of buffers the ring caches hold (for tests).
    std::uint32_t GetCachedBufferCount() const;

private:
    struct Slot {
        platform::d3d8::IDirect3DVertexBuffer8* buffer = nullptr;  // counted
        std::uint32_t size = 0;
    };
    struct Ring {
        std::uint32_t next = 0;
        std::array<Slot, kRingSize> slots{};
    };
    using Cache = std::unordered_map<std::uint32_t, Ring>;

    static void Empty(Cache& cache);

    platform::d3d8::IDirect3DDevice8* device_;
    std::array<Cache, 3> caches_;
};
