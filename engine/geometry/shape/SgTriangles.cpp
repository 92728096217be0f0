/*
 * Draws a non-indexed triangle list by handing its data, skin instance and world placement to the
 * renderer inside the shared draw steps; it also clones itself and adds its class header to the
 * viewer lines.
 */
#include "engine/geometry/shape/SgTriangles.h"

void SgTriangles::DrawShape(SgCamera& camera) {
    DrawWith(
        camera,
        [this](SgRenderer& renderer) {
            renderer.DrawTriangles(GetShapeData(), GetSkinInstance(), GetWorldTransform(), GetWorldBound());
        },
        true);
}

SgObject* SgTriangles::CreateClone() {
    auto* copy = new SgTriangles;
    CopyMembersTo(copy);
    return copy;
}

void SgTriangles::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeom::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
