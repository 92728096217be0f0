#pragma once
// A node that shows one child chosen by index (-1: none). With "update only active" set (the
// default) only that child is updated, drawn and collided; a stamp per child remembers the update
// at which the child was last brought up to date, so a child that becomes active between updates is
// updated when it is first drawn. With the flag clear it behaves as a plain node.

#include <cstdint>
#include <vector>

#include "engine/core/scene/SgNode.h"

class SgSwitchNode : public SgNode {
    SG_DECLARE_CLASS(SgSwitchNode, SgNode)

public:
    // Flag bit 5.
    static constexpr std::uint16_t kUpdateOnlyActiveBit = kNodeKindBit5;

    // Index -1, update counter 1, update only active.
    SgSwitchNode();

    // The active child's index; -1 (or an index without a child) selects nothing.
    std::int32_t GetIndex() const { return index_; }
    void SetIndex(std::int32_t index) { index_ = index; }
    // The active child, or null.
    SgAVObject* GetActiveChild() const;
    bool GetUpdateOnlyActive() const { return (GetFlags() & kUpdateOnlyActiveBit) != 0; }
    void SetUpdateOnlyActive(bool on);
    // Update counter and the stamp of a child (0 for an index without one).
    std::uint32_t GetUpdateCounter() const { return updateCounter_; }
    std::uint32_t GetChildStamp(std::uint32_t index) const { return index < stamps_.size() ? stamps_[index] : 0; }

    // --- Child changes: each resets the counter to 1 so that the changed slots' stamps (0) are
    // out of date, then runs the node's operation. ---
    bool AttachChild(SgAVObject* child, bool useFirstFreeSlot = false) override;
    SgPointer<SgAVObject> DetachChild(SgAVObject* child) override;
    SgPointer<SgAVObject> DetachChildAt(std::uint32_t index) override;
    SgPointer<SgAVObject> SetAt(std::uint32_t index, SgAVObject* child) override;

    // --- Traversals (the node's operations when update only active is clear) ---
    // Own controller step, then the active child's.
    void UpdateControllers(float time) override;
    // Remembers time and flag, advances the counter; with an active index: own controllers (when
    // asked), world transform, the active child's downward update, its stamp, and its bound and
    // has-bound flag copied. Index -1 updates nothing at all.
    void UpdateDownward(float time, bool updateControllers) override;
    // Bound and has-bound flag of the active child (flag cleared without one).
    void UpdateWorldBound() override;
    // Culls the active child, first updating it when its stamp is out of date.
    void OnVisible(SgCamera& camera) override;
    // The other side is tested against the active child only.
    bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other) override;
    int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                       const SgCollisionParticipant& other) override;
    // The node's pick, except that below the bound only the active child is asked (none without
    // one).
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) override;

    // --- Engine object operations ---
    SgObject* CreateClone() override;
    // Record after the SgNode part: index (signed 32 bits).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgNode test, equal index and equal update-only-active flag.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgNode lines, "--- SgSwitchNode ---", "m_iIndex" and "m_bUpdateOnlyActive".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgSwitchNode* copy);
    // The active child when the index selects one (0 <= index < array size, slot not empty).
    SgAVObject* SelectedChild() const;
    // The switch part of the visibility pass: update the active child when stale, then cull it.
    void CullActiveChild(SgCamera& camera);
    // Runs the other side's collision operation against `child` standing in for this node.
    int CollideWithChild(bool find, SgAVObject* child, float timeStep, const SgCollisionParticipant& self,
                         const SgCollisionParticipant& other);
    float GetLastUpdateTime() const { return lastTime_; }
    bool GetLastUpdateControllers() const { return lastUpdateControllers_; }

private:
    // The stamp of a slot below the array size (the stamps grow with the slots).
    std::uint32_t& StampOf(std::uint32_t index);

    std::int32_t index_ = -1;
    float lastTime_ = 0.0f;
    std::uint32_t updateCounter_ = 1;
    std::vector<std::uint32_t> stamps_;
    bool lastUpdateControllers_ = true;
};
