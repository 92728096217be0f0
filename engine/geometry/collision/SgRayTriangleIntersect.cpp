/*
 * Intersects a ray with a triangle in two steps: first it hits the triangle's plane, then it
 * solves for the hit point's weights against the two edges from P0. Tolerances reject rays nearly
 * parallel to the plane and nearly degenerate triangles.
 */
#include "engine/geometry/collision/SgRayTriangleIntersect.h"

#include <cmath>

#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgVec3.h"

bool SgRayTriangleIntersect(const SgVector3& origin, const SgVector3& direction, const SgVector3& p0,
                            const SgVector3& p1, const SgVector3& p2, bool cullBackFaces, SgVector3& point,
                            float& distance, float& u, float& v) {
    constexpr float kLimit = 1e-5f;
    SgPlaneEq plane;
    plane.FromPoints(p0, p1, p2);
    const float dn = SgVec3::Dot(plane.normal, direction);
    // A direction along the normal reaches the triangle from behind its front face.
    if (cullBackFaces && dn > kLimit) {
        return false;
    }
    if (std::fabs(dn) <= kLimit) {
        return false;
    }
    // t solves normal · (origin + t * direction) = constant.
    const float t = -(SgVec3::Dot(plane.normal, origin) - plane.constant) / dn;
    // The test is written as a negation so that a NaN parameter also misses.
    if (!(t >= 0.0f)) {
        return false;
    }
    const SgVector3 hit = origin + t * direction;

    const SgVector3 e1 = p1 - p0;
    const SgVector3 e2 = p2 - p0;
    const SgVector3 w = p0 - hit;
    const float e1Sq = SgVec3::SquaredLength(e1);
    const float e2Sq = SgVec3::SquaredLength(e2);
    if (e1Sq == 0.0f || e2Sq == 0.0f) {
        return false;
    }
    const float k = SgVec3::Dot(e1, e2);
    const float k1 = k / e1Sq;
    const float k2 = k / e2Sq;
    // det is 1 minus the squared cosine between e1 and e2, which is never negative by
    // Cauchy-Schwarz; small values mean needle-thin triangles.
    const float det = std::fabs(1.0f - k1 * k2);
    if (!(det >= kLimit)) {
        return false;
    }
    const float a = SgVec3::Dot(e1, w) / e1Sq;
    const float b = SgVec3::Dot(e2, w) / e2Sq;
    const float uScaled = k1 * b - a;
    const float vScaled = a * k2 - b;
    // uScaled and vScaled are u and v times det, which avoids a division. e1 = (1,0,0), e2 =
    // (0,1,0) and hit (0.25,0.5,0) give det 1, uScaled 0.25 and vScaled 0.5.
    if (uScaled < 0.0f || vScaled < 0.0f || uScaled + vScaled > det) {
        return false;
    }
    point = hit;
    distance = t;
    u = uScaled / det;
    v = vScaled / det;
    return true;
}
