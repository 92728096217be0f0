/*
 * Passes to the cluster keeping step only geometry that the renderer's current alpha property
 * blends. Everything else is refused, and so drawn at once.
 */
#include "engine/core/sorting/SgAlphaAccumulator.h"

#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"

// false: bounds are sorted with their radii.
SgAlphaAccumulator::SgAlphaAccumulator() : SgClusterAccumulator(false) {}

bool SgAlphaAccumulator::RegisterObject(SgGeometry* geometry) {
    const SgCamera* camera = GetCamera();
    // Outside a frame, or without a renderer, nothing is kept.
    if (camera == nullptr || geometry == nullptr || camera->GetRenderer() == nullptr) {
        return false;
    }
    // The renderer's property state at the moment of registration decides whether the geometry
    // blends.
    const SgPropertyBundle* state = camera->GetRenderer()->GetPropertyState();
    const SgAlphaProperty* alpha = state != nullptr ? state->Get<SgAlphaProperty>() : nullptr;
    if (alpha == nullptr || !alpha->GetAlphaBlending()) {
        return false;
    }
    // With the no-sort bit set and observed, blended geometry is drawn at once, unsorted.
    if (observeNoSort_ && (alpha->GetFlags() & kNoSortBit) != 0) {
        return false;
    }
    Keep(geometry);
    return true;
}

SgObject* SgAlphaAccumulator::CreateClone() {
    auto* copy = new SgAlphaAccumulator;
    // The setting is copied here because the base CopyMembersTo only records the clone pair.
    copy->observeNoSort_ = observeNoSort_;
    CopyMembersTo(copy);
    return copy;
}
