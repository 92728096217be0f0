#pragma once
// A switch node that steps through its children over time: each draw picks the child for the last
// update time, one pass over all children per period, or forth and back when bouncing.

#include "engine/core/scene/SgSwitchNode.h"

class SgFltAnimationNode : public SgSwitchNode {
    SG_DECLARE_CLASS(SgFltAnimationNode, SgSwitchNode)

public:
    // Flag bit 6.
    static constexpr std::uint16_t kBounceBit = kNodeKindBit6;

    // Period 1 second, no bounce.
    SgFltAnimationNode();

    // Seconds for one pass over all children.
    float GetPeriod() const { return period_; }
    void SetPeriod(float period) { period_ = period; }
    bool GetBounce() const { return (GetFlags() & kBounceBit) != 0; }
    void SetBounce(bool on);

    // The index for time `time` over `childCount` children; `current` when there are no children
    // or the period is not above 0.
    std::int32_t IndexAtTime(float time, std::uint32_t childCount, std::int32_t current) const;

    // Picks the index for the last update time, then the switch node's visibility pass.
    void OnVisible(SgCamera& camera) override;

    SgObject* CreateClone() override;
    // Record after the switch node part: period (float).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The switch test, equal period and equal bounce flag.
    bool IsEqualTo(const SgObject* other) const override;
    // The switch lines, "--- SgFltAnimationNode ---", "m_fPeriod" and "m_bBounce".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgFltAnimationNode* copy);

private:
    float period_ = 1.0f;
};
