/*
 * Builds the draw inputs from engine geometry data. Of copies a data's arrays, revision and skin
 * into a triangle list with no triangles; the per-kind functions then add the triangle count and
 * indices, capping counts so that no draw reads past the vertex or index arrays. OfAnyShape picks
 * the builder by the data's class, and the particle input takes the active count and arrays of
 * particle data.
 */
#include "engine/dx8/SgDX8ShapeInput.h"

#include <algorithm>

#include "engine/geometry/particle/SgParticlesData.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "engine/geometry/shape/SgTriStripData.h"
#include "engine/geometry/shape/SgTriStripsData.h"
#include "engine/geometry/shape/SgTrianglesData.h"

using namespace platform::d3d8;

// `data` must not be null; callers test it first.
SgDX8ShapeInput SgDX8ShapeInput::Of(SgGeometryData* data, SgSkinInstance* skin) {
    static_assert(sizeof(SgTexCoord) == 2 * sizeof(float), "texture coordinates are (u, v) float pairs");
    SgDX8ShapeInput shape;
    shape.key = data;
    shape.source.vertexCount = data->GetVertexCount();
    shape.source.positions = data->GetVertices();
    shape.source.normals = data->GetNormals();
    shape.source.colors = data->GetColors();
    // The static_assert makes the (u, v) array readable as flat floats. With no coordinates the
    // set count is 0, so a count is never paired with a null array.
    shape.source.texCoords = reinterpret_cast<const float*>(data->GetTextures());
    shape.source.textureSets = data->GetTextures() != nullptr ? data->GetTextureSets() : 0;
    shape.source.skin = skin;
    shape.revision = data->GetRevision();
    return shape;
}

bool SgDX8ShapeInput::OfTriShape(SgTriShapeData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape) {
    if (data == nullptr) {
        return false;
    }
    shape = Of(data, skin);
    shape.triangleCount = data->GetActiveTriangleCount();
    shape.triangleList = data->GetTriList();
    // A list shorter than its triangles would be read past its end; without a list the
    // triangles are the vertices in threes.
    if (shape.triangleList != nullptr && data->GetTriListLength() < 3u * shape.triangleCount) {
        return false;
    }
    if (shape.triangleList == nullptr) {
        // Example: 100 vertices and 40 active triangles give min(40, 33) = 33 triangles.
        shape.triangleCount =
            static_cast<std::uint16_t>(std::min<std::uint32_t>(shape.triangleCount, data->GetVertexCount() / 3));
    }
    return true;
}

bool SgDX8ShapeInput::OfTriStrips(SgTriStripsData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape) {
    // Without strips, or without their lengths or index lists, there is nothing to draw.
    if (data == nullptr || data->GetStripCount() == 0 || data->GetStripLengths() == nullptr ||
        data->GetStripLists() == nullptr) {
        return false;
    }
    shape = Of(data, skin);
    shape.type = D3DPT_TRIANGLESTRIP;
    // The triangle count is taken as the data gives it, not checked against the strip lengths.
    shape.triangleCount = data->GetTriangleCount();
    shape.stripLengths = data->GetStripLengths();
    shape.stripCount = data->GetStripCount();
    shape.stripIndices = data->GetStripLists();
    return true;
}

SgDX8ShapeInput SgDX8ShapeInput::OfTriangles(SgTrianglesData& data, SgSkinInstance* skin) {
    SgDX8ShapeInput shape = Of(&data, skin);
    shape.triangleCount =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(data.GetActiveTriangleCount(), data.GetVertexCount() / 3));
    return shape;
}

bool SgDX8ShapeInput::OfTriStrip(SgTriStripData& data, SgSkinInstance* skin, SgDX8ShapeInput& shape) {
    shape = Of(&data, skin);
    shape.type = D3DPT_TRIANGLESTRIP;
    // A strip of n vertices holds n - 2 triangles; with fewer than two vertices the limit is 0.
    // Example: 10 vertices and 20 active triangles give 8.
    const std::uint32_t most = data.GetVertexCount() >= 2 ? data.GetVertexCount() - 2u : 0u;
    shape.triangleCount = static_cast<std::uint16_t>(std::min<std::uint32_t>(data.GetActiveTriangleCount(), most));
    return shape.triangleCount != 0;
}

bool SgDX8ShapeInput::OfAnyShape(SgGeometryData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape) {
    if (auto* triShape = SgDynamicCast<SgTriShapeData>(data)) {
        return OfTriShape(triShape, skin, shape);
    }
    if (auto* strips = SgDynamicCast<SgTriStripsData>(data)) {
        return OfTriStrips(strips, skin, shape);
    }
    if (auto* triangles = SgDynamicCast<SgTrianglesData>(data)) {
        shape = OfTriangles(*triangles, skin);
        return true;
    }
    if (auto* strip = SgDynamicCast<SgTriStripData>(data)) {
        return OfTriStrip(*strip, skin, shape);
    }
    // Particles, lines and any other data give false.
    return false;
}

SgDX8ParticleInput SgDX8ParticleInput::Of(const SgParticlesData& data) {
    SgDX8ParticleInput particles;
    // The data keeps its active count within its vertex count; the arrays hold vertex-count entries.
    particles.active = std::min<std::uint32_t>(data.GetActiveVertexCount(), data.GetVertexCount());
    particles.centres = data.GetVertices();
    particles.sizes = data.GetSizes();
    particles.colors = data.GetColors();
    particles.normals = data.GetNormals();
    particles.radius = data.GetRadius();
    return particles;
}
