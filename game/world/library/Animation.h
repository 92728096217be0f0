#pragma once
// Animation: a keyframe sequence loaded once from a sequence file, played on any scene node; each
// playing is an AnimationClone that ends when the sequence's length has passed.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/containers/TGTList.h"

class AnimationClone;
class SgAVObject;
class SgKeyframeSequence;

// Main thread only. Owns its clones.
class Animation {
public:
    Animation();
    // Deletes every clone.
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Loads the sequence of the sequence file `file` (a data name; its first top-level object) under
    // `name` and takes its duration: the latest end time of its controllers. False when it cannot
    // be loaded.
    bool Load(const char* name, const char* file);
    // Plays on `node` from `time` (the clip's first key at that time): the node's keyframe manager
    // (made when it has none) binds a copy of the sequence and activates it. A clone already
    // playing on the node is kept. Returns the clone's object id; 0 for a null node.
    std::uint32_t Play(float time, SgAVObject* node, bool useSecondClock);
    // Stops and deletes the clone; false when it is not one of this animation's.
    bool Stop(std::uint32_t cloneId);
    // Deletes the finished clones from the oldest on, stopping at the first still playing: a
    // clone is finished once more than the duration has passed on its clock.
    void RemoveFinished(float worldTime, float secondClock);
    void DeleteAllClones();

    const std::string& GetName() const { return name_; }
    float GetDuration() const { return duration_; }
    std::int32_t GetCloneCount() const { return clones_.GetCount(); }
    SgKeyframeSequence* GetSequence() const { return sequence_.get(); }

private:
    AnimationClone* FindCloneOn(const SgAVObject* node) const;

    std::unique_ptr<SgKeyframeSequence> sequence_;
    std::string name_;
    float duration_ = 0.0f;
    TGTList<AnimationClone*> clones_;
};
