#pragma once
// A node whose subtree takes part in collision queries only while its switch (flag bit 5) is on.

#include "engine/core/scene/SgNode.h"

class SgCollisionSwitch : public SgNode {
    SG_DECLARE_CLASS(SgCollisionSwitch, SgNode)

public:
    // Flag bit 5.
    static constexpr std::uint16_t kCollisionOnBit = kNodeKindBit5;

    // Collision on.
    SgCollisionSwitch();

    bool GetCollisionOn() const { return (GetFlags() & kCollisionOnBit) != 0; }
    void SetCollisionOn(bool on);

    // False / 0 while the switch is off; the node's descent otherwise.
    bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other) override;
    int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                       const SgCollisionParticipant& other) override;
    // False for an app-culled node when the picker skips those, and while the switch is off; the
    // node's pick otherwise.
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) override;

    SgObject* CreateClone() override;
    // The SgNode test and an equal switch.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgNode lines, "--- SgCollisionSwitch ---" and "m_bPropagate".
    void AddViewerStrings(SgViewerStrings& lines) const override;
};
