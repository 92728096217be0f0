/*
 * Implements the OBB-tree leaf: a flat box around one triangle whose corners are read from the
 * holder's world vertices. A leaf has no children, so box tests against another tree descend only
 * the other side. When both sides reach leaves with negative depths, the exact first contact of
 * the two moving triangles is found. Each triangle's edges are swept against the other's plane,
 * and the swept interval is clipped to the triangle with barycentric weights. The three traversal
 * methods refresh both world boxes before comparing them, and ray picks test the triangle itself
 * and hand every hit to the picker.
 */
#include "engine/geometry/collision/SgOBBLeaf.h"

#include <algorithm>

#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "engine/geometry/collision/SgOBBRoot.h"
#include "engine/geometry/collision/SgRayTriangleIntersect.h"

namespace {

using SgVec3::Cross;
using SgVec3::Dot;

// Starting time for each search in FindTriangleContact, so the first hit found always lowers it.
constexpr float kLeafLargest = 3.4028235e38f;
// Weights this far below 0 still count as inside, so that a point on a shared edge is not lost
// between the two triangles by rounding.
constexpr float kInsideTolerance = 1e-6f;

// A moment of the sweep, with time in [0, timeStep], and the point reached at that moment.
struct Event {
    float time;
    SgVector3 point;
};

// Barycentric weights of `p` in the triangle y0 y1 y2 (p assumed in its plane); false for a
// degenerate triangle.
bool Barycentric(const SgVector3& p, const SgVector3& y0, const SgVector3& y1, const SgVector3& y2, float w[3]) {
    const SgVector3 e0 = y1 - y0;
    const SgVector3 e1 = y2 - y0;
    const SgVector3 r = p - y0;
    const float d00 = Dot(e0, e0);
    const float d01 = Dot(e0, e1);
    const float d11 = Dot(e1, e1);
    const float d20 = Dot(r, e0);
    const float d21 = Dot(r, e1);
    // The denominator is the squared area of the parallelogram on e0 and e1, so it is zero for a
    // degenerate triangle, and the negated test also rejects NaN. Example: y0 = 0, y1 = (1,0,0),
    // y2 = (0,1,0) and p = (0.25,0.25,0) give denominator 1, w1 = 0.25, w2 = 0.25 and w0 = 0.5.
    const float denominator = d00 * d11 - d01 * d01;
    if (!(denominator > 0.0f)) {
        return false;
    }
    w[1] = (d11 * d20 - d01 * d21) / denominator;
    w[2] = (d00 * d21 - d01 * d20) / denominator;
    w[0] = 1.0f - w[1] - w[2];
    return true;
}

// Where the segment p q, moving by `motion` over [0, timeStep], meets the plane n . x = c: an
// interval of (time, point) from the sides of the swept quad. False when it never does.
bool PlaneInterval(const SgVector3& p, const SgVector3& q, const SgVector3& n, float c, const SgVector3& motion,
                   float timeStep, Event& start, Event& end) {
    // Signed distance to the plane, scaled by the length of n, of point x after moving for time t;
    // it is linear in t.
    const auto distance = [&](const SgVector3& x, float t) { return Dot(n, x + t * motion) - c; };
    const SgVector3 pEnd = p + timeStep * motion;
    const SgVector3 qEnd = q + timeStep * motion;
    // Distances of the four corners of the swept quad: p and q at the start and at the end of the
    // step.
    const float p0 = distance(p, 0.0f);
    const float q0 = distance(q, 0.0f);
    const float p1 = distance(p, timeStep);
    const float q1 = distance(q, timeStep);

    // The starting segment lies in the plane, so it is itself the interval, at time 0.
    if (p0 == 0.0f && q0 == 0.0f) {
        start = {0.0f, p};
        end = {0.0f, q};
        return true;
    }
    Event events[2];
    int count = 0;
    // Keeps at most two events, the two ends of the plane's cut through the quad.
    const auto add = [&](const Event& e) {
        // A corner on the plane is met by two sides; it counts once.
        if (count > 0 && events[count - 1].time == e.time && events[count - 1].point == e.point) {
            return;
        }
        if (count < 2) {
            events[count++] = e;
        }
    };
    // Side p q at time 0 crosses the plane. Example: p0 = 2 and q0 = -1 give lambda = 2/3.
    if (p0 * q0 <= 0.0f) {
        const float lambda = p0 / (p0 - q0);
        add({0.0f, p + lambda * (q - p)});
    }
    // The path of p lies in the plane, so that path is the interval.
    if (p0 == 0.0f && p1 == 0.0f) {
        start = {0.0f, p};
        end = {timeStep, pEnd};
        return true;
    }
    // Path of p crosses: the distance changes linearly from p0 to p1, so it is zero at t = p0 *
    // timeStep / (p0 - p1). Example: p0 = 1, p1 = -3 and timeStep = 2 give t = 0.5.
    if (p0 * p1 <= 0.0f) {
        const float t = p0 * timeStep / (p0 - p1);
        add({t, p + t * motion});
    }
    if (q0 == 0.0f && q1 == 0.0f) {
        start = {0.0f, q};
        end = {timeStep, qEnd};
        return true;
    }
    // The same for the path of q.
    if (q0 * q1 <= 0.0f) {
        const float t = q0 * timeStep / (q0 - q1);
        add({t, q + t * motion});
    }
    // The final segment lies in the plane, at time timeStep.
    if (p1 == 0.0f && q1 == 0.0f) {
        start = {timeStep, pEnd};
        end = {timeStep, qEnd};
        return true;
    }
    if (p1 * q1 <= 0.0f) {
        const float lambda = p1 / (p1 - q1);
        add({timeStep, pEnd + lambda * (qEnd - pEnd)});
    }
    // No side reaches the plane, so the quad stays on one side of it.
    if (count == 0) {
        return false;
    }
    start = events[0];
    // A single event gives an interval of one point.
    end = count == 2 ? events[1] : events[0];
    // Ordered by time, so lambda 0 in EdgeAgainstTriangle is the earlier end.
    if (end.time < start.time) {
        std::swap(start, end);
    }
    return true;
}

// The first point of the interval that lies in triangle y (barycentric weights are linear along
// it): the latest of the moments at which each weight negative at the start becomes 0.
bool EdgeAgainstTriangle(const SgVector3& p, const SgVector3& q, const SgVector3& y0, const SgVector3& y1,
                         const SgVector3& y2, const SgVector3& n, float c, const SgVector3& motion, float timeStep,
                         Event& hit) {
    Event start;
    Event end;
    if (!PlaneInterval(p, q, n, c, motion, timeStep, start, end)) {
        return false;
    }
    float ws[3];
    float we[3];
    if (!Barycentric(start.point, y0, y1, y2, ws) || !Barycentric(end.point, y0, y1, y2, we)) {
        return false;
    }
    // Fraction along start..end; weights already inside at the start do not raise it.
    float lambda = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (ws[k] >= -kInsideTolerance) {
            continue;
        }
        // Negative at both ends and linear in between, so negative throughout: the interval misses
        // the triangle.
        if (we[k] < -kInsideTolerance) {
            return false;
        }
        // Fraction where weight k reaches 0; the latest one is the first point inside all edges.
        // Example: ws = (-0.2, 0.6, 0.6) and we = (0.2, 0.4, 0.4) give lambda = 0.5, where the
        // weights are (0, 0.5, 0.5).
        lambda = std::max(lambda, ws[k] / (ws[k] - we[k]));
    }
    // A weight inside at the start may have left by lambda; then no point of the interval is
    // inside all three edges.
    for (int k = 0; k < 3; ++k) {
        if (ws[k] + lambda * (we[k] - ws[k]) < -kInsideTolerance) {
            return false;
        }
    }
    // Time and point interpolate linearly between the ends, matching the linear weights.
    hit.time = start.time + lambda * (end.time - start.time);
    hit.point = start.point + lambda * (end.point - start.point);
    return true;
}

}  // namespace

// Builds the box in the triangle's own frame. Axis 0 runs along edge p0 p1 and axis 1 is the part
// of p0 p2 orthogonal to it. Axis 2, their cross product, is the triangle's normal direction, so
// the extent along it comes out zero up to rounding.
SgOBBLeaf::SgOBBLeaf(SgOBBRoot* owner, const SgOBBBuildInput& build, std::uint32_t triangle)
    : SgOBBNode(owner), triangle_(static_cast<std::uint16_t>(triangle)) {
    const std::uint16_t* corners = &build.triangles[3 * triangle];
    const SgVector3& p0 = build.modelVertices[corners[0]];
    const SgVector3& p1 = build.modelVertices[corners[1]];
    const SgVector3& p2 = build.modelVertices[corners[2]];
    // Average of the three corners.
    const SgVector3 centroid = (p0 + p1 + p2) * 0.33333334f;
    SgVector3 axis0 = p1 - p0;
    SgVec3::Normalize(axis0);
    // Removes the component along axis 0, so the two in-plane axes are orthogonal.
    SgVector3 axis1 = (p2 - p0) - Dot(p2 - p0, axis0) * axis0;
    SgVec3::Normalize(axis1);
    box_.modelAxes[0] = axis0;
    box_.modelAxes[1] = axis1;
    box_.modelAxes[2] = Cross(axis0, axis1);
    // Bounds start at 0, the centroid's own projection, which lies inside the corners' range
    // anyway.
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (const SgVector3* p : {&p0, &p1, &p2}) {
        for (int k = 0; k < 3; ++k) {
            const float d = Dot(*p - centroid, box_.modelAxes[k]);
            lo[k] = std::min(lo[k], d);
            hi[k] = std::max(hi[k], d);
        }
    }
    box_.modelCenter = centroid;
    for (int k = 0; k < 3; ++k) {
        box_.modelExtents[k] = (hi[k] - lo[k]) * 0.5f;
        // The center moves from the centroid to the middle of each axis range.
        box_.modelCenter += ((hi[k] + lo[k]) * 0.5f) * box_.modelAxes[k];
    }
    // Gives the world box its first value from a default transform; UpdateWorldBox applies the
    // holder's transform when its stamp differs.
    box_.Transform(SgXform());
    // Vertex indices are kept so that Corner reads current world positions.
    for (int k = 0; k < 3; ++k) {
        corners_[k] = corners[k];
    }
}

// Reads through the holder on every call, so it follows whatever world-vertex array the holder
// names now; a holder is required.
const SgVector3& SgOBBLeaf::Corner(int index) const { return box_.owner->GetWorldVertices()[corners_[index]]; }

// A leaf cannot descend, so only the other tree is walked: its two children, with otherDepth
// lowered and depth unchanged. Overlap with a leaf, with a node without children or at otherDepth
// 0 counts as a hit.
bool SgOBBLeaf::TestCollision(SgOBBNode* other, int depth, int otherDepth) {
    if (other == nullptr) {
        return false;
    }
    UpdateWorldBox();
    other->UpdateWorldBox();
    if (!SgOBBox::TestIntersect(box_, other->GetBox())) {
        return false;
    }
    if (other->IsLeaf() || otherDepth == 0 || !other->HasChildren()) {
        return true;
    }
    for (int k = 0; k < 2; ++k) {
        if (TestCollision(other->GetChild(k), depth, otherDepth - 1)) {
            return true;
        }
    }
    return false;
}

// Same walk as TestCollision, but a hit is reported through the callbacks, and the first true
// answer stops the search.
bool SgOBBLeaf::FindCollision(SgOBBNode* other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                              SgAVObject* geometry1, int depth, int otherDepth) {
    if (other == nullptr) {
        return false;
    }
    UpdateWorldBox();
    other->UpdateWorldBox();
    if (!SgOBBox::TestIntersect(box_, other->GetBox())) {
        return false;
    }
    if (other->IsLeaf()) {
        // The exact triangle test runs only when both depths are negative. Example: depths -1 and
        // -1 stay negative through every decrement and end here. A leaf reached with a depth at or
        // above 0 gets a box contact instead.
        if (depth < 0 && otherDepth < 0) {
            return ReportTriangleContact(*this, static_cast<SgOBBLeaf&>(*other), object0, object1, geometry0,
                                         geometry1);
        }
        return ReportBoxContact(*this, *other, object0, object1, geometry0, geometry1);
    }
    // The other node cannot descend further, so the box overlap is reported.
    if (otherDepth == 0 || !other->HasChildren()) {
        return ReportBoxContact(*this, *other, object0, object1, geometry0, geometry1);
    }
    for (int k = 0; k < 2; ++k) {
        if (FindCollision(other->GetChild(k), object0, object1, geometry0, geometry1, depth, otherDepth - 1)) {
            return true;
        }
    }
    return false;
}

// Tests the ray against this leaf's world triangle, skipping back faces when the picker asks for
// it.
bool SgOBBLeaf::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker,
                                  bool& found, SgAVObject* geometry) {
    UpdateWorldBox();
    SgVector3 point;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    if (!SgRayTriangleIntersect(origin, direction, Corner(0), Corner(1), Corner(2), picker.cullBackFaces, point,
                                distance, u, v)) {
        return false;
    }
    // Every hit goes to the picker and false is still returned, so the search goes on to further
    // leaves.
    found = true;
    auto* hit = new SgPickHit(geometry);
    hit->point = point;
    hit->distance = distance;
    hit->triangle = triangle_;
    if (picker.wantNormals) {
        // The normal follows the corner order, (c1 - c0) x (c2 - c0), and is then normalised.
        hit->normal = Cross(Corner(1) - Corner(0), Corner(2) - Corner(0));
        SgVec3::Normalize(hit->normal);
    }
    picker.AddHit(hit);
    return false;
}

// Plane of y from its corners, then each edge of x swept by `motion` against it, keeping the
// earliest hit.
bool SgOBBLeaf::EdgesAgainstTriangle(const SgOBBLeaf& x, const SgOBBLeaf& y, const SgVector3& motion, float timeStep,
                                     float& time, SgVector3& point) {
    // Unnormalised plane of y: n . x = c holds for each corner of y.
    const SgVector3 n = Cross(y.Corner(1) - y.Corner(0), y.Corner(2) - y.Corner(0));
    const float c = Dot(n, y.Corner(0));
    static constexpr int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool found = false;
    for (const auto& edge : kEdges) {
        Event hit;
        if (EdgeAgainstTriangle(x.Corner(edge[0]), x.Corner(edge[1]), y.Corner(0), y.Corner(1), y.Corner(2), n, c,
                                motion, timeStep, hit) &&
            hit.time < time) {
            time = hit.time;
            point = hit.point;
            found = true;
        }
    }
    return found;
}

bool SgOBBLeaf::FindTriangleContact(const SgOBBLeaf& a, const SgOBBLeaf& b, float& time, SgVector3& point) {
    // Without a holder a triangle counts as still; the step length comes from a's holder only, and
    // is 0 without it.
    const SgVector3& velocityA = a.box_.owner != nullptr ? a.box_.owner->GetVelocity() : SgVector3::ZERO;
    const SgVector3& velocityB = b.box_.owner != nullptr ? b.box_.owner->GetVelocity() : SgVector3::ZERO;
    const float timeStep = a.box_.owner != nullptr ? a.box_.owner->GetTimeStep() : 0.0f;
    // Relative motion: a moves by w against b held still, and b moves by -w against a.
    const SgVector3 w = velocityA - velocityB;
    float timeA = kLeafLargest;
    float timeB = kLeafLargest;
    SgVector3 pointA;
    SgVector3 pointB;
    const bool hitA = EdgesAgainstTriangle(a, b, w, timeStep, timeA, pointA);
    const bool hitB = EdgesAgainstTriangle(b, a, -w, timeStep, timeB, pointB);
    if (!hitA && !hitB) {
        return false;
    }
    // On equal times a's edges win.
    if (hitA && (!hitB || timeA <= timeB)) {
        time = timeA;
        // Points were found with b held still; adding b's movement up to that time puts the point
        // where b actually is then. The else branch does the same with a's movement.
        point = pointA + timeA * velocityB;
    } else {
        time = timeB;
        point = pointB + timeB * velocityA;
    }
    return true;
}

// Reports nothing when the triangles do not meet within the step. Otherwise it returns the
// callbacks' answer, and true ends FindCollision's descent.
bool SgOBBLeaf::ReportTriangleContact(SgOBBLeaf& a, SgOBBLeaf& b, SgAVObject* object0, SgAVObject* object1,
                                      SgAVObject* geometry0, SgAVObject* geometry1) {
    SgCollisionRecord record;
    record.object0 = object0;
    record.object1 = object1;
    record.geometry0 = geometry0;
    record.geometry1 = geometry1;
    if (!FindTriangleContact(a, b, record.time, record.point)) {
        return false;
    }
    // Each normal comes from its own leaf's box at the contact point.
    record.normal0 = a.box_.GetNormal(record.point);
    record.normal1 = b.box_.GetNormal(record.point);
    return InvokeCollisionCallbacks(record);
}
