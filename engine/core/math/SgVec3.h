#pragma once
// Operations on SgVector3 that the geometry, animation and collision code share.

#include "engine/core/math/SgVector3.h"

#include <cmath>

namespace SgVec3 {

inline float Dot(const SgVector3& a, const SgVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline SgVector3 Cross(const SgVector3& a, const SgVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float SquaredLength(const SgVector3& v) { return Dot(v, v); }
inline float Length(const SgVector3& v) { return std::sqrt(SquaredLength(v)); }

// Scales `v` to unit length and returns its old length; a length below 1e-6 makes it the zero
// vector and returns 0.
float Normalize(SgVector3& v);

// Scales `v` to about unit length with the table square root (about 0.4 percent off); a vector
// whose squared length is 0 becomes (stays) zero.
void FastNormalize(SgVector3& v);

// The cross product scaled to unit length; the zero vector when it is shorter than 1e-6.
SgVector3 UnitCross(const SgVector3& a, const SgVector3& b);

}  // namespace SgVec3
