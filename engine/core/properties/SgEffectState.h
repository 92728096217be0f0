#pragma once
// The dynamic effects that reach one drawable: its lights and projected lights and shadows, each
// list in ascending effect-index order, plus at most one environment map and one fog map.
//
// The state holds a counted reference to every effect it lists, so an effect that is detached or
// released while drawables still hold a state naming it stays alive until those states are rebuilt
// (SgAVObject::UpdateEffects) and released; a renderer reading a state never meets a freed effect.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgRefObject.h"

class SgDynamicEffect;

class SgEffectState : public SgRefObject {
public:
    using EffectList = std::span<const SgPointer<SgDynamicEffect>>;

    // An empty state.
    SgEffectState();
    SgEffectState(const SgEffectState&) = delete;
    SgEffectState& operator=(const SgEffectState&) = delete;
    // Releases the effects.
    ~SgEffectState() override;

    // Files one effect; null is ignored. A light (kinds 0-3) joins the light list; a texture effect
    // is filed by its texture mode: projected light and projected shadow join their lists, an
    // environment map or fog map replaces the one held before, and any other mode files nothing.
    // Lists stay sorted by effect index (compared as signed 32-bit numbers); an effect whose index
    // is in the list already is not added again.
    void AddEffect(SgDynamicEffect* effect);

    // A new state (reference count 0) with the same effects in the same order and the same maps.
    SgEffectState* Copy() const;
    // False for null; else true when both hold the same map effects and each list holds the same
    // effects (by identity) in the same order.
    bool IsEqualTo(const SgEffectState* other) const;

    EffectList GetLights() const { return lights_; }
    EffectList GetProjectedLights() const { return projectedLights_; }
    EffectList GetProjectedShadows() const { return projectedShadows_; }
    // Null when the state has none.
    SgDynamicEffect* GetEnvironmentMap() const { return environmentMap_.Get(); }
    SgDynamicEffect* GetFogMap() const { return fogMap_.Get(); }

private:
    static void InsertSorted(std::vector<SgPointer<SgDynamicEffect>>& list, SgDynamicEffect* effect);

    std::vector<SgPointer<SgDynamicEffect>> lights_;
    std::vector<SgPointer<SgDynamicEffect>> projectedLights_;
    std::vector<SgPointer<SgDynamicEffect>> projectedShadows_;
    SgPointer<SgDynamicEffect> environmentMap_;
    SgPointer<SgDynamicEffect> fogMap_;
};
