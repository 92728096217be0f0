#pragma once
// EffectLibrary: the effects of "Data/effects.xml" ("Effects"/"Effect" with "Name", "Filename" and
// "DefaultRadius") by name, played by game objects and run once per frame.

#include <cstdint>

#include "framework/containers/TGTStringMap.h"

class Effect;
class SgNode;
class SgVector3;
class TGDataReader;
class WorldServices;

// Main thread only. Owns its effects; names are compared without regard to case.
class EffectLibrary {
public:
    static constexpr std::uint16_t kBuckets = 37;

    EffectLibrary();
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    // Adds every "Effect" of the file that loads (an effect of a name already held replaces it);
    // the others are dropped. False when the file cannot be opened.
    bool Load(const char* fileName);
    bool Load(TGDataReader& reader);
    Effect* Find(const char* name) const;
    std::uint32_t GetCount() const { return effects_.GetCount(); }

    // Effect::Play of the named effect: the clone's object id; 0 for a null or unknown name.
    std::uint32_t PlayEffect(const char* name, SgNode* node, const SgVector3& position, WorldServices* world,
                             bool attach, float radius, const SgVector3* velocity);
    // Effect::Update of every effect.
    void Update(float time, float dt);
    void DeleteAllClones();
    // Deletes every effect.
    void RemoveAll();

private:
    TGTStringMap<Effect*> effects_{kBuckets};
};
