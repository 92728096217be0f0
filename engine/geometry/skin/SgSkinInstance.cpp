/*
 * Binds shared skin data to scene nodes, a root parent and one node per bone, to compute a
 * model-space bound and to blend source vertices into deformed positions and normals. The nodes
 * are named, not owned. Every pointer set through SetRootParent or SetBone is therefore also
 * registered in a process-wide node-to-skin multimap, and ForgetNode nulls each skin's references
 * when a node goes away. Loading only reads link ids, and LinkFromStream then resolves the data,
 * root and bones in the same order. Cloning copies the data pointer first and remaps the nodes
 * later in FixupClone.
 */
#include "engine/geometry/skin/SgSkinInstance.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/geometry/shape/SgVertexRoutines.h"
#include "engine/geometry/skin/SgSkinData.h"

namespace {

// Which instances name which nodes, so that a node going away can be forgotten by them. Scenes
// may be loaded on other threads, hence the lock; it is taken only while skins exist.
struct Watchers {
    std::mutex lock;
    // Holds one entry per reference held: a skin that names the same node as root and as a bone
    // has two entries, each removed by its own Unwatch.
    std::unordered_multimap<const SgAVObject*, SgSkinInstance*> byNode;
    // Entries in the map, readable without the lock so that scenes without skins pay nothing.
    std::atomic<std::size_t> count{0};
};

Watchers& GetWatchers() {
    static Watchers* watchers = new Watchers;  // outlives every static object that may hold a node
    return *watchers;
}

SgVector3& SkinVertexAt(SgVector3* base, std::uint32_t index, std::uint32_t strideBytes) {
    return *reinterpret_cast<SgVector3*>(reinterpret_cast<std::uint8_t*>(base) +
                                         static_cast<std::size_t>(index) * strideBytes);
}

}  // namespace

SgSkinInstance::SgSkinInstance(SgSkinData* data, SgAVObject* rootParent, const std::vector<SgAVObject*>& bones)
    : data_(data) {
    SetRootParent(rootParent);
    // The array is sized from the data's bone count, not from bones, so extra nodes are ignored
    // and missing ones stay null.
    bones_.assign(data != nullptr ? data->GetBoneCount() : 0, nullptr);
    for (std::size_t i = 0; i < bones.size() && i < bones_.size(); ++i) {
        SetBone(static_cast<std::uint32_t>(i), bones[i]);
    }
}

// Removing every entry here means ForgetNode never reaches a destroyed skin.
SgSkinInstance::~SgSkinInstance() { UnwatchAll(); }

void SgSkinInstance::Watch(const SgAVObject* node) {
    if (node != nullptr) {
        Watchers& watchers = GetWatchers();
        std::lock_guard guard(watchers.lock);
        watchers.byNode.emplace(node, this);
        // count mirrors the map size after each change made under the lock, so ForgetNode can skip
        // the lock while no skin watches anything.
        watchers.count.store(watchers.byNode.size(), std::memory_order_relaxed);
    }
}

void SgSkinInstance::Unwatch(const SgAVObject* node) {
    if (node == nullptr) {
        return;
    }
    Watchers& watchers = GetWatchers();
    std::lock_guard guard(watchers.lock);
    auto [first, last] = watchers.byNode.equal_range(node);
    for (auto it = first; it != last; ++it) {
        if (it->second == this) {
            // Only one matching entry is erased, since each Watch call added exactly one;
            // returning right away also avoids advancing the erased iterator.
            watchers.byNode.erase(it);
            watchers.count.store(watchers.byNode.size(), std::memory_order_relaxed);
            return;
        }
    }
}

void SgSkinInstance::UnwatchAll() {
    Unwatch(rootParent_);
    for (SgAVObject* bone : bones_) {
        Unwatch(bone);
    }
    // The pointers are cleared after unwatching, and the skin holds no bone slots until they are
    // assigned again.
    rootParent_ = nullptr;
    bones_.clear();
}

void SgSkinInstance::ForgetNode(const SgAVObject* node) {
    Watchers& watchers = GetWatchers();
    if (watchers.count.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard guard(watchers.lock);
    auto [first, last] = watchers.byNode.equal_range(node);
    // Every skin watching the node has all its references to it nulled; a skin listed twice is
    // simply visited twice.
    for (auto it = first; it != last; ++it) {
        SgSkinInstance* skin = it->second;
        if (skin->rootParent_ == node) {
            skin->rootParent_ = nullptr;
        }
        for (SgAVObject*& bone : skin->bones_) {
            if (bone == node) {
                bone = nullptr;
            }
        }
    }
    // All entries for the node are removed at once after the loop, because erasing inside it would
    // break the range being walked.
    watchers.byNode.erase(first, last);
    watchers.count.store(watchers.byNode.size(), std::memory_order_relaxed);
}

void SgSkinInstance::SetRootParent(SgAVObject* root) {
    // Unwatch runs before the overwrite so the old node's entry is removed while its pointer is
    // still known; Watch then adds the new one.
    Unwatch(rootParent_);
    rootParent_ = root;
    Watch(root);
}

void SgSkinInstance::SetBone(std::uint32_t index, SgAVObject* bone) {
    // Out-of-range indices are ignored, so the array keeps the length set from the data's bone
    // count.
    if (index >= bones_.size()) {
        return;
    }
    Unwatch(bones_[index]);
    bones_[index] = bone;
    Watch(bone);
}

bool SgSkinInstance::ComputeModelBound(SgSphereBound& bound) const {
    if (!data_ || rootParent_ == nullptr) {
        return false;
    }
    SgXform inverseRoot;
    rootParent_->GetWorldTransform().Invert(inverseRoot);
    // Combines the inverse of the root parent's world transform with the skin transform into the
    // one transform shared by every bone.
    const SgXform toModel = data_->GetSkinTransform() * inverseRoot;
    bool any = false;
    const std::vector<SgSkinData::BoneData>& bones = data_->GetBones();
    for (std::size_t i = 0; i < bones.size() && i < bones_.size(); ++i) {
        if (bones_[i] == nullptr) {
            continue;
        }
        SgSphereBound sphere;
        // Each bound bone's stored sphere is moved by the bone's world transform and then by
        // toModel. The result is false, with bound left untouched, when no bone is bound or when
        // data or root is missing.
        sphere.SetTransformed(bones[i].bound, toModel * bones_[i]->GetWorldTransform());
        if (!any) {
            bound = sphere;
            any = true;
        } else {
            bound.Merge(sphere);
        }
    }
    return any;
}

namespace {

// One bone's weighted contribution: S is the bone matrix's rotation times its scale, R its
// rotation, t its translation. Destinations are `stride` bytes apart.
template <bool kNormals>
void AccumulateBone(const SgSkinData::VertexWeight* weights, std::size_t weightCount, const float (&s)[3][3],
                    const float (&r)[3][3], const SgVector3& t, const SgVector3* positions, const SgVector3* normals,
                    std::uint32_t vertexCount, std::uint8_t* outPositions, std::uint8_t* outNormals,
                    std::size_t stride) {
    for (std::size_t k = 0; k < weightCount; ++k) {
        const std::uint32_t i = weights[k].vertex;
        if (i >= vertexCount) {
            continue;  // a weight naming a vertex the mesh does not have
        }
        const float w = weights[k].weight;
        const SgVector3 p = positions[i];
        // Sources are read packed while outputs use the stride, so only the destination layout may
        // be interleaved.
        auto* out = reinterpret_cast<float*>(outPositions + i * stride);
        out[0] += w * (s[0][0] * p.x + s[0][1] * p.y + s[0][2] * p.z + t.x);
        out[1] += w * (s[1][0] * p.x + s[1][1] * p.y + s[1][2] * p.z + t.y);
        out[2] += w * (s[2][0] * p.x + s[2][1] * p.y + s[2][2] * p.z + t.z);
        if constexpr (kNormals) {
            const SgVector3 n = normals[i];
            auto* outNormal = reinterpret_cast<float*>(outNormals + i * stride);
            outNormal[0] += w * (r[0][0] * n.x + r[0][1] * n.y + r[0][2] * n.z);
            outNormal[1] += w * (r[1][0] * n.x + r[1][1] * n.y + r[1][2] * n.z);
            outNormal[2] += w * (r[2][0] * n.x + r[2][1] * n.y + r[2][2] * n.z);
        }
    }
}

}  // namespace

void SgSkinInstance::DeformVertices(const SgVector3* sourcePositions, const SgVector3* sourceNormals,
                                    std::uint32_t vertexCount, SgVector3* destinationPositions,
                                    SgVector3* destinationNormals, std::uint32_t strideBytes) const {
    const bool withNormals = sourceNormals != nullptr && destinationNormals != nullptr;
    // Destinations are zeroed first because bones only add into them, so a vertex that no weight
    // names stays at the origin with a zero normal.
    if (strideBytes == sizeof(SgVector3)) {
        std::memset(static_cast<void*>(destinationPositions), 0, vertexCount * sizeof(SgVector3));
        if (withNormals) {
            std::memset(static_cast<void*>(destinationNormals), 0, vertexCount * sizeof(SgVector3));
        }
    } else {
        // Strided arrays are cleared one element at a time, so the bytes between vectors are left
        // untouched.
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            SkinVertexAt(destinationPositions, i, strideBytes) = SgVector3();
            if (withNormals) {
                SkinVertexAt(destinationNormals, i, strideBytes) = SgVector3();
            }
        }
    }
    // Without data or a root, the output stays all zero.
    if (!data_ || rootParent_ == nullptr) {
        return;
    }
    SgXform inverseRoot;
    rootParent_->GetWorldTransform().Invert(inverseRoot);
    const SgXform x = data_->GetSkinTransform() * inverseRoot;
    const std::vector<SgSkinData::BoneData>& bones = data_->GetBones();
    auto* outPositions = reinterpret_cast<std::uint8_t*>(destinationPositions);
    auto* outNormals = reinterpret_cast<std::uint8_t*>(destinationNormals);
    for (std::size_t b = 0; b < bones.size() && b < bones_.size(); ++b) {
        if (bones_[b] == nullptr) {
            continue;
        }
        // Combines skinToBone, the bone's world transform and the shared x into one transform per
        // bone.
        const SgXform m = x * bones_[b]->GetWorldTransform() * bones[b].skinToBone;
        float s[3][3];
        float r[3][3];
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                r[row][column] = m.rotation.GetEntry(row, column);
                // Positions use the scaled rotation and normals the bare rotation; the normals are
                // renormalised at the end.
                s[row][column] = r[row][column] * m.scale;
            }
        }
        const std::vector<SgSkinData::VertexWeight>& weights = bones[b].weights;
        // Example: weights 0.25 and 0.75 on one vertex give 0.25·M1·p + 0.75·M2·p, and weights
        // that do not sum to 1 scale the result to match.
        if (withNormals) {
            AccumulateBone<true>(weights.data(), weights.size(), s, r, m.translation, sourcePositions, sourceNormals,
                                 vertexCount, outPositions, outNormals, strideBytes);
        } else {
            AccumulateBone<false>(weights.data(), weights.size(), s, r, m.translation, sourcePositions, nullptr,
                                  vertexCount, outPositions, nullptr, strideBytes);
        }
    }
    if (withNormals) {
        // Blended normals are generally not unit length, so they are renormalised over the same
        // stride.
        SgNormalizeVectors(destinationNormals, vertexCount, strideBytes);
    }
}

// --- Engine object operations ----------------------------------------------------------------------

SgObject* SgSkinInstance::CreateClone() {
    auto* copy = new SgSkinInstance;
    // RecordClone lets FixupClone find this copy later; the node pointers are filled in there,
    // where cloneOf maps each one to its clone.
    RecordClone(this, copy);
    copy->data_ = data_;
    return copy;
}

void SgSkinInstance::FixupClone() {
    auto* copy = static_cast<SgSkinInstance*>(FindClone(this));
    if (copy == nullptr || copy == this) {
        return;
    }
    const auto cloneOf = [](SgAVObject* node) -> SgAVObject* {
        SgObject* clone = FindClone(node);
        // A node that was not cloned is kept as it is, so the copy can still name nodes outside
        // the clone.
        return clone != nullptr ? static_cast<SgAVObject*>(clone) : node;
    };
    // Clears anything the copy watched before, so the multimap holds exactly the new references.
    copy->UnwatchAll();
    copy->SetRootParent(rootParent_ != nullptr ? cloneOf(rootParent_) : nullptr);
    copy->bones_.assign(data_ ? data_->GetBoneCount() : 0, nullptr);
    for (std::size_t i = 0; i < copy->bones_.size() && i < bones_.size(); ++i) {
        if (bones_[i] != nullptr) {
            copy->SetBone(static_cast<std::uint32_t>(i), cloneOf(bones_[i]));
        }
    }
}

void SgSkinInstance::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t count = 0;
    // The root parent and the bones are named, not held (they are usually the geometry's ancestors).
    if (!stream.ReadLinkId() || !stream.ReadUncountedLinkId() || !stream.ReadUInt32(count) ||
        !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    // The bone count is kept in the link record so LinkFromStream can take it back as stored
    // before resolving the bone links.
    stream.GetLinkRecord().AddLinkId(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!stream.ReadUncountedLinkId()) {
            return;
        }
    }
}

void SgSkinInstance::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    if (stream.HasFailed()) {
        return;
    }
    data_ = stream.ResolveNextLink<SgSkinData>();
    SetRootParent(stream.ResolveNextLink<SgAVObject>());
    const std::uint32_t stored = stream.GetLinkRecord().TakeLinkId();
    const std::uint32_t count = data_ ? data_->GetBoneCount() : 0;
    // The old bones are unwatched before the array is replaced, because assign would lose the
    // pointers Unwatch needs.
    for (SgAVObject* bone : bones_) {
        Unwatch(bone);
    }
    bones_.assign(count, nullptr);
    // Every stored bone link is resolved, even past the data's bone count, so the later links stay
    // in step; only those within the count are kept.
    for (std::uint32_t i = 0; i < stored && stored != SgLinkIdNone && !stream.HasFailed(); ++i) {
        SgAVObject* bone = stream.ResolveNextLink<SgAVObject>();
        if (i < count) {
            SetBone(i, bone);
        }
    }
}

bool SgSkinInstance::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    // Registering the data, root and bones lets SaveToStream write link ids that name saved
    // objects.
    if (data_) {
        data_->RegisterForSave(stream);
    }
    if (rootParent_ != nullptr) {
        rootParent_->RegisterForSave(stream);
    }
    for (SgAVObject* bone : bones_) {
        if (bone != nullptr) {
            bone->RegisterForSave(stream);
        }
    }
    return true;
}

void SgSkinInstance::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
    stream.WriteLinkId(rootParent_);
    stream.WriteUInt32(static_cast<std::uint32_t>(bones_.size()));
    for (SgAVObject* bone : bones_) {
        stream.WriteLinkId(bone);
    }
}

bool SgSkinInstance::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSkinInstance*>(other);
    // Only the shared data is compared, not the root or the bones: two instances are equal when
    // both lack data or their data compares equal.
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgSkinInstance::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    if (rootParent_ != nullptr) {
        lines.push_back(SgViewerStringText("Root Parent", rootParent_->GetName()));
    }
    if (data_) {
        lines.push_back(SgViewerStringU32("Bone Count", data_->GetBoneCount()));
    }
}
