#pragma once
// Small vector helpers of the particle code.

#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgVector3.h"

namespace SgParticleMath {

using SgVec3::Dot;
using SgVec3::Length;
inline float LengthSquared(const SgVector3& v) { return SgVec3::SquaredLength(v); }

}  // namespace SgParticleMath
