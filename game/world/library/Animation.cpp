/*
 * Loads a keyframe sequence once and plays copies of it on scene nodes. Each playing is tracked as
 * an AnimationClone in a list kept oldest first. Play binds the sequence to the node's keyframe
 * manager and reuses a binding of the same name. Each clone deactivates its bound sequence when it
 * is deleted.
 */
#include "game/world/library/Animation.h"

#include <algorithm>

#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgKeyframeSequence.h"
#include "engine/core/scene/SgAVObject.h"
#include "game/world/library/AnimationClone.h"
#include "game/world/library/GameDataFiles.h"

namespace {

SgKeyframeManager* FindManager(SgAVObject& node) {
    // Returns the first keyframe manager in the node's controller chain, or null, in which case
    // Play makes one.
    for (SgTimeController* controller = node.GetControllers(); controller != nullptr;
         controller = controller->GetNext()) {
        if (auto* manager = SgDynamicCast<SgKeyframeManager>(controller)) {
            return manager;
        }
    }
    return nullptr;
}

}  // namespace

Animation::Animation() = default;

Animation::~Animation() { DeleteAllClones(); }

bool Animation::Load(const char* name, const char* file) {
    if (name == nullptr || !ResolveNamedFile(file, "AnimationLibrary")) {
        return false;
    }
    std::unique_ptr<SgKeyframeSequence> sequence = SgKeyframeSequence::LoadFromFile(file, name, 0);
    if (sequence == nullptr) {
        return false;
    }
    float duration = 0.0f;
    // Controllers ending at 1.5 and 2.0 give a duration of 2.0; an empty sequence gives 0.
    for (std::uint32_t i = 0; i < sequence->GetEntryCount(); ++i) {
        if (const SgKeyframeController* controller = sequence->GetController(i)) {
            duration = std::max(duration, controller->GetHiKeyTime());
        }
    }
    // Members change only after a successful load, so a failed call leaves the earlier sequence in
    // place.
    name_ = name;
    sequence_ = std::move(sequence);
    duration_ = duration;
    return true;
}

AnimationClone* Animation::FindCloneOn(const SgAVObject* node) const {
    for (auto position = clones_.GetHeadPosition(); position != nullptr;) {
        AnimationClone* clone = clones_.GetNext(position);
        if (clone->GetTarget() == node) {
            return clone;
        }
    }
    return nullptr;
}

std::uint32_t Animation::Play(float time, SgAVObject* node, bool useSecondClock) {
    if (node == nullptr || sequence_ == nullptr) {
        return 0;
    }
    // A node already playing this animation is not restarted; the caller gets the running clone's
    // id.
    if (const AnimationClone* playing = FindCloneOn(node)) {
        return playing->GetObjectId();
    }
    SgKeyframeManager* manager = FindManager(*node);
    if (manager == nullptr) {
        manager = new SgKeyframeManager(node);
    }
    // The sequence is duplicated only the first time it is bound to this manager; later plays
    // reuse the binding by name.
    SgKeyframeSequence* bound = manager->GetSequence(name_.c_str());
    if (bound == nullptr) {
        bound = manager->AddSequence(sequence_->Duplicate(false));
    }
    // Besides a null node, 0 also comes from a missing sequence, a failed binding or a failed list
    // insert.
    if (bound == nullptr) {
        return 0;
    }
    // The clip reaches its first key at the time it is played.
    bound->timeOffset = -time;
    bound->Activate();
    auto* clone = new AnimationClone(node, manager, bound, time, useSecondClock);
    if (!clones_.AddTail(clone)) {
        delete clone;
        return 0;
    }
    return clone->GetObjectId();
}

bool Animation::Stop(std::uint32_t cloneId) {
    for (auto position = clones_.GetHeadPosition(); position != nullptr;) {
        AnimationClone* clone = clones_.GetNext(position);
        if (clone->GetObjectId() == cloneId) {
            clones_.Remove(clone);
            delete clone;
            return true;
        }
    }
    return false;
}

void Animation::RemoveFinished(float worldTime, float secondClock) {
    while (clones_.GetCount() > 0) {
        AnimationClone* oldest = clones_.GetHeadValue();
        const float now = oldest->UsesSecondClock() ? secondClock : worldTime;
        // The head is the oldest clone. With duration 2 and a start of 5, a time of 7 keeps the
        // clone, because 2 is not more than 2, and a time of 7.1 deletes it.
        if (!(now - oldest->GetStartTime() > duration_)) {
            return;
        }
        clones_.RemoveAt(0);
        delete oldest;
    }
}

void Animation::DeleteAllClones() {
    while (clones_.GetCount() > 0) {
        AnimationClone* clone = clones_.GetHeadValue();
        clones_.RemoveAt(0);
        delete clone;
    }
}
