#pragma once
// Binds skin data to nodes of one scene: the root parent and one node per bone. It belongs to one
// geometry; clones get their own instance bound to the cloned nodes. The nodes are not counted
// (the scene keeps them alive, and the bones are usually ancestors of the geometry); a node that
// goes away while an instance names it is forgotten by the instance, which then treats it as
// missing.

#include <cstdint>
#include <vector>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/skin/SgSkinData.h"

class SgAVObject;
class SgSphereBound;
class SgVector3;

class SgSkinInstance : public SgObject {
    SG_DECLARE_CLASS(SgSkinInstance, SgObject)

public:
    SgSkinInstance() = default;
    // The instance of `data` bound to `rootParent` and `bones` (one per bone of the data; missing
    // entries stay null).
    SgSkinInstance(SgSkinData* data, SgAVObject* rootParent, const std::vector<SgAVObject*>& bones);
    ~SgSkinInstance() override;

    SgSkinData* GetSkinData() const { return data_.Get(); }
    SgAVObject* GetRootParent() const { return rootParent_; }
    void SetRootParent(SgAVObject* root);
    // One entry per bone of the skin data; an entry may be null.
    const std::vector<SgAVObject*>& GetBones() const { return bones_; }
    void SetBone(std::uint32_t index, SgAVObject* bone);
    std::uint32_t GetDeformStamp() const { return deformStamp_; }
    void SetDeformStamp(std::uint32_t stamp) { deformStamp_ = stamp; }

    // The skinned mesh's bound in its model space: every bone's bound brought through the inverse
    // root-parent transform, the skin transform and the bone's world transform, merged. False (and
    // nothing written) without skin data, root parent or any bone.
    bool ComputeModelBound(SgSphereBound& bound) const;

    // Software skinning: for each bone, M = (skin transform after the inverse root-parent world
    // transform) * bone world transform * skin-to-bone transform; each weight (vertex i, w) adds
    // w * M(p[i]) to the destination position and, when both normal pointers are given,
    // w * rotation(M) * n[i] to the destination normal, which are normalised at the end.
    // Destinations advance by `strideBytes` per vertex (interleaved buffers). Weights of vertices
    // at or beyond `vertexCount` and bones without a node are skipped; weights are not
    // renormalised.
    void DeformVertices(const SgVector3* sourcePositions, const SgVector3* sourceNormals, std::uint32_t vertexCount,
                        SgVector3* destinationPositions, SgVector3* destinationNormals,
                        std::uint32_t strideBytes) const;

    // Called when a scene object goes away: every instance forgets it.
    static void ForgetNode(const SgAVObject* node);

    // --- Engine object operations ---
    // A new instance over the same skin data; its nodes are set by FixupClone.
    SgObject* CreateClone() override;
    // The clone's root parent and bones become their clones where this clone operation made them.
    void FixupClone() override;
    // Record after the SgObject part: skin data link id, root parent link id, bone count (u32) and
    // the bones' link ids.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the data and the root parent, then min(stored, data's) bones; the rest stay null.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject parts and equal skin data; the nodes are not compared.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    void Watch(const SgAVObject* node);
    void Unwatch(const SgAVObject* node);
    void UnwatchAll();

    SgPointer<SgSkinData> data_;
    SgAVObject* rootParent_ = nullptr;
    std::vector<SgAVObject*> bones_;
    std::uint32_t deformStamp_ = 0xFFFFFFFFu;
};
