/*
 * Shows one child chosen by index. With the update-only-active flag set, the traversals,
 * collisions and picks reach only that child. UpdateDownward advances a counter and stamps the
 * active child with it. CullActiveChild compares that stamp and, when they differ, replays the
 * last update's time and controller flag before culling. The child-change overrides reset the
 * counter to 1 and zero the stamps of the changed slots, so those children count as out of date.
 * When the flag is clear, every traversal falls through to SgNode.
 */
#include "engine/core/scene/SgSwitchNode.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"

// Sets the bit on top of the flags the base constructor left.
SgSwitchNode::SgSwitchNode() { SetFlags(static_cast<std::uint16_t>(GetFlags() | kUpdateOnlyActiveBit)); }

void SgSwitchNode::SetUpdateOnlyActive(bool on) {
    SetFlags(
        static_cast<std::uint16_t>(on ? (GetFlags() | kUpdateOnlyActiveBit) : (GetFlags() & ~kUpdateOnlyActiveBit)));
}

SgAVObject* SgSwitchNode::SelectedChild() const {
    // A negative index never reaches GetAt.
    return index_ >= 0 ? GetAt(static_cast<std::uint32_t>(index_)) : nullptr;
}

SgAVObject* SgSwitchNode::GetActiveChild() const { return SelectedChild(); }

// Grows with zero stamps. Once the counter has been advanced past 1, a zero stamp differs from it,
// so a slot filled in this way is updated at its next cull.
std::uint32_t& SgSwitchNode::StampOf(std::uint32_t index) {
    if (index >= stamps_.size()) {
        stamps_.resize(index + 1, 0);
    }
    return stamps_[index];
}

// --- Child changes ----------------------------------------------------------------------------------

bool SgSwitchNode::AttachChild(SgAVObject* child, bool useFirstFreeSlot) {
    // Reset before the base call, so it happens even when the attach fails.
    updateCounter_ = 1;
    if (!SgNode::AttachChild(child, useFirstFreeSlot)) {
        return false;
    }
    // The stamp array follows the slot array. Every slot that now holds the child is zeroed,
    // including a reused free slot whose old stamp would otherwise remain.
    stamps_.resize(GetArrayCount(), 0);
    for (std::uint32_t i = 0; i < GetArrayCount(); ++i) {
        if (GetAt(i) == child) {
            stamps_[i] = 0;
        }
    }
    return true;
}

SgPointer<SgAVObject> SgSwitchNode::DetachChild(SgAVObject* child) {
    // A null child is never searched for. Only the first slot holding the child is detached.
    for (std::uint32_t i = 0; child != nullptr && i < GetArrayCount(); ++i) {
        if (GetAt(i) == child) {
            return DetachChildAt(i);
        }
    }
    return nullptr;
}

SgPointer<SgAVObject> SgSwitchNode::DetachChildAt(std::uint32_t index) {
    updateCounter_ = 1;
    SgPointer<SgAVObject> child = SgNode::DetachChildAt(index);
    // Zeroed before the resize, so a slot that survives a shrink keeps no stale stamp.
    if (index < stamps_.size()) {
        stamps_[index] = 0;
    }
    stamps_.resize(GetArrayCount(), 0);
    return child;
}

SgPointer<SgAVObject> SgSwitchNode::SetAt(std::uint32_t index, SgAVObject* child) {
    updateCounter_ = 1;
    SgPointer<SgAVObject> previous = SgNode::SetAt(index, child);
    // Sized by the node's own array, so the stamps never outgrow the slots the node could make.
    stamps_.resize(GetArrayCount(), 0);
    if (index < stamps_.size()) {
        stamps_[index] = 0;
    }
    return previous;
}

// --- Traversals -------------------------------------------------------------------------------------

void SgSwitchNode::UpdateControllers(float time) {
    // With the flag clear, all children are stepped as in a plain node.
    if (!GetUpdateOnlyActive()) {
        SgNode::UpdateControllers(time);
        return;
    }
    // Index -1 skips even this node's own controllers.
    if (index_ < 0) {
        return;
    }
    // The SgAVObject step covers this node alone and bypasses SgNode's pass over every child.
    SgAVObject::UpdateControllers(time);
    if (const SgPointer<SgAVObject> child = SelectedChild()) {
        child->UpdateControllers(time);
    }
}

void SgSwitchNode::UpdateDownward(float time, bool updateControllers) {
    // Recorded even when the flag is clear, because CullActiveChild replays these values for a
    // late update.
    lastTime_ = time;
    lastUpdateControllers_ = updateControllers;
    if (!GetUpdateOnlyActive()) {
        SgNode::UpdateDownward(time, updateControllers);
        return;
    }
    // Advanced even for index -1, so every stamp is out of date afterwards. Example: the counter
    // goes from 1 to 2, and a child later selected with stamp 1 is updated at its first cull.
    ++updateCounter_;
    if (index_ < 0) {
        return;
    }
    if (updateControllers) {
        SgAVObject::UpdateControllers(time);
    }
    ComputeWorldTransform();
    if (const SgPointer<SgAVObject> child = SelectedChild()) {
        child->UpdateDownward(time, updateControllers);
        // Stamped only after the child's update has run.
        StampOf(static_cast<std::uint32_t>(index_)) = updateCounter_;
        const bool hasBound = child->HasBound();
        // When the index selects no child, the bound and the has-bound flag keep their previous
        // values.
        SetFlags(static_cast<std::uint16_t>(hasBound ? (GetFlags() | kHasBoundBit) : (GetFlags() & ~kHasBoundBit)));
        // Copied even when the child has no bound of its own.
        WorldBound() = child->GetWorldBound();
    }
}

void SgSwitchNode::UpdateWorldBound() {
    if (!GetUpdateOnlyActive()) {
        SgNode::UpdateWorldBound();
        return;
    }
    // Without a bounded active child, the flag is cleared but the old bound value stays in place.
    const SgAVObject* child = SelectedChild();
    if (child != nullptr && child->HasBound()) {
        WorldBound() = child->GetWorldBound();
        SetFlags(static_cast<std::uint16_t>(GetFlags() | kHasBoundBit));
    } else {
        SetFlags(static_cast<std::uint16_t>(GetFlags() & ~kHasBoundBit));
    }
}

void SgSwitchNode::OnVisible(SgCamera& camera) {
    if (!GetUpdateOnlyActive()) {
        SgNode::OnVisible(camera);
        return;
    }
    CullActiveChild(camera);
}

void SgSwitchNode::CullActiveChild(SgCamera& camera) {
    // Held: drawing may run game code that detaches children.
    const SgPointer<SgAVObject> child = SelectedChild();
    if (!child) {
        return;
    }
    // StampOf grows the stamps when they are shorter than the slots. The new stamp is 0, which
    // counts as out of date.
    std::uint32_t& stamp = StampOf(static_cast<std::uint32_t>(index_));
    if (stamp != updateCounter_) {
        // Became active after the last update: bring its world data up to date first.
        stamp = updateCounter_;
        // Replays the time and controller flag of the last UpdateDownward, not the current
        // frame's.
        child->UpdateDownward(lastTime_, lastUpdateControllers_);
    }
    child->Cull(camera);
}

int SgSwitchNode::CollideWithChild(bool find, SgAVObject* child, float timeStep, const SgCollisionParticipant& self,
                                   const SgCollisionParticipant& other) {
    // No active child, or no geometry on the other side, means no collision: 0, which the callers
    // read as false.
    if (child == nullptr || other.geometry == nullptr) {
        return 0;
    }
    // This node's participant, with the active child standing in as its geometry.
    SgCollisionParticipant part = self;
    part.geometry = child;
    const SgPointer<SgAVObject> otherObject = other.geometry;
    // The roles are swapped: the other side's operation runs with itself first and this part
    // second. Its object is held for the duration of the call.
    return find ? otherObject->FindCollisions(timeStep, other, part)
                : (otherObject->TestCollisions(timeStep, other, part) ? 1 : 0);
}

bool SgSwitchNode::TestCollisions(float timeStep, const SgCollisionParticipant& self,
                                  const SgCollisionParticipant& other) {
    if (!GetUpdateOnlyActive()) {
        return SgNode::TestCollisions(timeStep, self, other);
    }
    return CollideWithChild(false, SelectedChild(), timeStep, self, other) != 0;
}

int SgSwitchNode::FindCollisions(float timeStep, const SgCollisionParticipant& self,
                                 const SgCollisionParticipant& other) {
    if (!GetUpdateOnlyActive()) {
        return SgNode::FindCollisions(timeStep, self, other);
    }
    return CollideWithChild(true, SelectedChild(), timeStep, self, other);
}

bool SgSwitchNode::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
    if (!GetUpdateOnlyActive()) {
        return SgNode::FindIntersections(origin, direction, picker);
    }
    // App-culling counts only when the picker observes it. A ray that misses the bound ends the
    // pick.
    if ((picker.observeAppCulled && GetAppCulled()) || !RayHitsWorldBound(origin, direction)) {
        return false;
    }
    // A bound-only, first-hit pick records this node itself and returns true, even when no child
    // is active.
    if (picker.intersectMode == SgScenePicker::BOUND_ONLY && picker.pickMode == SgScenePicker::FIND_FIRST) {
        picker.AddHit(new SgPickHit(this), true);
        return true;
    }
    SgAVObject* child = SelectedChild();
    if (child == nullptr) {
        return false;
    }
    // A picker that stops at the first hit and already has one returns true without asking the
    // child.
    if (picker.StopsAtFirstHit() && picker.GetHitCount() > 0) {
        return true;
    }
    return child->FindIntersections(origin, direction, picker);
}

// --- Engine object operations -----------------------------------------------------------------------

SgObject* SgSwitchNode::CreateClone() {
    auto* copy = new SgSwitchNode;
    CopyMembersTo(copy);
    return copy;
}

void SgSwitchNode::CopyMembersTo(SgSwitchNode* copy) {
    SgNode::CopyMembersTo(copy);
    // The counter and stamps are not copied. The copy starts at counter 1 with no stamps, so its
    // active child is updated at its first cull unless an UpdateDownward reaches it first.
    copy->index_ = index_;
}

void SgSwitchNode::LoadFromStream(SgStream& stream) {
    SgNode::LoadFromStream(stream);
    stream.ReadInt32(index_);
}

void SgSwitchNode::SaveToStream(SgStream& stream) {
    SgNode::SaveToStream(stream);
    stream.WriteInt32(index_);
}

bool SgSwitchNode::IsEqualTo(const SgObject* other) const {
    if (!SgNode::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSwitchNode*>(other);
    // The flag is compared alongside the index.
    return index_ == o->index_ && GetUpdateOnlyActive() == o->GetUpdateOnlyActive();
}

void SgSwitchNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringI32("m_iIndex", index_));
    lines.push_back(SgViewerStringBool("m_bUpdateOnlyActive", GetUpdateOnlyActive()));
}
