/*
 * Builds the list of effects that reach one drawable. AddEffect sorts each effect into a list or a
 * map slot by its kind and texture mode. InsertSorted keeps each list in index order and refuses a
 * second entry with the same index. Copy and IsEqualTo duplicate and compare the result. Because
 * the lists are sorted on insertion, two states filled with the same lights and projected effects
 * in any order compare equal, while each map slot keeps whichever effect was filed last.
 */
#include "engine/core/properties/SgEffectState.h"

#include <algorithm>

#include "engine/core/properties/SgDynamicEffect.h"

namespace {

// Texture modes of texture effects, as an effect state files them.
constexpr std::uint32_t kProjectedLight = 0;
constexpr std::uint32_t kProjectedShadow = 1;
constexpr std::uint32_t kEnvironmentMap = 2;
constexpr std::uint32_t kFogMap = 3;

// Effect indices are ordered as signed 32-bit numbers: once the program-wide counter passes 2^31,
// the newest effects sort first.
std::int32_t SortKey(const SgDynamicEffect* effect) { return static_cast<std::int32_t>(effect->GetIndex()); }

// std::equal with both end iterators also returns false when the lengths differ, so [a, b] is
// unequal to [a, b, c].
bool SameEffects(std::span<const SgPointer<SgDynamicEffect>> a, std::span<const SgPointer<SgDynamicEffect>> b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const SgPointer<SgDynamicEffect>& x, const SgPointer<SgDynamicEffect>& y) { return x.Get() == y.Get(); });
}

}  // namespace

SgEffectState::SgEffectState() = default;

SgEffectState::~SgEffectState() = default;

void SgEffectState::InsertSorted(std::vector<SgPointer<SgDynamicEffect>>& list, SgDynamicEffect* effect) {
    const std::int32_t key = SortKey(effect);
    // Linear search for the first entry whose key is not below the new one. With keys 2, 5, 9, key
    // 7 stops at 9 and is inserted before it. Key 5 stops at 5, and the equality check below drops
    // it.
    const auto at = std::find_if(list.begin(), list.end(),
                                 [key](const SgPointer<SgDynamicEffect>& e) { return SortKey(e.Get()) >= key; });
    if (at != list.end() && SortKey(at->Get()) == key) {
        return;
    }
    list.emplace(at, effect);
}

void SgEffectState::AddEffect(SgDynamicEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    if (effect->GetEffectType() < SgDynamicEffect::kFirstNonLight) {
        InsertSorted(lights_, effect);
        return;
    }
    switch (effect->GetTextureMode()) {
        case kProjectedLight:
            InsertSorted(projectedLights_, effect);
            break;
        case kProjectedShadow:
            InsertSorted(projectedShadows_, effect);
            break;
        case kEnvironmentMap:
            environmentMap_ = effect;
            break;
        case kFogMap:
            fogMap_ = effect;
            break;
        default:
            break;
    }
}

SgEffectState* SgEffectState::Copy() const {
    auto* copy = new SgEffectState;
    copy->lights_ = lights_;
    copy->projectedLights_ = projectedLights_;
    copy->projectedShadows_ = projectedShadows_;
    copy->environmentMap_ = environmentMap_;
    copy->fogMap_ = fogMap_;
    return copy;
}

bool SgEffectState::IsEqualTo(const SgEffectState* other) const {
    return other != nullptr && environmentMap_.Get() == other->environmentMap_.Get() &&
           fogMap_.Get() == other->fogMap_.Get() && SameEffects(lights_, other->lights_) &&
           SameEffects(projectedLights_, other->projectedLights_) &&
           SameEffects(projectedShadows_, other->projectedShadows_);
}
