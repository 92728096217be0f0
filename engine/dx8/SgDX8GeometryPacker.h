#pragma once
// The renderer's buffer records and their packing: one SgDX8GeometryBufferData per geometry data
// (kept until the data is purged), one per skin partition of a hardware-skinned shape, and the
// renderer's own screen-polygon record. A record is packed into device buffers when it is new, its
// data changed or it is skinned in software; otherwise its buffers are used as they stand.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/dx8/SgDX8GeometryBufferData.h"
#include "engine/dx8/SgDX8ShapeInput.h"
#include "engine/geometry/skin/SgSkinPartition.h"

class SgDX8IndexBufferManager;
class SgDX8VertexBufferManager;
class SgRGBA;
class SgSkinInstance;
class SgTriBasedGeomData;
class SgVector3;

class SgDX8GeometryPacker {
public:
    // The partitions of a skinned shape and one buffer record per partition.
    struct PartitionSet {
        SgPointer<SgSkinPartition> partitions;
        std::vector<std::unique_ptr<SgDX8GeometryBufferData>> records;
    };

    // The managers outlive the packer; `maxBlendMatrices` is the device's vertex blend limit.
    SgDX8GeometryPacker(SgDX8VertexBufferManager& vertices, SgDX8IndexBufferManager& indices,
                        std::uint32_t maxBlendMatrices)
        : vertices_(vertices), indices_(indices), maxBlendMatrices_(maxBlendMatrices) {}
    SgDX8GeometryPacker(const SgDX8GeometryPacker&) = delete;
    SgDX8GeometryPacker& operator=(const SgDX8GeometryPacker&) = delete;

    // --- Shape records
    // The shape's record, made (not packed) when it has none.
    SgDX8GeometryBufferData& RecordFor(const SgDX8ShapeInput& shape);
    // The record kept for a geometry, or null.
    SgDX8GeometryBufferData* FindRecord(const void* key) const;
    // Fills or refreshes the record's buffers from the shape; false when nothing can be drawn.
    bool Pack(SgDX8GeometryBufferData& record, const SgDX8ShapeInput& shape, bool skinned);

    // --- Skin partitions
    // The shape's partition set: the skin data's partitions when they fit the device (else they are
    // built for its limits, at most 4 bones per vertex, and hung on the skin data), with a record
    // made for each partition; null when the shape cannot be split.
    PartitionSet* PartitionsFor(const void* key, SgTriBasedGeomData& data, SgSkinInstance& skin);
    const PartitionSet* FindPartitionSet(const void* key) const;
    // Fills or refreshes a partition record's buffers; false when nothing can be drawn.
    bool PackPartition(SgDX8GeometryBufferData& record, const SgDX8ShapeInput& shape,
                       const SgSkinPartition::Partition& partition);

    // --- The screen polygon
    // The renderer's screen-polygon record with a fresh vertex buffer of the dynamic ring, or null.
    SgDX8GeometryBufferData* BuildScreenPolygon(std::uint32_t count, const SgVector3* positions, const float* texCoords,
                                                const SgRGBA* colors, float nearValue, float depthRange);

    // --- Lifetime
    // Forgets a geometry's records (its buffers are released).
    void Purge(const void* key);
    // Lets go of what lives in the device's default pool, before a reset.
    void ReleaseDeviceResources() { screenPolygon_.ReleaseBuffers(); }
    // Forgets every record.
    void Clear();

private:
    SgDX8VertexBufferManager& vertices_;
    SgDX8IndexBufferManager& indices_;
    std::uint32_t maxBlendMatrices_;
    std::unordered_map<const void*, std::unique_ptr<SgDX8GeometryBufferData>> records_;
    std::unordered_map<const void*, std::unique_ptr<PartitionSet>> partitionSets_;
    SgDX8GeometryBufferData screenPolygon_;
};
