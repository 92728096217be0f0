/*
 * Gates a node's collision tests, collision searches and ray picks on one flag bit, handing them
 * to SgNode's descent only while the bit is set. Cloning, equality and the viewer lines carry the
 * switch along with the node data.
 */
#include "engine/core/scene/SgCollisionSwitch.h"

#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgScenePicker.h"

SgCollisionSwitch::SgCollisionSwitch() { SetCollisionOn(true); }

void SgCollisionSwitch::SetCollisionOn(bool on) {
    // The bitwise result is an int, so it is cast back to the 16-bit flag type. Only the switch
    // bit changes, and every other flag bit keeps its value.
    SetFlags(static_cast<std::uint16_t>(on ? (GetFlags() | kCollisionOnBit) : (GetFlags() & ~kCollisionOnBit)));
}

bool SgCollisionSwitch::TestCollisions(float timeStep, const SgCollisionParticipant& self,
                                       const SgCollisionParticipant& other) {
    // Short-circuits, so while the switch is off the subtree is never descended.
    return GetCollisionOn() && SgNode::TestCollisions(timeStep, self, other);
}

int SgCollisionSwitch::FindCollisions(float timeStep, const SgCollisionParticipant& self,
                                      const SgCollisionParticipant& other) {
    return GetCollisionOn() ? SgNode::FindCollisions(timeStep, self, other) : 0;
}

bool SgCollisionSwitch::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
    // App-culled nodes are skipped only when the picker asks for that, while an off switch blocks
    // picking regardless.
    if ((picker.observeAppCulled && GetAppCulled()) || !GetCollisionOn()) {
        return false;
    }
    return SgNode::FindIntersections(origin, direction, picker);
}

SgObject* SgCollisionSwitch::CreateClone() {
    auto* copy = new SgCollisionSwitch;
    CopyMembersTo(copy);
    return copy;
}

bool SgCollisionSwitch::IsEqualTo(const SgObject* other) const {
    // The cast is reached only after the SgNode test has passed.
    return SgNode::IsEqualTo(other) &&
           GetCollisionOn() == static_cast<const SgCollisionSwitch*>(other)->GetCollisionOn();
}

void SgCollisionSwitch::AddViewerStrings(SgViewerStrings& lines) const {
    SgNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bPropagate", GetCollisionOn()));
}
