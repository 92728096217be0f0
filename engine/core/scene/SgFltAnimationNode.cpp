/*
 * Maps the last update time onto one child of a switch node. On each visibility pass the time is
 * wrapped into one period and scaled to a child index; when bouncing, the second half of the
 * period is folded back so the children run forth and back. The period is copied, streamed,
 * compared and listed after the switch node's own data. The bounce setting is kept as a bit in the
 * inherited node flags, not in a field of its own.
 */
#include "engine/core/scene/SgFltAnimationNode.h"

#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"

// Clears the bounce bit in the inherited flags word, so a new node starts without bouncing; the
// period takes its member default.
SgFltAnimationNode::SgFltAnimationNode() { SetBounce(false); }

void SgFltAnimationNode::SetBounce(bool on) {
    SetFlags(static_cast<std::uint16_t>(on ? (GetFlags() | kBounceBit) : (GetFlags() & ~kBounceBit)));
}

std::int32_t SgFltAnimationNode::IndexAtTime(float time, std::uint32_t childCount, std::int32_t current) const {
    // Written so that a NaN period also keeps the index.
    if (childCount == 0 || !(period_ > 0.0f)) {
        return current;
    }
    // fmod keeps the sign of `time`, so a negative time leaves a negative remainder; the next step
    // shifts it into [0, period). Example: time -0.25 with period 1 gives -0.25, then 0.75.
    float t = std::fmod(time, period_);
    if (t < 0.0f) {
        t += period_;
    }
    const float n = static_cast<float>(childCount);
    float steps = 0.0f;
    if (GetBounce()) {
        // Folding leaves t in [0, period/2], and doubling lets half a period cover all children.
        // Example: 4 children, period 2, t 1.5 folds to 0.5, giving steps 4 / 2 * 0.5 * 2 = 2, so
        // child 2.
        if (t > period_ * 0.5f) {
            t = period_ - t;
        }
        steps = n / period_ * t * 2.0f;
    } else {
        steps = n / period_ * t;
    }
    // A time that is not finite gives NaN steps: the first child.
    if (!(steps >= 0.0f)) {
        steps = 0.0f;
    }
    // At the turning point steps equals n: with 4 children and period 2, t 1.0 bouncing gives 4,
    // clamped to child 3.
    if (steps >= n) {
        return static_cast<std::int32_t>(childCount - 1);
    }
    // Truncates toward zero. Example without bounce: 4 children, period 2, t 1.5 gives steps 3, so
    // child 3.
    return static_cast<std::int32_t>(steps);
}

void SgFltAnimationNode::OnVisible(SgCamera& camera) {
    // With no children, IndexAtTime hands back the current index, so the switch keeps whatever it
    // had.
    SetIndex(IndexAtTime(GetLastUpdateTime(), GetArrayCount(), GetIndex()));
    SgSwitchNode::OnVisible(camera);
}

SgObject* SgFltAnimationNode::CreateClone() {
    auto* copy = new SgFltAnimationNode;
    CopyMembersTo(copy);
    return copy;
}

void SgFltAnimationNode::CopyMembersTo(SgFltAnimationNode* copy) {
    SgSwitchNode::CopyMembersTo(copy);
    copy->period_ = period_;
}

void SgFltAnimationNode::LoadFromStream(SgStream& stream) {
    SgSwitchNode::LoadFromStream(stream);
    stream.ReadFloat(period_);
}

void SgFltAnimationNode::SaveToStream(SgStream& stream) {
    SgSwitchNode::SaveToStream(stream);
    stream.WriteFloat(period_);
}

bool SgFltAnimationNode::IsEqualTo(const SgObject* other) const {
    if (!SgSwitchNode::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgFltAnimationNode*>(other);
    return period_ == o->period_ && GetBounce() == o->GetBounce();
}

void SgFltAnimationNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgSwitchNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fPeriod", period_));
    lines.push_back(SgViewerStringBool("m_bBounce", GetBounce()));
}
