/*
 * Keeps a case-insensitive map from names to Effect objects it owns, filled from a data file. It
 * forwards play, per-frame update and clone deletion to the effect found by name. An effect read
 * under a name already held replaces the old one, which is deleted together with its clones.
 */
#include "game/world/library/EffectLibrary.h"

#include <memory>
#include <vector>

#include "framework/data/TGImporter.h"
#include "game/world/library/Effect.h"
#include "game/world/library/GameDataFiles.h"

EffectLibrary::EffectLibrary() { effects_.SetCaseSensitive(false); }

EffectLibrary::~EffectLibrary() { RemoveAll(); }

bool EffectLibrary::Load(const char* fileName) { return ReadGameDataFile(*this, fileName); }

bool EffectLibrary::Load(TGDataReader& reader) {
    // A file without an "Effects" element adds nothing and still succeeds.
    if (!reader.EnterElement("Effects")) {
        return true;
    }
    while (reader.EnterElement("Effect")) {
        // An effect that fails to load is freed by unique_ptr when the loop iteration ends.
        auto effect = std::make_unique<Effect>();
        if (effect->Load(reader)) {
            // The old effect is fetched before SetAt. Ownership moves to the map and the old one
            // is deleted only if the store succeeds; otherwise the new effect is freed and the old
            // one stays.
            Effect* replaced = Find(effect->GetName().c_str());
            if (effects_.SetAt(effect->GetName().c_str(), effect.get())) {
                effect.release();
                delete replaced;
            }
        }
        // This runs for every entry, loaded or not, to balance EnterElement.
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

Effect* EffectLibrary::Find(const char* name) const {
    Effect* effect = nullptr;
    return name != nullptr && effects_.Lookup(name, effect) ? effect : nullptr;
}

std::uint32_t EffectLibrary::PlayEffect(const char* name, SgNode* node, const SgVector3& position, WorldServices* world,
                                        bool attach, float radius, const SgVector3* velocity) {
    Effect* effect = Find(name);
    return effect != nullptr ? effect->Play(position, node, world, attach, radius, velocity) : 0;
}

void EffectLibrary::Update(float time, float dt) {
    ForEachPointee(effects_, [&](Effect& effect) { effect.Update(time, dt); });
}

void EffectLibrary::DeleteAllClones() {
    ForEachPointee(effects_, [](Effect& effect) { effect.DeleteAllClones(); });
}

void EffectLibrary::RemoveAll() {
    // Pointers are gathered and the map emptied first, so no Effect is deleted while the map still
    // refers to it.
    std::vector<Effect*> effects;
    ForEachPointee(effects_, [&](Effect& effect) { effects.push_back(&effect); });
    effects_.RemoveAll();
    for (Effect* effect : effects) {
        delete effect;
    }
}
