#pragma once
// AnimationLibrary: the animations of "Data/Animations.xml" ("Animations"/"Animation" with "Name"
// and "Filename") by name, played on game objects and scene nodes.

#include <cstdint>

#include "framework/containers/TGTStringMap.h"

class Animation;
class BaseObj;
class SgAVObject;
class TGDataReader;

// Main thread only. Owns its animations; names are compared without regard to case.
class AnimationLibrary {
public:
    static constexpr std::uint16_t kBuckets = 37;

    AnimationLibrary();
    ~AnimationLibrary();
    AnimationLibrary(const AnimationLibrary&) = delete;
    AnimationLibrary& operator=(const AnimationLibrary&) = delete;

    // Adds every "Animation" of the file that has both values and whose sequence loads (an entry
    // of a name already held replaces it). False when the file cannot be opened.
    bool Load(const char* fileName);
    bool Load(TGDataReader& reader);
    // Loads and adds one animation; null (nothing added) when it does not load.
    Animation* AddAnimation(const char* name, const char* file);
    // Removes and deletes it; false when absent.
    bool RemoveAnimation(const char* name);
    Animation* Find(const char* name) const;
    std::uint32_t GetCount() const { return animations_.GetCount(); }

    // Plays the named animation on the object's model root from its world's time (or second
    // clock). The clone's object id; 0 for a null or unknown name, a null object or no model.
    std::uint32_t PlayAnimation(BaseObj* object, const char* name, bool useSecondClock);
    // The same on any node from `time`.
    std::uint32_t PlayOnNode(float time, SgAVObject* node, const char* name, bool useSecondClock);
    // Stops and deletes one clone of the named animation.
    void StopAnimation(const char* name, std::uint32_t cloneId);
    // Removes every animation's finished clones.
    void Update(float worldTime, float secondClock);
    void DeleteAllClones();
    // Deletes every animation.
    void RemoveAll();

private:
    TGTStringMap<Animation*> animations_{kBuckets};
};
