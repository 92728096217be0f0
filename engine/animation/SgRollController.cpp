/*
 * Turns a scene-graph target about Z by sampled float keys, and clones and describes the roll
 * controller on top of the SgTimeController machinery.
 */
#include "engine/animation/SgRollController.h"

#include "engine/core/scene/SgAVObject.h"

void SgRollController::Update(float time) {
    float angle = 0.0f;
    auto* object = SgDynamicCast<SgAVObject>(GetTarget());
    // Without a scene-graph target or a sample, the rotation is left untouched.
    if (object == nullptr || !Sample(time, angle)) {
        return;
    }
    SgMatrix3x3 roll;
    roll.MakeZRotation(-angle);
    object->SetLocalRotation(object->GetLocalRotation() * roll);
}

bool SgRollController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

SgObject* SgRollController::CreateClone() {
    auto* copy = new SgRollController;
    CopyMembersTo(copy);
    return copy;
}

void SgRollController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
