/*
 * Maintains the program-wide list of live renderers and the counted states the next draw uses.
 * Construction appends a renderer to the list and destruction takes it out before its references
 * are released. The broadcast helpers walk the list from the head and hand each renderer the
 * object that is going away. RenderImmediate swaps in the geometry's own states with no
 * accumulator, lets the geometry draw itself, then restores the saved values.
 */
#include "engine/core/scene/SgRenderer.h"

#include "engine/core/containers/SgTLinkList.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "engine/geometry/shape/SgGeometry.h"

namespace {

// Not counted: a renderer enters the list when constructed and leaves it when destroyed.
SgTLinkList<SgRenderer*>& Renderers() {
    // A function-local static is built on first use, so a renderer constructed during static
    // initialisation still finds the list.
    static SgTLinkList<SgRenderer*> renderers;
    return renderers;
}

template <class Visit>
void ForEachRenderer(Visit&& visit) {
    // Walked by position so that a renderer may be removed by what the visit does to others.
    auto& list = Renderers();
    // The loop has no increment step: GetNext returns the renderer at pos and moves pos on before
    // the visit runs.
    for (auto pos = list.GetHeadPos(); pos != nullptr;) {
        visit(list.GetNext(pos));
    }
}

}  // namespace

SgRenderer::SgRenderer() { Renderers().AddTail(this); }

SgRenderer::~SgRenderer() {
    // Leaves the list before its references are released, so later walks of the list no longer
    // reach it.
    Renderers().Remove(this);
    effectState_ = nullptr;
    propertyState_ = nullptr;
    accumulator_ = nullptr;
}

void SgRenderer::SetPropertyState(SgPropertyBundle* state) { propertyState_ = state; }

void SgRenderer::SetEffectState(SgEffectState* state) { effectState_ = state; }

void SgRenderer::SetRenderState(SgPropertyBundle* properties, SgEffectState* effects) {
    propertyState_ = properties;
    effectState_ = effects;
}

void SgRenderer::SetAccumulator(SgAccumulator* accumulator) { accumulator_ = accumulator; }

bool SgRenderer::DeferToAccumulator(SgGeometry* geometry) {
    // False when there is no accumulator; otherwise the accumulator's RegisterObject decides.
    return accumulator_ && accumulator_->RegisterObject(geometry);
}

void SgRenderer::RenderImmediate(SgCamera* camera, SgGeometry* geometry) {
    if (camera == nullptr || geometry == nullptr) {
        return;
    }
    // Moving the accumulator out leaves accumulator_ null, so the geometry's OnVisible finds none.
    // The two states are saved as counted references so they outlive being replaced below.
    const SgPointer<SgAccumulator> accumulator = std::move(accumulator_);
    const SgPointer<SgPropertyBundle> properties = propertyState_;
    const SgPointer<SgEffectState> effects = effectState_;
    propertyState_ = geometry->GetPropertyState();
    effectState_ = geometry->GetEffectState();
    // Finding no accumulator, the geometry draws itself at once.
    geometry->OnVisible(*camera);
    // Puts back the accumulator and the two states saved above.
    accumulator_ = accumulator;
    propertyState_ = properties;
    effectState_ = effects;
}

std::uint32_t SgRenderer::GetRendererCount() { return Renderers().GetSize(); }

SgRenderer* SgRenderer::GetFirst() { return Renderers().GetHead(); }

SgRenderer* SgRenderer::GetNextInList() const {
    auto& list = Renderers();
    // Linear search for this renderer; a renderer not found in the list gives null.
    auto pos = list.FindPos(const_cast<SgRenderer*>(this));
    if (pos == nullptr) {
        return nullptr;
    }
    // Steps past this renderer; a null position means it was the tail.
    list.GetNext(pos);
    return pos != nullptr ? list.GetAt(pos) : nullptr;
}

void SgRenderer::BroadcastPurgeGeometryData(SgGeometryData* data) {
    ForEachRenderer([data](SgRenderer* r) { r->PurgeGeometryData(data); });
}

void SgRenderer::BroadcastPurgeMaterial(SgMaterialProperty* material) {
    ForEachRenderer([material](SgRenderer* r) { r->PurgeMaterial(material); });
}

void SgRenderer::BroadcastPurgeEffectData(SgDynamicEffect* effect) {
    ForEachRenderer([effect](SgRenderer* r) { r->PurgeEffectData(effect); });
}

void SgRenderer::BroadcastPurgeTextureRendererData(SgTexture* texture) {
    ForEachRenderer([texture](SgRenderer* r) { r->PurgeTextureRendererData(texture); });
}

bool SgRenderer::BroadcastPrecacheSourceTexture(SgSourceTexture* texture) {
    auto& list = Renderers();
    // Stops at the first renderer that fails, so later renderers are not asked, and earlier ones
    // keep the data they created.
    for (auto pos = list.GetHeadPos(); pos != nullptr;) {
        if (!list.GetNext(pos)->PrecacheSourceTexture(texture)) {
            return false;
        }
    }
    return true;
}

void SgRenderer::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
