/*
 * Tests two moving triangles for contact within a time step by the separating-axis method and, on
 * a hit, finds the first contact time and a contact point. Init keeps pointers to the corners and
 * velocities, which must stay valid through Test and Find, and precomputes edges and normals with
 * A0 as origin. ForEachAxis projects both triangles on each candidate axis and passes the
 * projections to a visitor. Test only asks whether the intervals meet during the step. Find
 * records the axis with the latest entry time, from which ComputeContactPoint picks the touching
 * features.
 */
#include "engine/geometry/collision/SgTriIntersector.h"

#include <cmath>
#include <utility>

#include "engine/core/math/SgVec3.h"

namespace {

using SgVec3::Cross;
using SgVec3::Dot;

constexpr float kParallelLimit = 1e-5f;
constexpr float kThird = 0.33333334f;

void MinMax3(const float v[3], float& lo, float& hi) {
    lo = hi = v[0];
    for (int i = 1; i < 3; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
    }
}

void Sort3(const float v[3], float sorted[3], int order[3]) {
    // Three compare-and-swap steps sort the indices; v = {3, 1, 2} gives order {1, 2, 0} and
    // sorted {1, 2, 3}.
    int i0 = 0, i1 = 1, i2 = 2;
    if (v[i1] < v[i0])
        std::swap(i0, i1);
    if (v[i2] < v[i1])
        std::swap(i1, i2);
    if (v[i1] < v[i0])
        std::swap(i0, i1);
    order[0] = i0;
    order[1] = i1;
    order[2] = i2;
    sorted[0] = v[i0];
    sorted[1] = v[i1];
    sorted[2] = v[i2];
}

// Whether `p` (relative to the triangle's first corner) lies in the triangle with edges e0, e1
// and normal n = e0 x e1, boundary included.
bool InsideFace(const SgVector3& p, const SgVector3& e0, const SgVector3& e1, const SgVector3& n, float nLengthSq) {
    // With p = s e0 + r e1, u equals s |n|^2 and v equals r |n|^2, so the test checks s, r >= 0
    // and s + r <= 1 without a division.
    const float u = Dot(n, Cross(p, e1));
    const float v = Dot(n, Cross(e0, p));
    return u >= 0.0f && v >= 0.0f && u + v <= nLengthSq;
}

}  // namespace

void SgTriIntersector::Init(const SgVector3* a0, const SgVector3* a1, const SgVector3* a2, const SgVector3* velocityA,
                            const SgVector3* b0, const SgVector3* b1, const SgVector3* b2, const SgVector3* velocityB) {
    a_[0] = a0;
    a_[1] = a1;
    a_[2] = a2;
    b_[0] = b0;
    b_[1] = b1;
    b_[2] = b2;
    velocityA_ = velocityA;
    velocityB_ = velocityB;
    // All of B is expressed relative to A0, and A is held still while B moves at the relative
    // velocity w_.
    d_ = *b0 - *a0;
    w_ = *velocityB - *velocityA;
    e_[0] = *a1 - *a0;
    e_[1] = *a2 - *a0;
    // The third edges, A2 - A1 and B2 - B1, are needed for the nine edge-product axes.
    e_[2] = e_[1] - e_[0];
    f_[0] = *b1 - *b0;
    f_[1] = *b2 - *b0;
    f_[2] = f_[1] - f_[0];
    normalA_ = Cross(e_[0], e_[1]);
    normalB_ = Cross(f_[0], f_[1]);
    normalALengthSq_ = Dot(normalA_, normalA_);
    normalBLengthSq_ = Dot(normalB_, normalB_);
    axisId_ = 0;
}

template <class Visitor>
bool SgTriIntersector::ForEachAxis(float timeStep, Visitor&& visit) const {
    SgVector3 d = d_;
    SgVector3 w = w_;
    // Positions are measured from A0 along the axis: A's corners at 0, e0 and e1; B's at its
    // offset d plus its edges. speed is how fast B's interval moves.
    const auto project = [&](const SgVector3& axis, Projection& p) {
        const float dd = Dot(axis, d);
        p.a[0] = 0.0f;
        p.a[1] = Dot(axis, e_[0]);
        p.a[2] = Dot(axis, e_[1]);
        p.b[0] = dd;
        p.b[1] = dd + Dot(axis, f_[0]);
        p.b[2] = dd + Dot(axis, f_[1]);
        p.speed = Dot(axis, w);
    };
    Projection p;

    // A's own normal: A collapses to a point.
    const float nd = Dot(normalA_, d);
    const float nw = Dot(normalA_, w);
    p.a[0] = p.a[1] = p.a[2] = 0.0f;
    p.b[0] = nd;
    p.b[1] = nd + Dot(normalA_, f_[0]);
    p.b[2] = nd + Dot(normalA_, f_[1]);
    p.speed = nw;
    // Axis ids start at 1, so that 0 stays free to mean that no axis gave an entry.
    if (!visit(1, p)) {
        return false;
    }

    // B's own normal: B collapses to a point.
    const float md = Dot(normalB_, d);
    p.a[0] = 0.0f;
    p.a[1] = Dot(normalB_, e_[0]);
    p.a[2] = Dot(normalB_, e_[1]);
    p.b[0] = p.b[1] = p.b[2] = md;
    p.speed = Dot(normalB_, w);
    if (!visit(2, p)) {
        return false;
    }

    // k is near zero when the planes are parallel. Every edge product then lies along the shared
    // normal and adds nothing, so the in-plane axes below take their place.
    const SgVector3 k = Cross(normalA_, normalB_);
    if (Dot(k, k) > kParallelLimit) {
        int id = 3;
        for (const SgVector3& e : e_) {
            for (const SgVector3& f : f_) {
                project(Cross(e, f), p);
                if (!visit(id++, p)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Parallel planes can only touch once they coincide: carry B to that moment and test the
    // in-plane axes without motion.
    if (std::fabs(nw) > kParallelLimit) {
        // tau is when B0 reaches A's plane along A's normal. d is moved to that moment and w is
        // zeroed, so the remaining axes check only the in-plane overlap then. When nw is near zero
        // the planes keep their distance, and d stays as it is.
        const float tau = -nd / nw;
        d += tau * w;
        w = SgVector3::ZERO;
    }
    int id = 3;
    for (const SgVector3& f : f_) {
        // normalB x edge lies in the common plane, at right angles to that edge; these six axes
        // are numbered 3 to 8.
        project(Cross(normalB_, f), p);
        if (!visit(id++, p)) {
            return false;
        }
    }
    for (const SgVector3& e : e_) {
        project(Cross(normalB_, e), p);
        if (!visit(id++, p)) {
            return false;
        }
    }
    return true;
}

bool SgTriIntersector::IntervalsMeet(const Projection& p, float timeStep) {
    float a0, a1, b0, b1;
    MinMax3(p.a, a0, a1);
    MinMax3(p.b, b0, b1);
    // When B lies above A, they meet if B's lower end moves down to A's upper end within the step.
    // A [0,2], B [3,4], speed -2 and step 1 give 1 <= 2, a meeting; speed -0.5 gives 2.5, no
    // meeting.
    if (b0 > a1) {
        return b0 + p.speed * timeStep <= a1;
    }
    if (b1 < a0) {
        return b1 + p.speed * timeStep >= a0;
    }
    return true;
}

bool SgTriIntersector::Test(float timeStep) {
    return ForEachAxis(timeStep, [timeStep](int, const Projection& p) { return IntervalsMeet(p, timeStep); });
}

bool SgTriIntersector::UpdateFirstContact(int axisId, const Projection& p, float timeStep) {
    float a[3], b[3];
    int ia[3], ib[3];
    Sort3(p.a, a, ia);
    Sort3(p.b, b, ib);
    float entry;
    // These are the same cases as in IntervalsMeet, and the entry is the gap divided by speed; A
    // [0,2], B [3,4] and speed -2 give 0.5. A zero speed never reaches the division, because the
    // end check returns false first.
    if (b[0] > a[2]) {
        if (b[0] + p.speed * timeStep > a[2]) {
            return false;
        }
        entry = (a[2] - b[0]) / p.speed;
    } else if (b[2] < a[0]) {
        if (b[2] + p.speed * timeStep < a[0]) {
            return false;
        }
        entry = (a[0] - b[2]) / p.speed;
    } else {
        return true;
    }
    // Only an entry later than every earlier one replaces the record, so axisId_ stays 0 when no
    // axis starts apart. The sorted values and corner orders of the winning axis are kept for
    // ComputeContactPoint.
    if (entry > time_) {
        time_ = entry;
        axisId_ = axisId;
        for (int i = 0; i < 3; ++i) {
            sortedA_[i] = a[i];
            orderA_[i] = ia[i];
            sortedB_[i] = b[i];
            orderB_[i] = ib[i];
        }
    }
    return true;
}

bool SgTriIntersector::Find(float timeStep, float& time, SgVector3& point, bool wantNormals, SgVector3& normalA,
                            SgVector3& normalB) {
    // The reset makes each Find start from the start-overlap state; otherwise a record left by an
    // earlier call would beat smaller entry times.
    time_ = 0.0f;
    axisId_ = 0;
    const bool meet = ForEachAxis(
        timeStep, [this, timeStep](int id, const Projection& p) { return UpdateFirstContact(id, p, timeStep); });
    if (!meet) {
        return false;
    }
    time = time_;
    ComputeContactPoint(point);
    if (wantNormals) {
        // The stored normals stay unnormalised, because InsideFace compares against their squared
        // lengths.
        normalA = normalA_;
        normalB = normalB_;
        SgVec3::Normalize(normalA);
        SgVec3::Normalize(normalB);
    }
    return true;
}

void SgTriIntersector::ComputeContactPoint(SgVector3& point) const {
    if (axisId_ == 0) {
        // Overlapping from the start: the centroid of the smaller triangle.
        const auto& corners = normalBLengthSq_ < normalALengthSq_ ? b_ : a_;
        // The squared length of the cross product is four times the squared area, so this takes
        // the centroid of the triangle with the smaller area.
        point = (*corners[0] + *corners[1] + *corners[2]) * kThird;
        return;
    }
    const float t = time_;
    int aEnd[3];  // A's touching end, extreme value first
    int bEnd[3];
    float aValues[3];
    float bValues[3];
    // The sorted values are those at time 0, so B still lies wholly on one side of A on the
    // winning axis; that side tells which ends touch.
    if (sortedB_[0] > sortedA_[2]) {
        // B came from the positive side: A's upper end meets B's lower end.
        for (int i = 0; i < 3; ++i) {
            aEnd[i] = orderA_[2 - i];
            aValues[i] = sortedA_[2 - i];
            bEnd[i] = orderB_[i];
            bValues[i] = sortedB_[i];
        }
    } else if (sortedB_[2] < sortedA_[0]) {
        for (int i = 0; i < 3; ++i) {
            aEnd[i] = orderA_[i];
            aValues[i] = sortedA_[i];
            bEnd[i] = orderB_[2 - i];
            bValues[i] = sortedB_[2 - i];
        }
    } else {
        return;
    }
    // 1 vertex, 2 edge, 3 face. On an edge-product axis both ends of the edge project to one
    // value only in exact arithmetic; the rounding of a projection grows with the magnitudes of
    // all projections on the axis, so values count as equal within a few units of that.
    float scale = 0.0f;
    for (int i = 0; i < 3; ++i) {
        scale = std::fmax(scale, std::fmax(std::fabs(aValues[i]), std::fabs(bValues[i])));
    }
    const float tolerance = 1e-5f * scale;
    const auto featureSize = [tolerance](const float v[3]) {
        return std::fabs(v[0] - v[1]) > tolerance ? 1 : (std::fabs(v[1] - v[2]) > tolerance ? 2 : 3);
    };
    // featureSize counts the corners at the touching extreme; values {2, 2, 0.5} with tolerance
    // 2e-5 give 2, an edge.
    const int aFeature = featureSize(aValues);
    const int bFeature = featureSize(bValues);
    // Each point is moved to time t with its own triangle's velocity. A single vertex of either
    // triangle is taken first, then edge with edge, then edge with face, and face with face last.
    if (aFeature == 1) {
        point = *a_[aEnd[0]] + t * *velocityA_;
    } else if (bFeature == 1) {
        point = *b_[bEnd[0]] + t * *velocityB_;
    } else if (aFeature == 2 && bFeature == 2) {
        point = EdgeEdgeContact(aEnd[0], aEnd[1], bEnd[0], bEnd[1]);
    } else if (aFeature == 2) {
        point = EdgeFaceContactA(aEnd[0], aEnd[1]);
    } else if (bFeature == 2) {
        point = EdgeFaceContactB(bEnd[0], bEnd[1]);
    } else {
        point = FaceFaceContact();
    }
}

// The contact is found with A held still and B carried by w_; adding A's own motion gives the
// world position at time t.
SgVector3 SgTriIntersector::EdgeEdgeContact(int p1, int p2, int q1, int q2) const {
    const float t = time_;
    const SgVector3& P1 = *a_[p1];
    const SgVector3& P2 = *a_[p2];
    const SgVector3 e = P2 - P1;
    const SgVector3 q1Moved = *b_[q1] + t * w_;
    const SgVector3 q2Moved = *b_[q2] + t * w_;
    const float en = Dot(e, normalB_);
    if (std::fabs(en) > kParallelLimit) {
        // Parameter at which A's edge line meets B's plane, through q1, at time t.
        const float lambda = Dot(q1Moved - P1, normalB_) / en;
        return P1 + t * *velocityA_ + lambda * e;
    }
    // For an edge parallel to B's plane, a and b are offsets along e of B's ends from A's ends.
    // The B end with the smaller offset is taken when that offset is not negative; otherwise A's
    // P1 is taken.
    const float a = Dot(q1Moved - P1, e);
    const float b = Dot(q2Moved - P2, e);
    if (a <= b) {
        if (a >= 0.0f) {
            return *b_[q1] + t * *velocityB_;
        }
    } else if (b >= 0.0f) {
        return *b_[q2] + t * *velocityB_;
    }
    return P1 + t * *velocityA_;
}

SgVector3 SgTriIntersector::EdgeFaceContactA(int p1, int p2) const {
    const float t = time_;
    const SgVector3 b0Moved = *b_[0] + t * w_;
    for (const int vertex : {p1, p2}) {
        // An end of A's edge that lies inside B's face at time t is the contact.
        if (InsideFace(*a_[vertex] - b0Moved, f_[0], f_[1], normalB_, normalBLengthSq_)) {
            return *a_[vertex] + t * *velocityA_;
        }
    }
    // Where one of B's sides from B0 crosses A's plane.
    SgVector3 point = *a_[p1] + t * *velocityA_;
    const SgVector3 p = *a_[p1] - b0Moved;
    for (const SgVector3* side : {&f_[0], &f_[1]}) {
        const float across = Dot(*side, normalA_);
        if (std::fabs(across) <= kParallelLimit) {
            // When a side lies in A's plane and A[p1] lies in B's plane, B0 becomes the fallback
            // point.
            if (std::fabs(Dot(p, normalB_)) <= kParallelLimit) {
                point = *b_[0] + t * *velocityB_;
            }
            continue;
        }
        // lambda puts B0 + lambda * side on A's plane through A[p1]; a value within [0, 1] falls
        // on that side of B.
        const float lambda = Dot(p, normalA_) / across;
        if (lambda >= 0.0f && lambda <= 1.0f) {
            return *b_[0] + t * *velocityB_ + lambda * *side;
        }
    }
    return point;
}

SgVector3 SgTriIntersector::EdgeFaceContactB(int q1, int q2) const {
    const float t = time_;
    for (const int vertex : {q1, q2}) {
        // This mirrors EdgeFaceContactA with the roles swapped: B's edge ends are tested against
        // A's face, then A's sides from A0 against B's plane.
        if (InsideFace(*b_[vertex] + t * w_ - *a_[0], e_[0], e_[1], normalA_, normalALengthSq_)) {
            return *b_[vertex] + t * *velocityB_;
        }
    }
    SgVector3 point = *b_[q1] + t * *velocityB_;
    const SgVector3 p = *b_[q1] + t * w_ - *a_[0];
    for (const SgVector3* side : {&e_[0], &e_[1]}) {
        const float across = Dot(*side, normalB_);
        if (std::fabs(across) <= kParallelLimit) {
            if (std::fabs(Dot(p, normalA_)) <= kParallelLimit) {
                point = *a_[0] + t * *velocityA_;
            }
            continue;
        }
        const float lambda = Dot(p, normalB_) / across;
        if (lambda >= 0.0f && lambda <= 1.0f) {
            return *a_[0] + t * *velocityA_ + lambda * *side;
        }
    }
    return point;
}

SgVector3 SgTriIntersector::FaceFaceContact() const {
    const float t = time_;
    // Corners of either triangle that lie inside the other come first; only when there is none do
    // the sides have to cross.
    for (int k = 0; k < 3; ++k) {
        if (InsideFace(*b_[k] + t * w_ - *a_[0], e_[0], e_[1], normalA_, normalALengthSq_)) {
            return *b_[k] + t * *velocityB_;
        }
    }
    const SgVector3 b0Moved = *b_[0] + t * w_;
    for (int k = 0; k < 3; ++k) {
        if (InsideFace(*a_[k] - b0Moved, f_[0], f_[1], normalB_, normalBLengthSq_)) {
            return *a_[k] + t * *velocityA_;
        }
    }
    // Crossing sides in the common plane (A's frame; B carried to time t): for each side of A,
    // the parameter where a side of B crosses it.
    const SgVector3 n = normalALengthSq_ > 0.0f ? normalA_ : normalB_;
    for (int i = 0; i < 3; ++i) {
        const SgVector3& p0 = *a_[i];
        const SgVector3 pe = *a_[(i + 1) % 3] - p0;
        for (int j = 0; j < 3; ++j) {
            const SgVector3 q0 = *b_[j] + t * w_;
            const SgVector3 qe = *b_[(j + 1) % 3] + t * w_ - q0;
            const float denom = Dot(n, Cross(pe, qe));
            if (denom == 0.0f) {
                continue;
            }
            const SgVector3 r = q0 - p0;
            // Solves p0 + s pe = q0 + u qe by crossing with qe and with pe and projecting on n,
            // which is A's normal unless that has zero length. Both values in [0, 1] means the
            // sides cross.
            const float s = Dot(n, Cross(r, qe)) / denom;
            const float u = Dot(n, Cross(r, pe)) / denom;
            if (s >= 0.0f && s <= 1.0f && u >= 0.0f && u <= 1.0f) {
                return p0 + t * *velocityA_ + s * pe;
            }
        }
    }
    // When no corner is inside and no sides cross, A0 at time t is returned.
    return *a_[0] + t * *velocityA_;
}
