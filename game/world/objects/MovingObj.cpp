#include "game/world/objects/MovingObj.h"

#include "engine/core/scene/SgNode.h"
#include "game/world/mission/WorldServices.h"

void MovingObj::Update(float time) {
    BaseObj::Update(time);
    Move();
}

SgVector3 MovingObj::SetVelocity(const SgVector3& velocity) {
    if (SgNode* root = GetRootNode()) {
        root->SetLocalVelocity(velocity);
    }
    return velocity;
}

SgVector3 MovingObj::GetVelocity() const {
    const SgNode* root = GetRootNode();
    return root != nullptr ? root->GetWorldVelocity() : SgVector3{};
}

void MovingObj::Move() {
    SgNode* root = GetRootNode();
    if (root == nullptr || GetWorld() == nullptr) {
        return;
    }
    const float dt = GetWorld()->GetFrameTime();
    const SgVector3 v = GetVelocity();
    const SgVector3& from = root->GetWorldTranslation();
    const SgVector3 to{from.x + dt * v.x, from.y + dt * v.y, from.z + dt * v.z};
    // The new place is a world position; under a transformed parent it is taken into the parent's
    // frame, so that objects made from nested scene nodes stay where they belong.
    const SgNode* parent = root->GetParent();
    if (parent == nullptr) {
        root->SetLocalTranslation(to);
        return;
    }
    const SgXform& frame = parent->GetWorldTransform();
    const SgVector3 offset{to.x - frame.translation.x, to.y - frame.translation.y, to.z - frame.translation.z};
    SgVector3 local = SgVectorTimesMatrix(offset, frame.rotation);
    if (frame.scale != 0.0f) {
        const float inverse = 1.0f / frame.scale;
        local = {local.x * inverse, local.y * inverse, local.z * inverse};
    }
    root->SetLocalTranslation(local);
}
