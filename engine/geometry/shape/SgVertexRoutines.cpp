/*
 * Implements the bulk vertex loops: a generic and an unrolled pair of point and direction
 * transforms, and a once-only processor probe that picks between them by setting the two routine
 * pointers. It also normalises strided arrays in place and builds smooth normals for indexed
 * triangle lists and strips. Callers go through SgTransformPoints and SgTransformVectors, which
 * point at the generic routines until SgSelectVertexRoutines runs. Both normal builders clear the
 * output, add unit face normals to each corner, then normalise the sums with SgNormalizeVectors.
 */
#include "engine/geometry/shape/SgVertexRoutines.h"

#include <bit>
#include <cstring>

#include "engine/core/math/SgMath.h"
#include "engine/core/math/SgVec3.h"

SgTransformRoutine SgTransformPoints = &SgTransformPointsGeneric;
SgTransformRoutine SgTransformVectors = &SgTransformVectorsGeneric;

namespace {

// Caches the probe result; g_processorProbed makes SgDetectProcessorLevel run the probe only once.
std::int32_t g_processorLevel = 0;
bool g_processorProbed = false;

std::int32_t ProbeProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    // x86-64 processors all report extended identification leaves.
    __builtin_cpu_init();
    return 6;
#else
    return 0;
#endif
}

// Gives the unit normal of the face from the edges p0→p1 and p1→p2, so its direction follows the
// winding order of the three points.
SgVector3 FaceNormal(const SgVector3& p0, const SgVector3& p1, const SgVector3& p2) {
    SgVector3 n = SgVec3::Cross(p1 - p0, p2 - p1);
    SgVec3::FastNormalize(n);
    return n;
}

}  // namespace

void SgTransformPointsGeneric(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                              const SgXform& xform) {
    const SgMatrix3x3& r = xform.rotation;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SgVector3 p = source[i];
        // Applies rotation first, then uniform scale, then translation: with identity rotation,
        // scale 2 and translation (0,0,5), the point (1,0,0) becomes (2,0,5).
        destination[i] = (r * p) * xform.scale + xform.translation;
    }
}

void SgTransformVectorsGeneric(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                               const SgXform& xform) {
    const SgMatrix3x3& r = xform.rotation;
    for (std::uint32_t i = 0; i < count; ++i) {
        destination[i] = r * source[i];
    }
}

namespace {

struct Rows {
    float m[3][3];
};

inline void Apply(const Rows& a, const SgVector3& p, const SgVector3& t, SgVector3& out) {
    const float x = p.x;
    const float y = p.y;
    const float z = p.z;
    out.x = a.m[0][0] * x + a.m[0][1] * y + a.m[0][2] * z + t.x;
    out.y = a.m[1][0] * x + a.m[1][1] * y + a.m[1][2] * z + t.y;
    out.z = a.m[2][0] * x + a.m[2][1] * y + a.m[2][2] * z + t.z;
}

void TransformFast(std::uint16_t count, const SgVector3* source, SgVector3* destination, const Rows& a,
                   const SgVector3& t) {
    std::uint32_t i = 0;
    // Handles four elements per pass while at least four remain, and the tail loop takes the last
    // count % 4; for example, 10 points run two passes and then two single steps.
    for (; i + 4 <= count; i += 4) {
        Apply(a, source[i], t, destination[i]);
        Apply(a, source[i + 1], t, destination[i + 1]);
        Apply(a, source[i + 2], t, destination[i + 2]);
        Apply(a, source[i + 3], t, destination[i + 3]);
    }
    for (; i < count; ++i) {
        Apply(a, source[i], t, destination[i]);
    }
}

// Folds the uniform scale into each rotation entry once, so each point costs nine multiplies and
// nine adds with no separate scale step.
Rows RowsOf(const SgMatrix3x3& r, float scale) {
    Rows a;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            a.m[row][column] = r.GetEntry(row, column) * scale;
        }
    }
    return a;
}

}  // namespace

void SgTransformPointsFast(std::uint16_t count, const SgVector3* source, SgVector3* destination, const SgXform& xform) {
    TransformFast(count, source, destination, RowsOf(xform.rotation, xform.scale), xform.translation);
}

void SgTransformVectorsFast(std::uint16_t count, const SgVector3* source, SgVector3* destination,
                            const SgXform& xform) {
    // Scale 1 and a zero translation reduce the shared loop to rotation only, which matches
    // SgTransformVectorsGeneric.
    TransformFast(count, source, destination, RowsOf(xform.rotation, 1.0f), SgVector3());
}

std::int32_t SgDetectProcessorLevel() {
    if (!g_processorProbed) {
        g_processorProbed = true;
        g_processorLevel = ProbeProcessor();
    }
    return g_processorLevel;
}

void SgSelectVertexRoutines() {
    const std::int32_t level = SgDetectProcessorLevel();
    // The pointers are reset to the generic pair before the level check, so any level outside 1 to
    // 6 leaves the generic routines in place; on builds that are not x86 the probe gives 0.
    SgTransformPoints = &SgTransformPointsGeneric;
    SgTransformVectors = &SgTransformVectorsGeneric;
    if (level >= 1 && level <= 6) {
        SgTransformPoints = &SgTransformPointsFast;
        SgTransformVectors = &SgTransformVectorsFast;
    }
}

namespace {

inline void NormalizeOne(SgVector3& v) {
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    // The sum of squares is exactly +0.0 when every component is zero or their squares underflow;
    // testing its bits avoids dividing by a zero root.
    if (std::bit_cast<std::uint32_t>(lengthSquared) == 0) {
        v = SgVector3();
        return;
    }
    const float factor = 1.0f / SgTableSqrt(lengthSquared);
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
}

// Addresses an element of a strided array by bytes, so the vectors may sit inside larger
// interleaved vertex records.
inline SgVector3& At(SgVector3* base, std::uint32_t index, std::uint32_t strideBytes) {
    return *reinterpret_cast<SgVector3*>(reinterpret_cast<std::uint8_t*>(base) +
                                         static_cast<std::size_t>(index) * strideBytes);
}

}  // namespace

void SgNormalizeVectors(SgVector3* vectors, std::uint32_t count, std::uint32_t strideBytes) {
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        NormalizeOne(At(vectors, i, strideBytes));
        NormalizeOne(At(vectors, i + 1, strideBytes));
        NormalizeOne(At(vectors, i + 2, strideBytes));
        NormalizeOne(At(vectors, i + 3, strideBytes));
    }
    for (; i < count; ++i) {
        NormalizeOne(At(vectors, i, strideBytes));
    }
}

void SgBuildTriangleListNormals(const SgVector3* vertices, std::uint16_t vertexCount, SgVector3* normals,
                                const std::uint16_t* triangles, std::uint32_t triangleCount,
                                const SgSharedNormalGroup* groups, std::uint16_t groupCount,
                                std::uint16_t normalizeCount) {
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        normals[i] = SgVector3();
    }
    if (vertices == nullptr) {
        return;
    }
    // Groups are used only when there is one entry per vertex, because groups[corner] is indexed
    // by vertex.
    const bool useGroups = groups != nullptr && groupCount == vertexCount;
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const std::uint16_t corners[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
        // Indices are checked when the data is loaded; a corner beyond the vertices is skipped
        // rather than written.
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount) {
            continue;
        }
        const SgVector3 n = FaceNormal(vertices[corners[0]], vertices[corners[1]], vertices[corners[2]]);
        // Face normals are added without weighting, so a vertex ends up with the normalised sum of
        // its faces' unit normals.
        for (const std::uint16_t corner : corners) {
            normals[corner] += n;
        }
        if (useGroups) {
            for (const std::uint16_t corner : corners) {
                const SgSharedNormalGroup& group = groups[corner];
                // Group members below the vertex count also receive the face normal; a corner
                // listed in its own group receives it twice.
                for (std::uint32_t k = group.count; k-- > 0;) {
                    if (group.indices[k] < vertexCount) {
                        normals[group.indices[k]] += n;
                    }
                }
            }
        }
    }
    // Only the first normalizeCount sums, capped at the vertex count, are normalised; later
    // entries keep their raw sums.
    SgNormalizeVectors(normals, normalizeCount < vertexCount ? normalizeCount : vertexCount, sizeof(SgVector3));
}

void SgBuildStripNormals(const SgVector3* vertices, std::uint16_t vertexCount, SgVector3* normals,
                         const std::uint16_t* lengths, std::uint16_t stripCount, const std::uint16_t* lists) {
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        normals[i] = SgVector3();
    }
    if (vertices == nullptr) {
        return;
    }
    const std::uint16_t* s = lists;
    for (std::uint32_t strip = 0; strip < stripCount; ++strip) {
        const std::uint32_t length = lengths[strip];
        for (std::uint32_t i = 2; i < length; ++i) {
            const std::uint16_t a = s[i - 2];
            // Odd positions swap the last two corners to keep one winding: the strip 0,1,2,3 gives
            // the triangles (0,1,2) and (1,3,2).
            const std::uint16_t b = (i & 1) != 0 ? s[i] : s[i - 1];
            const std::uint16_t c = (i & 1) != 0 ? s[i - 1] : s[i];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
                continue;
            }
            const SgVector3 n = FaceNormal(vertices[a], vertices[b], vertices[c]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
        // A strip shorter than three indices adds no triangle but still moves s past its indices.
        s += length;
    }
    SgNormalizeVectors(normals, vertexCount, sizeof(SgVector3));
}
