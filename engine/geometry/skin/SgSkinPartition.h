#pragma once
// Splits a skinned triangle mesh into partitions that each use at most a given number of bones,
// with at most a given number of weights per vertex, so that hardware can blend each partition in
// one draw. Partitions are built by the renderer for its limits or stored in scene files and hung
// on the skin data.

#include <cstdint>
#include <vector>

#include "engine/core/object/SgObject.h"

class SgSkinData;
class SgTriBasedGeomData;

class SgSkinPartition : public SgObject {
    SG_DECLARE_CLASS(SgSkinPartition, SgObject)

public:
    struct Partition {
        std::vector<std::uint16_t> bones;       // indices into the skin data's bones, ascending
        std::vector<float> weights;             // vertexCount x bonesPerVertex, vertex by vertex
        std::vector<std::uint16_t> vertexMap;   // partition vertex -> mesh vertex
        std::vector<std::uint8_t> boneIndices;  // vertexCount x bonesPerVertex (when present)
        bool hasBoneIndices = false;
        std::vector<std::uint16_t> triangles;  // 3 per triangle, or the strips back to back
        std::vector<std::uint16_t> stripLengths;
        std::uint16_t vertexCount = 0;
        std::uint16_t triangleCount = 0;
        std::uint16_t boneCount = 0;
        std::uint16_t stripCount = 0;
        std::uint16_t bonesPerVertex = 0;
        std::uint32_t rendererWord = 0;

        bool operator==(const Partition& o) const;
    };

    SgSkinPartition() = default;

    std::uint32_t GetPartitionCount() const { return static_cast<std::uint32_t>(partitions_.size()); }
    const std::vector<Partition>& GetPartitions() const { return partitions_; }

    // Builds the partitions of `mesh` skinned by `skin` with at most `bonesPerPartition` bones per
    // partition and `bonesPerVertex` weights per vertex. False (partitions unchanged) when the
    // partition limit would strip a vertex of all its bones, or for limits of 0. Weights naming a
    // vertex or bone the mesh does not have are ignored; a vertex whose weights sum to 0 keeps
    // them as they are.
    bool BuildPartitions(const SgTriBasedGeomData& mesh, const SgSkinData& skin, std::uint32_t bonesPerPartition,
                         std::uint32_t bonesPerVertex);

    // Whether every partition's bones are below `boneCount`.
    bool BonesBelow(std::uint32_t boneCount) const;

    // Record after the SgObject part: partition count (u32), then per partition its five counts
    // (u16), bones, vertex map, weights, strip lengths and strips or triangles, the bone-index
    // presence byte and the bone indices. Triangle and strip indices beyond the partition's
    // vertices, bone indices beyond its bones, strip lengths that do not add up and weights that
    // are not finite fail the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    bool LoadPartition(SgStream& stream, Partition& partition);

    std::vector<Partition> partitions_;
};
