/*
 * Tests oriented boxes against each other and against rays. Box against box uses the 15 separating
 * axes and the relative motion of the two holders over the first box's time step. TestIntersect
 * answers yes or no. FindIntersect also takes the latest per-axis entry time as the first contact
 * and builds a touching point from the axis that gave it. Every test reads the world fields that
 * Transform last wrote, and a box without a holder counts as resting.
 */
#include "engine/geometry/collision/SgOBBox.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/geometry/collision/SgOBBRoot.h"

namespace {

using SgVec3::Cross;
using SgVec3::Dot;

// Largest finite float, so the ray's parameter interval starts unbounded on both sides.
constexpr float kBoxLargest = 3.4028235e38f;

// The 15 candidate axes in their fixed order: A's axes, B's axes, then A_i x B_j.
SgVector3 Axis(const SgOBBox& a, const SgOBBox& b, int index) {
    if (index < 3) {
        return a.worldAxes[index];
    }
    if (index < 6) {
        return b.worldAxes[index - 3];
    }
    // Index 6 + 3i + j stands for A_i x B_j; index 10 gives i = 1, j = 1. For parallel axes the
    // product is zero, so every projection and radius on it is zero and it never separates.
    return Cross(a.worldAxes[(index - 6) / 3], b.worldAxes[(index - 6) % 3]);
}

float Radius(const SgOBBox& box, const SgVector3& axis) {
    // Half-width of the box's projection on the axis. The axis is not normalised, but centre
    // distance and radii scale alike, so the comparisons still hold.
    return box.worldExtents[0] * std::fabs(Dot(axis, box.worldAxes[0])) +
           box.worldExtents[1] * std::fabs(Dot(axis, box.worldAxes[1])) +
           box.worldExtents[2] * std::fabs(Dot(axis, box.worldAxes[2]));
}

float Sign(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// The point of `box` (centre `center`) farthest along side * axis, skipping box axis `skip`.
SgVector3 Support(const SgOBBox& box, const SgVector3& center, const SgVector3& axis, float side, int skip) {
    SgVector3 point = center;
    for (int k = 0; k < 3; ++k) {
        if (k != skip) {
            // Each half extent is added or subtracted according to which way its axis leans
            // against side * axis, and an axis at right angles adds nothing. Skipping one axis
            // leaves the midpoint of the edge along it.
            point += (side * Sign(Dot(axis, box.worldAxes[k])) * box.worldExtents[k]) * box.worldAxes[k];
        }
    }
    return point;
}

const SgVector3& VelocityOf(const SgOBBox& box) {
    return box.owner != nullptr ? box.owner->GetVelocity() : SgVector3::ZERO;
}
float TimeStepOf(const SgOBBox& box) { return box.owner != nullptr ? box.owner->GetTimeStep() : 0.0f; }

}  // namespace

void SgOBBox::Transform(const SgXform& transform) {
    worldCenter = transform.translation + transform.scale * (transform.rotation * modelCenter);
    for (int k = 0; k < 3; ++k) {
        worldAxes[k] = transform.rotation * modelAxes[k];
        worldExtents[k] = transform.scale * modelExtents[k];
    }
}

bool SgOBBox::TestIntersect(const SgOBBox& a, const SgOBBox& b) {
    const SgVector3 d = b.worldCenter - a.worldCenter;
    // B's motion relative to A: A is held still, and the centre offset d moves by t * w over the
    // step.
    const SgVector3 w = VelocityOf(b) - VelocityOf(a);
    const float t = TimeStepOf(a);
    for (int i = 0; i < 15; ++i) {
        const SgVector3 axis = Axis(a, b, i);
        const float start = Dot(axis, d);
        const float end = start + t * Dot(axis, w);
        const float r = Radius(a, axis) + Radius(b, axis);
        // The boxes are separated on this axis only when the gap lies on one side both at the
        // start and at the end of the step. Motion is linear, so the projection cannot cross the
        // gap and come back within the step.
        if ((start > r && end > r) || (start < -r && end < -r)) {
            return false;
        }
    }
    return true;
}

bool SgOBBox::FindIntersect(const SgOBBox& a, const SgOBBox& b, float& time, SgVector3& point) {
    const SgVector3 d = b.worldCenter - a.worldCenter;
    const SgVector3& velocityA = VelocityOf(a);
    const SgVector3& velocityB = VelocityOf(b);
    const SgVector3 w = velocityB - velocityA;
    const float t = TimeStepOf(a);
    float entry = 0.0f;
    int entryAxis = -1;
    float entrySide = 0.0f;
    for (int i = 0; i < 15; ++i) {
        const SgVector3 axis = Axis(a, b, i);
        const float start = Dot(axis, d);
        const float speed = Dot(axis, w);
        const float r = Radius(a, axis) + Radius(b, axis);
        float axisEntry;
        float side;
        if (start > r) {
            if (start + speed * t > r) {
                return false;
            }
            // The entry is when the gap closes. A start above r with an end at or below r makes
            // speed negative, so the division is defined; start 5, r 3 and speed -4 give 0.5.
            axisEntry = (r - start) / speed;
            side = 1.0f;
        } else if (start < -r) {
            if (start + speed * t < -r) {
                return false;
            }
            axisEntry = (-r - start) / speed;
            side = -1.0f;
        } else {
            // The boxes overlap on this axis from the start, so it puts no bound on the entry
            // time.
            continue;
        }
        // The boxes touch only once every axis overlaps, so the first contact is the latest of the
        // per-axis entry times.
        if (axisEntry > entry) {
            entry = axisEntry;
            entryAxis = i;
            entrySide = side;
        }
    }
    time = entry;
    // No axis was apart at the start, so time stays 0.
    if (entryAxis < 0) {
        point = (a.worldCenter + b.worldCenter) * 0.5f;
        return true;
    }
    // Both centres are carried to the contact time, each with its own holder's velocity.
    const SgVector3 centerA = a.worldCenter + entry * velocityA;
    const SgVector3 centerB = b.worldCenter + entry * velocityB;
    const SgVector3 axis = Axis(a, b, entryAxis);
    if (entryAxis < 3) {
        // On one of A's face axes, B touches with its corner pointing back toward A (the opposite
        // side). On one of B's face axes, A touches with its corner toward B.
        point = Support(b, centerB, axis, -entrySide, -1);
    } else if (entryAxis < 6) {
        point = Support(a, centerA, axis, entrySide, -1);
    } else {
        const int i = (entryAxis - 6) / 3;
        const int j = (entryAxis - 6) % 3;
        // On an edge-product axis each box touches with an edge: the support midpoint of A's edge
        // along axis i and of B's along axis j. The contact is then the closest point between the
        // two edge lines.
        const SgVector3 edgeA = Support(a, centerA, axis, entrySide, i);
        const SgVector3 edgeB = Support(b, centerB, axis, -entrySide, j);
        const SgVector3& u = a.worldAxes[i];
        const SgVector3& v = b.worldAxes[j];
        const float uv = Dot(u, v);
        const float denominator = 1.0f - uv * uv;
        // Nearly parallel edges (|u · v| close to 1 for unit axes) have no single closest point,
        // so A's edge midpoint is taken.
        if (denominator <= 1e-6f) {
            point = edgeA;
        } else {
            const SgVector3 between = edgeA - edgeB;
            // Parameter along u of the closest point between the lines edgeA + s u and edgeB + r
            // v, clamped to A's edge.
            float s = (uv * Dot(v, between) - Dot(u, between)) / denominator;
            s = std::clamp(s, -a.worldExtents[i], a.worldExtents[i]);
            point = edgeA + s * u;
        }
    }
    return true;
}

SgVector3 SgOBBox::GetNormal(const SgVector3& point) const {
    SgVector3 extents(worldExtents[0], worldExtents[1], worldExtents[2]);
    SgVec3::Normalize(extents);
    // The extents are normalised to their proportions. One at 0.0001 or less of the length makes
    // the box flat on that axis, and that axis is returned as the normal.
    if (extents.x <= 0.0001f) {
        return worldAxes[0];
    }
    if (extents.y <= 0.0001f) {
        return worldAxes[1];
    }
    if (extents.z <= 0.0001f) {
        return worldAxes[2];
    }
    const SgVector3 d = point - worldCenter;
    SgVector3 normal;
    for (int k = 0; k < 3; ++k) {
        // Gradient of the sum of (d · axis_k / extent_k)^2, the ellipsoid's implicit function; it
        // is normalised below.
        normal += (Dot(d, worldAxes[k]) / (worldExtents[k] * worldExtents[k])) * worldAxes[k];
    }
    SgVec3::Normalize(normal);
    return normal;
}

bool SgOBBox::TestRay(const SgVector3& origin, const SgVector3& direction) const {
    float tMin = -kBoxLargest;
    float tMax = kBoxLargest;
    const SgVector3 toCenter = worldCenter - origin;
    for (int k = 0; k < 3; ++k) {
        const float f = Dot(worldAxes[k], direction);
        const float g = Dot(worldAxes[k], toCenter);
        // Each axis gives the ray-parameter interval between its two slab planes. The intervals
        // are intersected, and an empty result, or one lying wholly behind the origin, misses.
        if (std::fabs(f) > 1e-7f) {
            float t1 = (g - worldExtents[k]) / f;
            float t2 = (g + worldExtents[k]) / f;
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            tMin = std::max(tMin, t1);
            tMax = std::min(tMax, t2);
            if (tMin > tMax || tMax < 0.0f) {
                return false;
            }
        } else if (std::fabs(g) > worldExtents[k]) {
            return false;
        }
    }
    return true;
}
