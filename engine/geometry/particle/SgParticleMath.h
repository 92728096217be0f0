#pragma once
// Small vector helpers of the particle code.

#include <cmath>

#include "engine/core/math/SgVector3.h"

namespace SgParticleMath {

inline float Dot(const SgVector3& a, const SgVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float LengthSquared(const SgVector3& v) { return Dot(v, v); }
inline float Length(const SgVector3& v) { return std::sqrt(Dot(v, v)); }

}  // namespace SgParticleMath
