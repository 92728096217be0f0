/*
 * Draws the multi-strip shape through DrawWith with a final false, where the single-strip and
 * triangle-list shapes pass true, and clones by copying members into a fresh shape.
 */
#include "engine/geometry/shape/SgTriStrips.h"

void SgTriStrips::DrawShape(SgCamera& camera) {
    DrawWith(
        camera,
        [this](SgRenderer& renderer) {
            renderer.DrawTriStrips(GetShapeData(), GetSkinInstance(), GetWorldTransform(), GetWorldBound());
        },
        false);
}

SgObject* SgTriStrips::CreateClone() {
    auto* copy = new SgTriStrips;
    CopyMembersTo(copy);
    return copy;
}

void SgTriStrips::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeom::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
