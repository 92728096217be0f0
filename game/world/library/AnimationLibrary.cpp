/*
 * Keeps a case-insensitive map from names to Animation objects it owns, filled from a data file or
 * by AddAnimation, and forwards play, stop, per-frame cleanup and clone deletion to the Animation
 * found by name. PlayAnimation works out a start time from the object's world and then goes
 * through PlayOnNode, so both entry points share one lookup. Whenever an entry is replaced or
 * removed, the old Animation is deleted only after the map no longer points at it.
 */
#include "game/world/library/AnimationLibrary.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene/SgNode.h"
#include "framework/data/TGImporter.h"
#include "game/world/library/Animation.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/BaseObj.h"

// Set before any entry goes in, so "Walk" and "walk" land in the same slot and a later entry of
// either spelling replaces the earlier one.
AnimationLibrary::AnimationLibrary() { animations_.SetCaseSensitive(false); }

AnimationLibrary::~AnimationLibrary() { RemoveAll(); }

bool AnimationLibrary::Load(const char* fileName) { return ReadGameDataFile(*this, fileName); }

bool AnimationLibrary::Load(TGDataReader& reader) {
    // A file without an "Animations" element is not an error: it adds nothing and still reports
    // success, and there is no element to leave.
    if (!reader.EnterElement("Animations")) {
        return true;
    }
    while (reader.EnterElement("Animation")) {
        const char* name = nullptr;
        const char* file = nullptr;
        // An entry that lacks either value is skipped. LeaveElement below still runs, so every
        // EnterElement is balanced.
        if (reader.ReadString("Name", name) && reader.ReadString("Filename", file)) {
            // The result is ignored, so a sequence that fails to load drops only its own entry.
            AddAnimation(name, file);
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

Animation* AnimationLibrary::AddAnimation(const char* name, const char* file) {
    if (name == nullptr || file == nullptr) {
        return nullptr;
    }
    // Held by unique_ptr so a failed load or a failed SetAt frees the new animation on return.
    auto animation = std::make_unique<Animation>();
    if (!animation->Load(name, file)) {
        return nullptr;
    }
    // The old pointer is fetched before SetAt overwrites it. It is deleted only once the map holds
    // the new one, so a failed store leaves the old entry in place and alive.
    Animation* replaced = Find(name);
    if (!animations_.SetAt(name, animation.get())) {
        return nullptr;
    }
    delete replaced;
    return animation.release();
}

bool AnimationLibrary::RemoveAnimation(const char* name) {
    Animation* animation = Find(name);
    if (animation == nullptr) {
        return false;
    }
    // The entry leaves the map before the object is freed, so the map never holds a deleted
    // pointer.
    animations_.Remove(name);
    delete animation;
    return true;
}

Animation* AnimationLibrary::Find(const char* name) const {
    Animation* animation = nullptr;
    // A null name gives null without touching the map.
    return name != nullptr && animations_.Lookup(name, animation) ? animation : nullptr;
}

std::uint32_t AnimationLibrary::PlayAnimation(BaseObj* object, const char* name, bool useSecondClock) {
    if (object == nullptr) {
        return 0;
    }
    const WorldServices* world = object->GetWorld();
    // With no world the start time is 0. Otherwise the flag picks the clock, for example
    // GetSecondClockTime() when useSecondClock is true.
    const float time = world == nullptr ? 0.0f : useSecondClock ? world->GetSecondClockTime() : world->GetTime();
    return PlayOnNode(time, object->GetRootNode(), name, useSecondClock);
}

std::uint32_t AnimationLibrary::PlayOnNode(float time, SgAVObject* node, const char* name, bool useSecondClock) {
    Animation* animation = Find(name);
    // 0 serves as "nothing played" for an unknown or null name.
    return animation != nullptr ? animation->Play(time, node, useSecondClock) : 0;
}

void AnimationLibrary::StopAnimation(const char* name, std::uint32_t cloneId) {
    if (Animation* animation = Find(name)) {
        animation->Stop(cloneId);
    }
}

void AnimationLibrary::Update(float worldTime, float secondClock) {
    // Every animation receives both clock values, so clones started on either clock can be
    // measured against their own clock.
    ForEachPointee(animations_, [&](Animation& animation) { animation.RemoveFinished(worldTime, secondClock); });
}

void AnimationLibrary::DeleteAllClones() {
    ForEachPointee(animations_, [](Animation& animation) { animation.DeleteAllClones(); });
}

void AnimationLibrary::RemoveAll() {
    // Pointers are gathered and the map emptied first, so no Animation is deleted while the map
    // still refers to it.
    std::vector<Animation*> animations;
    ForEachPointee(animations_, [&](Animation& animation) { animations.push_back(&animation); });
    animations_.RemoveAll();
    for (Animation* animation : animations) {
        delete animation;
    }
}
