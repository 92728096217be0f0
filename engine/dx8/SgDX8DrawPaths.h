#pragma once
// The renderer's draw paths: every geometry draw runs the common routine, which asks the texture
// pipeline how many passes the draw takes and which steps each pass skips, packs the buffer record
// before the first pass that is drawn, and issues the record's draw calls once per pass. Particles,
// lines, hardware-skinned partitions and the batch take one pass of the current configuration;
// the batch queue draws many shapes under one state set-up.

#include <cstdint>
#include <vector>

#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/dx8/SgDX8GeometryBufferData.h"
#include "engine/dx8/SgDX8ShapeInput.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"
#include "platform/d3d8/D3D8.h"

class SgDX8Renderer;
class SgDX8RenderState;
class SgDX8TexturePipelineManager;
class SgDX8FrameCamera;
class SgDX8GeometryPacker;
class SgRGBA;
class SgTexCoord;
class SgTriBasedGeomData;

class SgDX8DrawPaths {
public:
    // Particles are drawn in chunks of this many quads, so that 16-bit indices reach every vertex.
    static constexpr std::uint32_t kParticleChunk = 16384;

    // The renderer owns this object and outlives it; its sub-objects are read at each call.
    explicit SgDX8DrawPaths(SgDX8Renderer& renderer) : renderer_(renderer) {}
    SgDX8DrawPaths(const SgDX8DrawPaths&) = delete;
    SgDX8DrawPaths& operator=(const SgDX8DrawPaths&) = delete;

    // A shape under the current property and effect states; nothing outside a frame or without
    // vertices.
    void DrawShape(const SgDX8ShapeInput& shape, const SgXform& world);
    // Every partition of a hardware-skinned shape under one state set-up; false (nothing drawn)
    // when it has no partitions.
    bool DrawSkinnedShape(const SgDX8ShapeInput& shape, SgTriBasedGeomData& data, SgSkinInstance& skin);
    // A triangle fan in screen space; polygons of fewer than three vertices are skipped.
    void DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                           const SgRGBA* colors);
    void DrawParticles(const SgDX8ParticleInput& particles, const SgXform& world);
    // A polyline: vertex i joined to the next when connect[i] is set (the last to the first).
    void DrawLines(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world);

    // --- The batch: the states kept (counted) for the next DrawBatch, shapes queued (one entry per
    // skin partition with hardware skinning), then drawn under one set-up and dropped.
    void KeepBatchState(SgPropertyBundle* properties, SgEffectState* effects);
    void Queue(SgGeometryData* data, SgSkinInstance* skin, const SgXform& world, const SgDX8ShapeInput& shape);
    void DrawBatch();
    // Drops the queue (not the kept states).
    void ClearBatch() { batch_.clear(); }
    std::uint32_t GetBatchSize() const { return static_cast<std::uint32_t>(batch_.size()); }

private:
    // The common draw routine: states, transform, lights, packing (through `pack`) and the
    // record's draw calls, pass by pass.
    template <class Pack>
    void DrawPasses(SgDX8GeometryBufferData& record, const SgXform* world, bool normalsInData,
                    std::uint32_t textureSets, Pack&& pack);
    // The property state and one pass of the current texturing.
    void ApplyDrawState(SgPropertyBundle* properties, std::uint32_t textureSets, bool lighting);
    void ApplySinglePass(std::uint32_t textureSets, bool lighting);
    // The effect state's lights, or lighting off when the geometry has no normals.
    void ApplyLights(SgPropertyBundle* properties, SgEffectState* effects, bool lighting);
    void BindRecord(const SgDX8GeometryBufferData& record);
    // Issues the record's draw calls on the bound buffers; nothing without a vertex buffer.
    void DrawRecord(const SgDX8GeometryBufferData& record);
    // Vertex blending for the partition's bones per vertex, and each bone's world transform times
    // its skin-to-bone transform as world matrices 0 up; false when a bone has no node.
    bool SetPartitionBones(const SgSkinInstance& skin, const SgSkinPartition::Partition& partition);

    platform::d3d8::IDirect3DDevice8& Device() const;
    SgDX8RenderState& RenderState() const;
    SgDX8TexturePipelineManager& Pipeline() const;
    SgDX8FrameCamera& Camera() const;
    SgDX8GeometryPacker& Packer() const;

    // A queued shape: the data and skin are held until the entry is drawn or dropped.
    struct BatchEntry {
        SgPointer<SgGeometryData> data;
        SgPointer<SgSkinInstance> skin;
        SgDX8ShapeInput shape;
        SgXform world;
        SgDX8GeometryBufferData* record = nullptr;  // of an unskinned or software-skinned shape
        std::int32_t partition = -1;                // else: the partition of the shape's set
    };

    SgDX8Renderer& renderer_;
    std::vector<BatchEntry> batch_;
    SgPointer<SgPropertyBundle> batchProperties_;
    SgPointer<SgEffectState> batchEffects_;
};
