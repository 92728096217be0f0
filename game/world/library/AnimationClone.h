#pragma once
// AnimationClone: one playing of an animation on a scene node: the node, its keyframe manager, the
// sequence bound there and when it started.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "framework/core/TGObject.h"

class SgAVObject;
class SgKeyframeManager;
class SgKeyframeSequence;

class AnimationClone : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 0x801C;

    AnimationClone(SgAVObject* target, SgKeyframeManager* manager, SgKeyframeSequence* sequence, float startTime,
                   bool secondClock);
    // Deactivates the sequence on its node.
    ~AnimationClone() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    const char* GetClassName() const override { return "AnimationClone"; }

    SgAVObject* GetTarget() const { return target_.Get(); }
    SgKeyframeSequence* GetSequence() const { return sequence_; }
    float GetStartTime() const { return startTime_; }
    // Whether its start was taken from the second world clock.
    bool UsesSecondClock() const { return secondClock_; }

private:
    SgPointer<SgAVObject> target_;
    SgPointer<SgKeyframeManager> manager_;
    // Owned by the manager, which the clone keeps alive.
    SgKeyframeSequence* sequence_;
    float startTime_;
    bool secondClock_;
};
