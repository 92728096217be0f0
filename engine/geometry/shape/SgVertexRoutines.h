#pragma once
// The engine's bulk vertex loops: transforming arrays of points and directions, normalising arrays
// of vectors with the table square root, and building per-vertex normals of triangle lists and
// strips. The two transform loops are reached through routine pointers chosen once at start-up
// (SgSelectVertexRoutines); every variant gives the same results up to floating-point rounding.

#include <cstdint>
#include <memory>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"

// Writes translation + scale * (rotation * p) for `count` packed points.
using SgTransformRoutine = void (*)(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                                    const SgXform& xform);

// The routines in use; the generic pair until SgSelectVertexRoutines runs.
extern SgTransformRoutine SgTransformPoints;
// Writes rotation * v (no scale, no translation).
extern SgTransformRoutine SgTransformVectors;

void SgTransformPointsGeneric(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                              const SgXform& xform);
void SgTransformVectorsGeneric(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                               const SgXform& xform);
// The scale is folded into the rotation once, and four elements go through each loop pass.
void SgTransformPointsFast(std::uint16_t count, const SgVector3* source, SgVector3* destination, const SgXform& xform);
void SgTransformVectorsFast(std::uint16_t count, const SgVector3* source, SgVector3* destination, const SgXform& xform);

// Processor level 0..6 of the probe (0: no identification; 1: none of the tested features; 2: MMX
// without conditional moves; 3: conditional moves without MMX; 4: both; 5: both and SSE; 6:
// extended identification leaves). Runs the probe once.
std::int32_t SgDetectProcessorLevel();
// Probes when not done yet and picks the routine pair: the fast pair at levels 1 to 6, else the
// generic one.
void SgSelectVertexRoutines();

// Normalises `count` three-float vectors in place, each `strideBytes` after the previous one, with
// the table square root: zero stays zero, others come within about 0.4 percent of unit length.
void SgNormalizeVectors(SgVector3* vectors, std::uint32_t count, std::uint32_t strideBytes);

// One vertex's list of vertices that share its normal.
struct SgSharedNormalGroup {
    std::uint16_t count = 0;
    std::unique_ptr<std::uint16_t[]> indices;
};

// Smooth normals of an indexed triangle list into `normals` (vertexCount entries, cleared first):
// each of the first `triangleCount` triangles adds its unit face normal to its three corners and,
// when `groups` holds one entry per vertex, to the members of the corners' groups; then the first
// `normalizeCount` normals are normalised. Indices must be below the vertex count.
void SgBuildTriangleListNormals(const SgVector3* vertices, std::uint16_t vertexCount, SgVector3* normals,
                                const std::uint16_t* triangles, std::uint32_t triangleCount,
                                const SgSharedNormalGroup* groups, std::uint16_t groupCount,
                                std::uint16_t normalizeCount);
// Normals of strips stored end to end (`lengths` indices each, alternating winding) into
// `normals` (cleared first), normalised over the whole vertex count.
void SgBuildStripNormals(const SgVector3* vertices, std::uint16_t vertexCount, SgVector3* normals,
                         const std::uint16_t* lengths, std::uint16_t stripCount, const std::uint16_t* lists);
