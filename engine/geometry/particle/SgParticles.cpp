/*
 * Draws a particle shape through the renderer's particle draw, shifts its world bound to follow an
 * optional carrier object, and clones the shape together with its carrier pointer.
 */
#include "engine/geometry/particle/SgParticles.h"

#include "engine/core/scene/SgRenderer.h"

void SgParticles::UpdateWorldBound() {
    SgTriBasedGeom::UpdateWorldBound();
    if (boundCarrier_ != nullptr) {
        // The base step has already placed the bound. For example, a carrier at (5,0,0) and this
        // object at (1,0,0) move the centre by (4,0,0).
        WorldBound().center += boundCarrier_->GetWorldTranslation() - GetWorldTranslation();
    }
}

void SgParticles::DrawShape(SgCamera& camera) { DrawParticles(camera); }

void SgParticles::DrawParticles(SgCamera& camera) {
    SgRenderer* renderer = PrepareDraw(camera);
    if (renderer == nullptr) {
        return;
    }
    SgParticlesData* data = GetParticlesData();
    renderer->DrawParticles(data, GetSkinInstance(), GetWorldTransform(), GetWorldBound());
    // Without data, the draw is counted as zero particles.
    const std::uint32_t active = data != nullptr ? data->GetActiveVertexCount() : 0;
    CountDraw(active, active);
}

SgObject* SgParticles::CreateClone() {
    auto* copy = new SgParticles;
    CopyMembersTo(copy);
    return copy;
}

void SgParticles::CopyMembersTo(SgParticles* copy) {
    SgTriBasedGeom::CopyMembersTo(copy);
    // The copy points at the same carrier and does not hold it.
    copy->boundCarrier_ = boundCarrier_;
}

void SgParticles::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeom::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
