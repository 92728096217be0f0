/*
 * Ties the indexed triangle-list shape to its SgTriShapeData. Drawing goes through the shared
 * DrawWith steps and ends by handing the data, skin, world transform and world bound to the
 * renderer's DrawTriShape. Vertex comparison and remapping are passed on to the data; without data
 * they do nothing, and comparison returns 0.
 */
#include "engine/geometry/shape/SgTriShape.h"

SgTriShape::SgTriShape(std::uint16_t vertexCount, SgGeometryData::Vectors vertices, SgGeometryData::Vectors normals,
                       SgGeometryData::Colors colors, SgGeometryData::TexCoords texCoords, std::uint16_t triangleCount,
                       std::unique_ptr<std::uint16_t[]> triangleList)
    : SgTriBasedGeom(new SgTriShapeData(vertexCount, std::move(vertices), std::move(normals), std::move(colors),
                                        std::move(texCoords), triangleCount, std::move(triangleList))) {}

void SgTriShape::DrawShape(SgCamera& camera) {
    // The last argument is true here and for SgTriStrip. SgTriStrips passes false, and its header
    // says its statistics count all triangles rather than the active ones.
    DrawWith(
        camera,
        [this](SgRenderer& renderer) {
            renderer.DrawTriShape(GetShapeData(), GetSkinInstance(), GetWorldTransform(), GetWorldBound());
        },
        true);
}

int SgTriShape::CompareVertices(std::uint16_t a, std::uint16_t b, std::uint32_t flags) const {
    return GetShapeData() != nullptr ? GetShapeData()->CompareVertices(a, b, flags) : 0;
}

void SgTriShape::RemapVertices(std::uint16_t newCount, const std::uint32_t* map) {
    if (GetShapeData() != nullptr) {
        GetShapeData()->RemapVertices(newCount, map);
    }
}

SgObject* SgTriShape::CreateClone() {
    // The clone starts empty, and CopyMembersTo fills it from this shape.
    auto* copy = new SgTriShape;
    CopyMembersTo(copy);
    return copy;
}

void SgTriShape::AddViewerStrings(SgViewerStrings& lines) const {
    SgTriBasedGeom::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
