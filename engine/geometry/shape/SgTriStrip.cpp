/*
 * Draws a single-strip shape through the shared DrawWith steps and answers triangle-corner queries
 * by pointing into an array at positions i, i+1 and i+2. Both corner queries share one helper and
 * differ only in whether it reads the model vertices or the world vertex cache.
 */
#include "engine/geometry/shape/SgTriStrip.h"

void SgTriStrip::DrawShape(SgCamera& camera) {
    DrawWith(
        camera,
        [this](SgRenderer& renderer) {
            renderer.DrawTriStrip(GetShapeData(), GetSkinInstance(), GetWorldTransform(), GetWorldBound());
        },
        true);
}

SgObject* SgTriStrip::CreateClone() {
    auto* copy = new SgTriStrip;
    CopyMembersTo(copy);
    return copy;
}

void SgTriStrip::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeom::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}

namespace {

void StoredCorners(const SgTriStripData* data, const SgVector3* vertices, std::uint16_t index, const SgVector3*& p0,
                   const SgVector3*& p1, const SgVector3*& p2) {
    // All three pointers stay null without data or an array, or when the triangle lies past the
    // triangle count or the vertices. For example, with 5 vertices triangle 3 needs vertex 5 and
    // yields nulls.
    p0 = p1 = p2 = nullptr;
    if (data == nullptr || vertices == nullptr || index >= data->GetTriangleCount() ||
        index + 2u >= data->GetVertexCount()) {
        return;
    }
    p0 = vertices + index;
    p1 = vertices + index + 1;
    p2 = vertices + index + 2;
}

}  // namespace

void SgTriStrip::ModelTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                      const SgVector3*& p2) const {
    StoredCorners(GetShapeData(), GetVertices(), index, p0, p1, p2);
}

void SgTriStrip::WorldTriangleCorners(std::uint16_t index, const SgVector3*& p0, const SgVector3*& p1,
                                      const SgVector3*& p2) const {
    StoredCorners(GetShapeData(), WorldVertexCache(), index, p0, p1, p2);
}
