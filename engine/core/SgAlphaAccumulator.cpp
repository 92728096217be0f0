/*
 * Picks out geometry that will be drawn with alpha blending, using the current renderer's alpha
 * property. Geometry is turned away when the camera, renderer or property is missing, or when the
 * property's no-sort bit is set and this accumulator obeys it.
 */
#include "engine/core/SgAlphaAccumulator.h"

#include "engine/core/SgAlphaProperty.h"
#include "engine/core/SgCamera.h"
#include "engine/core/SgPropertyBundle.h"
#include "engine/core/SgRenderer.h"

SgAlphaAccumulator::SgAlphaAccumulator() : SgClusterAccumulator(false) {}

bool SgAlphaAccumulator::RegisterObject(SgGeometry* geometry) {
    const SgCamera* camera = GetCamera();
    if (camera == nullptr || geometry == nullptr || camera->GetRenderer() == nullptr) {
        return false;
    }
    const SgPropertyBundle* state = camera->GetRenderer()->GetPropertyState();
    const SgAlphaProperty* alpha = state != nullptr ? state->Get<SgAlphaProperty>() : nullptr;
    if (alpha == nullptr || !alpha->GetAlphaBlending()) {
        return false;
    }
    // The no-sort bit only counts when observeNoSort_ is set; otherwise blended geometry is kept
    // whatever its flags say.
    if (observeNoSort_ && (alpha->GetFlags() & kNoSortBit) != 0) {
        return false;
    }
    Keep(geometry);
    return true;
}

SgObject* SgAlphaAccumulator::CreateClone() {
    auto* copy = new SgAlphaAccumulator;
    // observeNoSort_ is not copied by CopyMembersTo, so it is set here by hand.
    copy->observeNoSort_ = observeNoSort_;
    CopyMembersTo(copy);
    return copy;
}
