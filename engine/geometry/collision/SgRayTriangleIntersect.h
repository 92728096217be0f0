#pragma once
// Ray against one triangle, as picking uses it.

#include "engine/core/math/SgVector3.h"

// Whether the half-line origin + t * direction (t >= 0; t = 0 counts) meets the triangle
// P0 P1 P2. With `cullBackFaces` only the front face (the side (P1 - P0) x (P2 - P1) points to)
// is hit. A ray along the triangle's plane, and a degenerate or needle-thin triangle, never hit.
// On a hit: the point, its ray parameter t, and the weights u of P1 and v of P2.
bool SgRayTriangleIntersect(const SgVector3& origin, const SgVector3& direction, const SgVector3& p0,
                            const SgVector3& p1, const SgVector3& p2, bool cullBackFaces, SgVector3& point,
                            float& distance, float& u, float& v);
