/*
 * Normalisation outside the header: Normalize divides by the exact length, FastNormalize by a
 * table square root, and UnitCross normalises a cross product through Normalize.
 */
#include "engine/core/math/SgVec3.h"

#include "engine/core/math/SgMath.h"

namespace SgVec3 {

float Normalize(SgVector3& v) {
    const float length = Length(v);
    if (length < 1e-6f) {
        v = SgVector3::ZERO;
        return 0.0f;
    }
    v *= 1.0f / length;
    return length;
}

void FastNormalize(SgVector3& v) {
    const float estimate = SgTableSqrt(SquaredLength(v));
    const float factor = estimate != 0.0f ? 1.0f / estimate : 0.0f;
    v *= factor;
}

SgVector3 UnitCross(const SgVector3& a, const SgVector3& b) {
    SgVector3 cross = Cross(a, b);
    // Parallel inputs or a zero input give a cross product shorter than 1e-6, which Normalize
    // turns into the zero vector.
    Normalize(cross);
    return cross;
}

}  // namespace SgVec3
