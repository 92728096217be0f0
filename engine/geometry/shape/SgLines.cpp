/*
 * Draws a polyline through the shared draw steps into the renderer's DrawLines, and clones by
 * copying the base members.
 */
#include "engine/geometry/shape/SgLines.h"

#include "engine/core/scene/SgRenderer.h"

void SgLines::DrawShape(SgCamera& camera) {
    // A null renderer means there is nothing to draw now.
    if (SgRenderer* renderer = PrepareDraw(camera)) {
        renderer->DrawLines(GetLinesData(), GetSkinInstance(), GetWorldTransform(), GetWorldBound());
    }
}

SgObject* SgLines::CreateClone() {
    auto* copy = new SgLines;
    CopyMembersTo(copy);
    return copy;
}

void SgLines::AddViewerStrings(SgViewerStrings& lines) const {
    SgGeometry::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
