#pragma once
// What the draws of the engine's geometry kinds hand the renderer's draw paths: a shape (its
// arrays, revision and triangles) or a particle set, taken from the engine's geometry data.

#include <cstdint>

#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "platform/d3d8/D3D8Types.h"

class SgGeometryData;
class SgParticlesData;
class SgSkinInstance;
class SgTriShapeData;
class SgTriStripData;
class SgTriStripsData;
class SgTrianglesData;

// A shape. `key` names the geometry data (its buffer record is kept under it until the data is
// purged). Lists (type 4) use `triangleList` (3 indices per triangle; none: drawn unindexed);
// strips (type 5) use `stripLengths` with `stripIndices`.
struct SgDX8ShapeInput {
    const void* key = nullptr;
    SgDX8VertexSource source;
    std::uint16_t revision = 0;
    std::uint16_t triangleCount = 0;
    platform::d3d8::D3DPRIMITIVETYPE type = platform::d3d8::D3DPT_TRIANGLELIST;
    const std::uint16_t* triangleList = nullptr;
    const std::uint16_t* stripLengths = nullptr;
    std::uint32_t stripCount = 0;
    const std::uint16_t* stripIndices = nullptr;

    // The arrays, revision and skin of an engine geometry data (a list of no triangles).
    static SgDX8ShapeInput Of(SgGeometryData* data, SgSkinInstance* skin);
    // A tri-shape's list, or false when its list is shorter than its triangles; without a list
    // the triangles are the vertices in threes.
    static bool OfTriShape(SgTriShapeData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape);
    // A strip set, or false without strips.
    static bool OfTriStrips(SgTriStripsData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape);
    // A list of triangles without indices (the vertices in threes).
    static SgDX8ShapeInput OfTriangles(SgTrianglesData& data, SgSkinInstance* skin);
    // A single strip over the vertices; false when it holds no triangle.
    static bool OfTriStrip(SgTriStripData& data, SgSkinInstance* skin, SgDX8ShapeInput& shape);
    // Any of the four kinds above by the data's class; false for other data (particles, lines).
    static bool OfAnyShape(SgGeometryData* data, SgSkinInstance* skin, SgDX8ShapeInput& shape);
};

// Particles: the first `active` of the centres (with sizes, and colours and normals when given)
// as camera-facing quads of half-size radius x size.
struct SgDX8ParticleInput {
    std::uint32_t active = 0;
    const SgVector3* centres = nullptr;
    const float* sizes = nullptr;
    const SgRGBA* colors = nullptr;
    const SgVector3* normals = nullptr;
    float radius = 1.0f;

    // An engine particle data's active count, vertices, sizes, colours, normals and radius.
    static SgDX8ParticleInput Of(const SgParticlesData& data);
};
