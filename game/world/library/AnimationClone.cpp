/*
 * Holds one playing of an animation: the node, the manager, the bound sequence, the start time and
 * the clock choice.
 */
#include "game/world/library/AnimationClone.h"

#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgKeyframeSequence.h"
#include "engine/core/scene/SgAVObject.h"

AnimationClone::AnimationClone(SgAVObject* target, SgKeyframeManager* manager, SgKeyframeSequence* sequence,
                               float startTime, bool secondClock)
    : target_(target), manager_(manager), sequence_(sequence), startTime_(startTime), secondClock_(secondClock) {}

AnimationClone::~AnimationClone() {
    // Deletion deactivates the bound sequence; the node and the manager are left alone.
    if (sequence_ != nullptr) {
        sequence_->Deactivate();
    }
}
