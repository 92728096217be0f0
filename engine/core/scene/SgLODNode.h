#pragma once
// A switch node that chooses its child by the distance from the camera to its centre: range i
// (near <= distance < far) belongs to child i, and of overlapping ranges the higher index wins.
// Distances are compared squared, with the ranges scaled once per transform update.

#include <cstdint>
#include <vector>

#include "engine/core/scene/SgSwitchNode.h"

class SgLODNode : public SgSwitchNode {
    SG_DECLARE_CLASS(SgLODNode, SgSwitchNode)

public:
    // One distance band; the squared world values follow from near and far at the next transform
    // update.
    struct Range {
        float nearDistance = 0.0f;
        float farDistance = 0.0f;
        float worldNearSquared = 0.0f;
        float worldFarSquared = 0.0f;
    };

    // File versions that change the record: the centre is stored from 3.3.0.1 on, and up to
    // 3.3.0.0 every range carries three more floats.
    static constexpr std::uint32_t kCenterVersion = 0x03030001;

    // Centre zero, one range [0, 0), index 0.
    SgLODNode();

    const SgVector3& GetCenter() const { return center_; }
    void SetCenter(const SgVector3& center) { center_ = center; }
    const SgVector3& GetWorldCenter() const { return worldCenter_; }
    std::uint32_t GetRangeCount() const { return static_cast<std::uint32_t>(ranges_.size()); }
    // Keeps the first min(old, n) ranges; new ones are [0, 0).
    void SetRangeCount(std::uint32_t count);
    // The range at an index below the count (a [0, 0) range otherwise).
    Range GetRange(std::uint32_t index) const { return index < ranges_.size() ? ranges_[index] : Range{}; }
    // Sets near and far of a range below the count; nothing otherwise.
    void SetRange(std::uint32_t index, float nearDistance, float farDistance);

    // The squared camera distance (times the camera's LOD adjust squared) and the index it
    // selects: the highest i below both the child count and the range count whose band holds it,
    // or -1.
    std::int32_t SelectIndex(float distanceSquared) const;

    // The scene-graph object step, then the world centre and the squared world ranges.
    void ComputeWorldTransform() override;
    // Selects the index for the camera, then the switch node's visibility pass.
    void OnVisible(SgCamera& camera) override;
    // With update only active clear every child is tested; else the current one only.
    bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other) override;
    int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                       const SgCollisionParticipant& other) override;

    SgObject* CreateClone() override;
    // Record after the switch node part: centre (3 floats, from 3.3.0.1 on), range count, then
    // near and far per range (and three ignored floats per range up to 3.3.0.0). Saving writes
    // the current form.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The switch test, equal centres, range counts and near and far of every range.
    bool IsEqualTo(const SgObject* other) const override;
    // The switch lines, "--- SgLODNode ---", "m_kCenter" and one "range[i]" line per range.
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgLODNode* copy);

private:
    int CollideChildren(bool find, float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other);

    SgVector3 center_;
    SgVector3 worldCenter_;
    std::vector<Range> ranges_;
};
