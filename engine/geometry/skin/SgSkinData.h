#pragma once
// What a skinned mesh needs independent of any scene: for each bone the transform from the skin's
// space into the bone's space, a bounding sphere and the weights of the vertices it moves; one
// overall skin transform; and optionally the hardware partitions. Shared by all clones.

#include <cstdint>
#include <vector>

#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/skin/SgSkinPartition.h"

class SgSkinData : public SgObject {
    SG_DECLARE_CLASS(SgSkinData, SgObject)

public:
    struct VertexWeight {
        std::uint16_t vertex = 0;
        float weight = 0.0f;
        bool operator==(const VertexWeight&) const = default;
    };
    struct BoneData {
        SgXform skinToBone;
        SgSphereBound bound;
        std::vector<VertexWeight> weights;
    };

    SgSkinData() = default;
    ~SgSkinData() override;

    std::uint32_t GetBoneCount() const { return static_cast<std::uint32_t>(bones_.size()); }
    const std::vector<BoneData>& GetBones() const { return bones_; }
    std::vector<BoneData>& Bones() { return bones_; }
    const SgXform& GetSkinTransform() const { return skinTransform_; }
    void SetSkinTransform(const SgXform& xform) { skinTransform_ = xform; }
    SgSkinPartition* GetPartition() const { return partition_.Get(); }
    void SetPartition(SgSkinPartition* partition);

    // Record after the SgObject part: skin transform (13 floats), bone count (u32), the partition's
    // link id (files of 4.0.0.1 and later), then per bone its transform, bound, weight count (u16)
    // and weights (u16 vertex, f32 weight). A weight that is not a finite number fails the load.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the partition; a partition naming a bone beyond the bone count fails the load.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPointer<SgSkinPartition> partition_;
    SgXform skinTransform_;
    std::vector<BoneData> bones_;
};
