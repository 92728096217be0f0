#pragma once
// EffectClone: one playing of an effect: its own deep copy of the effect's scene, hung under a
// caller's node or placed in world space, drifting with a velocity.

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "framework/core/TGObject.h"

class SgNode;

class EffectClone : public TGObject {
public:
    // Velocity zero, not started (-1), placed in world space.
    explicit EffectClone(SgNode* root);
    // Takes the copy out of the scene it hangs in.
    ~EffectClone() override;

    const char* GetClassName() const override { return "EffectClone"; }

    SgNode* GetRoot() const { return root_.Get(); }
    const SgVector3& GetVelocity() const { return velocity_; }
    void SetVelocity(const SgVector3& velocity) { velocity_ = velocity; }
    float GetStartTime() const { return startTime_; }
    void SetStartTime(float time) { startTime_ = time; }
    bool IsAttached() const { return attached_; }
    void SetAttached(bool attached) { attached_ = attached; }

private:
    SgVector3 velocity_;
    SgPointer<SgNode> root_;
    float startTime_ = -1.0f;
    bool attached_ = false;
};
