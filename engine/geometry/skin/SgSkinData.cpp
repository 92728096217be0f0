/*
 * Reads, writes, links and compares skin data: a skin transform, each bone's transform, bound and
 * vertex weights, and an optional partition. Loading reads the partition's link id only from files
 * at or after kPartitionLinkVersion. LinkFromStream resolves that id under the same version test,
 * so the two steps agree on whether the id is present. Saving registers the partition first, so
 * the link id written by SaveToStream names a saved object.
 */
#include "engine/geometry/skin/SgSkinData.h"

#include <cmath>
#include <string>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/skin/SgSkinPartition.h"

namespace {

// Version from which skin data carries its partition's link id.
constexpr std::uint32_t kPartitionLinkVersion = 0x04000001;
// Smallest record of one bone: transform (13 floats), bound (4 floats), weight count.
constexpr std::size_t kMinBoneBytes = 13 * 4 + 4 * 4 + 2;
// Size of one stored weight: a u16 vertex index and an f32 weight.
constexpr std::size_t kWeightBytes = 6;

}  // namespace

SgSkinData::~SgSkinData() = default;

void SgSkinData::SetPartition(SgSkinPartition* partition) { partition_ = partition; }

void SgSkinData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t boneCount = 0;
    // The bone count goes to CheckCount together with the smallest bone record size before any
    // vector is sized from it; the weight counts are handled the same way.
    if (!skinTransform_.LoadFromStream(stream) || !stream.ReadUInt32(boneCount) ||
        !stream.CheckCount(boneCount, kMinBoneBytes)) {
        return;
    }
    if (stream.GetVersion() >= kPartitionLinkVersion && !stream.ReadLinkId()) {
        return;
    }
    // Bones are cleared only after the header reads succeed; a failure inside the loop leaves
    // bones_ holding just the bones read in full before it.
    bones_.clear();
    for (std::uint32_t b = 0; b < boneCount; ++b) {
        BoneData bone;
        std::uint16_t weightCount = 0;
        if (!bone.skinToBone.LoadFromStream(stream) || !bone.bound.LoadFromStream(stream) ||
            !stream.ReadUInt16(weightCount) || !stream.CheckCount(weightCount, kWeightBytes)) {
            return;
        }
        bone.weights.resize(weightCount);
        for (VertexWeight& weight : bone.weights) {
            if (!stream.ReadUInt16(weight.vertex) || !stream.ReadFloat(weight.weight)) {
                return;
            }
            if (!std::isfinite(weight.weight)) {
                stream.Fail("SgSkinData: a vertex weight is not a finite number");
                return;
            }
        }
        bones_.push_back(std::move(bone));
    }
}

void SgSkinData::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    if (stream.GetVersion() < kPartitionLinkVersion || stream.HasFailed()) {
        return;
    }
    partition_ = stream.ResolveNextLink<SgSkinPartition>();
    // Dropping the partition after the failure keeps a partition that names bones beyond the
    // loaded count from being used with this data.
    if (partition_ && !partition_->BonesBelow(GetBoneCount())) {
        stream.Fail("SgSkinData: its partition names a bone beyond the bone count");
        partition_ = nullptr;
    }
}

bool SgSkinData::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    if (partition_) {
        partition_->RegisterForSave(stream);
    }
    return true;
}

void SgSkinData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    skinTransform_.SaveToStream(stream);
    stream.WriteUInt32(GetBoneCount());
    stream.WriteLinkId(partition_.Get());
    for (const BoneData& bone : bones_) {
        bone.skinToBone.SaveToStream(stream);
        bone.bound.SaveToStream(stream);
        stream.WriteUInt16(static_cast<std::uint16_t>(bone.weights.size()));
        for (const VertexWeight& weight : bone.weights) {
            stream.WriteUInt16(weight.vertex);
            stream.WriteFloat(weight.weight);
        }
    }
}

bool SgSkinData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSkinData*>(other);
    if (skinTransform_ != o->skinTransform_ || bones_.size() != o->bones_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& a = bones_[i];
        const BoneData& b = o->bones_[i];
        // Weights are compared element by element through the defaulted VertexWeight equality, so
        // the same weights in a different order count as different.
        if (a.skinToBone != b.skinToBone || a.bound != b.bound || a.weights != b.weights) {
            return false;
        }
    }
    // The partitions must either both be absent or both be present and compare equal.
    if ((partition_ == nullptr) != (o->partition_ == nullptr)) {
        return false;
    }
    return !partition_ || partition_->IsEqualTo(o->partition_.Get());
}

void SgSkinData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
