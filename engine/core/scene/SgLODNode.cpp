/*
 * Chooses one child of a switch node by camera distance. ComputeWorldTransform caches the world
 * centre and the squared, scaled range limits, and OnVisible reads only those cached values. A new
 * centre or new ranges therefore take effect only after the next transform update. Collision
 * queries visit either the selected child alone or every child. Loading accepts both the older
 * range record with three extra floats and the current one; saving always writes the current one.
 */
#include "engine/core/scene/SgLODNode.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgCamera.h"

// The single default range is [0, 0), which holds no distance, so SelectIndex returns -1 until a
// range is set.
SgLODNode::SgLODNode() : ranges_(1) { SetIndex(0); }

void SgLODNode::SetRangeCount(std::uint32_t count) { ranges_.resize(count); }

void SgLODNode::SetRange(std::uint32_t index, float nearDistance, float farDistance) {
    if (index < ranges_.size()) {
        ranges_[index].nearDistance = nearDistance;
        ranges_[index].farDistance = farDistance;
    }
}

std::int32_t SgLODNode::SelectIndex(float distanceSquared) const {
    // Only indices below both the child count and the range count can be chosen; extra ranges or
    // extra children are ignored.
    const std::uint32_t usable = std::min(GetArrayCount(), GetRangeCount());
    // Scans from the highest index down, so the highest overlapping band wins. Example: squared
    // bands [0, 100) and [25, 400) with distance squared 49 check index 1 first, and 25 <= 49 <
    // 400 returns 1.
    for (std::uint32_t i = usable; i-- > 0;) {
        const Range& range = ranges_[i];
        if (range.worldNearSquared <= distanceSquared && distanceSquared < range.worldFarSquared) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void SgLODNode::ComputeWorldTransform() {
    SgSwitchNode::ComputeWorldTransform();
    const float scale = GetWorldScale();
    // The local centre is scaled, rotated and translated into world space, the same way the node's
    // own geometry is placed.
    worldCenter_ = GetWorldTranslation() + GetWorldRotation() * (center_ * scale);
    const std::uint32_t usable = std::min(GetArrayCount(), GetRangeCount());
    for (std::uint32_t i = 0; i < usable; ++i) {
        Range& range = ranges_[i];
        const float nearWorld = range.nearDistance * scale;
        const float farWorld = range.farDistance * scale;
        // Squared limits let OnVisible compare against a squared length without a square root.
        // Ranges at or beyond the usable count keep their old world values.
        range.worldNearSquared = nearWorld * nearWorld;
        range.worldFarSquared = farWorld * farWorld;
    }
}

void SgLODNode::OnVisible(SgCamera& camera) {
    const float adjust = camera.GetLODAdjust();
    // Multiplying by the adjust squared scales the true distance: an adjust of 2 selects as if the
    // camera were twice as far away.
    const float distanceSquared = SgVec3::SquaredLength(worldCenter_ - camera.GetWorldLocation()) * adjust * adjust;
    SetIndex(SelectIndex(distanceSquared));
    SgSwitchNode::OnVisible(camera);
}

int SgLODNode::CollideChildren(bool find, float timeStep, const SgCollisionParticipant& self,
                               const SgCollisionParticipant& other) {
    if (GetUpdateOnlyActive()) {
        // Only the selected child takes part in the collision query.
        return CollideWithChild(find, SelectedChild(), timeStep, self, other);
    }
    for (std::uint32_t i = 0; i < GetArrayCount(); ++i) {
        if (const SgPointer<SgAVObject> child = GetAt(i)) {
            // The first child that reports anything ends the loop with 1, even for FindCollisions,
            // which could return a larger count.
            if (CollideWithChild(find, child, timeStep, self, other) != 0) {
                return 1;
            }
        }
    }
    return 0;
}

bool SgLODNode::TestCollisions(float timeStep, const SgCollisionParticipant& self,
                               const SgCollisionParticipant& other) {
    return CollideChildren(false, timeStep, self, other) != 0;
}

int SgLODNode::FindCollisions(float timeStep, const SgCollisionParticipant& self, const SgCollisionParticipant& other) {
    return CollideChildren(true, timeStep, self, other);
}

SgObject* SgLODNode::CreateClone() {
    auto* copy = new SgLODNode;
    CopyMembersTo(copy);
    return copy;
}

void SgLODNode::CopyMembersTo(SgLODNode* copy) {
    SgSwitchNode::CopyMembersTo(copy);
    copy->center_ = center_;
    copy->worldCenter_ = worldCenter_;
    copy->ranges_ = ranges_;
}

void SgLODNode::LoadFromStream(SgStream& stream) {
    SgSwitchNode::LoadFromStream(stream);
    const bool hasCenter = stream.GetVersion() >= kCenterVersion;
    if (hasCenter) {
        center_.LoadFromStream(stream);
    }
    std::uint32_t count = 0;
    // Bytes per range record for CheckCount: near and far only (8) in the current form, plus three
    // ignored floats (20) in the older form.
    const std::size_t rangeSize = hasCenter ? 2 * sizeof(float) : 5 * sizeof(float);
    // If the count cannot be read or the stream cannot hold that many records, the previous ranges
    // are left untouched.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, rangeSize)) {
        return;
    }
    // Grown as the ranges arrive: an input of unknown size cannot vouch for the count beforehand.
    ranges_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Range range;
        if (!stream.ReadFloat(range.nearDistance) || !stream.ReadFloat(range.farDistance)) {
            return;
        }
        for (int extra = 0; !hasCenter && extra < 3; ++extra) {
            float ignored = 0.0f;
            if (!stream.ReadFloat(ignored)) {
                return;
            }
        }
        ranges_.push_back(range);
    }
}

void SgLODNode::SaveToStream(SgStream& stream) {
    SgSwitchNode::SaveToStream(stream);
    // Always writes the centre, that is the current record form; the squared world values are not
    // saved because the next transform update recomputes them.
    center_.SaveToStream(stream);
    stream.WriteUInt32(GetRangeCount());
    for (const Range& range : ranges_) {
        stream.WriteFloat(range.nearDistance);
        stream.WriteFloat(range.farDistance);
    }
}

bool SgLODNode::IsEqualTo(const SgObject* other) const {
    if (!SgSwitchNode::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgLODNode*>(other);
    // Only the stored centre and the near and far limits count; the world centre and squared world
    // values are left out, since they depend on the transform.
    if (center_ != o->center_ || ranges_.size() != o->ranges_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        if (ranges_[i].nearDistance != o->ranges_[i].nearDistance ||
            ranges_[i].farDistance != o->ranges_[i].farDistance) {
            return false;
        }
    }
    return true;
}

void SgLODNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgSwitchNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringVector3("m_kCenter", center_));
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const Range& r = ranges_[i];
        char label[32];
        std::snprintf(label, sizeof(label), "range[%zu]", i);
        char value[160];
        std::snprintf(value, sizeof(value), "N=%g,WN^2=%g,F=%g,WF^2=%g", r.nearDistance, r.worldNearSquared,
                      r.farDistance, r.worldFarSquared);
        lines.push_back(SgViewerStringText(label, value));
    }
}
