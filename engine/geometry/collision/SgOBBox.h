#pragma once
// An oriented box of an OBB tree: its model form, fixed when the tree is built, and its world
// form for the transform last applied, with the holder whose motion it shares.

#include "engine/core/math/SgVector3.h"

class SgOBBRoot;
class SgXform;

class SgOBBox {
public:
    // World form := model form under `transform`: centre moved, axes rotated, extents scaled.
    void Transform(const SgXform& transform);

    // Whether the world boxes of `a` and `b`, moving with their holders' velocities over a's
    // holder's time step, can meet: no separating axis among the 15 box axes and edge products.
    static bool TestIntersect(const SgOBBox& a, const SgOBBox& b);
    // The same axes giving the first contact: false when they stay apart; else the time (0 when
    // they overlap at the start) and, when they meet later, the touching point at that time. A
    // start overlap leaves `point` at the middle of the two centres.
    static bool FindIntersect(const SgOBBox& a, const SgOBBox& b, float& time, SgVector3& point);
    // Outward normal at `point` of the ellipsoid inscribed in the world box; for a box flat along
    // an axis (half extents nearly zero in proportion), that axis.
    SgVector3 GetNormal(const SgVector3& point) const;
    // Slab test of the half-line origin + t * direction (t >= 0) against the world box; an origin
    // inside the box hits.
    bool TestRay(const SgVector3& origin, const SgVector3& direction) const;

    SgVector3 modelCenter;
    SgVector3 modelAxes[3];
    float modelExtents[3] = {0.0f, 0.0f, 0.0f};
    SgVector3 worldCenter;
    SgVector3 worldAxes[3];
    float worldExtents[3] = {0.0f, 0.0f, 0.0f};
    SgOBBRoot* owner = nullptr;
};
