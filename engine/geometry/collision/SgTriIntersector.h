#pragma once
// Exact narrow-phase query between two triangles that each move with a constant velocity during
// one time step [0, T]: a separating-axis test on moving intervals, with the first contact time,
// one contact point and the two face normals. Single precision, no allocation; one per pair, on
// the caller's stack. The caller's vertices and velocities must outlive the query.

#include <cstdint>

#include "engine/core/math/SgVector3.h"

class SgTriIntersector {
public:
    // Keeps the corner and velocity pointers and computes the relative motion, the edges and the
    // face normals. Call once per pair before Test or Find.
    void Init(const SgVector3* a0, const SgVector3* a1, const SgVector3* a2, const SgVector3* velocityA,
              const SgVector3* b0, const SgVector3* b1, const SgVector3* b2, const SgVector3* velocityB);

    // True when no axis separates the two moving triangles over [0, timeStep]. Never false for
    // triangles that touch within the step; may be true for some that only come near.
    bool Test(float timeStep);

    // False when an axis separates them; otherwise the first contact time (0 when they touch at
    // the start), a contact point at that time and, when `wantNormals`, both unit face normals
    // (a degenerate triangle's normal is the zero vector).
    bool Find(float timeStep, float& time, SgVector3& point, bool wantNormals, SgVector3& normalA, SgVector3& normalB);

private:
    // The projections of both triangles on one axis, and B's speed along it.
    struct Projection {
        float a[3];
        float b[3];
        float speed;
    };

    // Visits the axes in their fixed order; `visit(id, projection)` returns false to stop, which
    // makes this return false. The parallel-plane step changes the motion for the later axes.
    template <class Visitor>
    bool ForEachAxis(float timeStep, Visitor&& visit) const;
    // Whether the intervals of one axis meet within the step.
    static bool IntervalsMeet(const Projection& p, float timeStep);
    // Records the axis when its entry time is later than the one kept; false when it separates.
    bool UpdateFirstContact(int axisId, const Projection& p, float timeStep);
    void ComputeContactPoint(SgVector3& point) const;
    SgVector3 EdgeEdgeContact(int p1, int p2, int q1, int q2) const;
    SgVector3 EdgeFaceContactA(int p1, int p2) const;
    SgVector3 EdgeFaceContactB(int q1, int q2) const;
    SgVector3 FaceFaceContact() const;

    const SgVector3* a_[3] = {};
    const SgVector3* b_[3] = {};
    const SgVector3* velocityA_ = nullptr;
    const SgVector3* velocityB_ = nullptr;
    SgVector3 d_;  // B0 - A0
    SgVector3 w_;  // velocity of B relative to A
    SgVector3 e_[3];
    SgVector3 f_[3];
    SgVector3 normalA_;
    SgVector3 normalB_;
    float normalALengthSq_ = 0.0f;
    float normalBLengthSq_ = 0.0f;

    // First contact found by Find.
    float time_ = 0.0f;
    int axisId_ = 0;  // 0: none recorded
    float sortedA_[3] = {};
    int orderA_[3] = {};
    float sortedB_[3] = {};
    int orderB_[3] = {};
};
