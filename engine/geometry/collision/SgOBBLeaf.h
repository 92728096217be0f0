#pragma once
// Leaf of an OBB tree: a flat box fitted to one triangle, reading the triangle's corners from the
// world-vertex array its holder currently names.

#include <cstdint>

#include "engine/geometry/collision/SgOBBNode.h"

class SgOBBLeaf : public SgOBBNode {
public:
    // A leaf for triangle `triangle` of the build's list.
    SgOBBLeaf(SgOBBRoot* owner, const SgOBBBuildInput& build, std::uint32_t triangle);

    bool IsLeaf() const override { return true; }
    bool TestCollision(SgOBBNode* other, int depth, int otherDepth) override;
    bool FindCollision(SgOBBNode* other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                       SgAVObject* geometry1, int depth, int otherDepth) override;
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker, bool& found,
                           SgAVObject* geometry) override;

    std::uint16_t GetTriangle() const { return triangle_; }
    // World position of corner 0, 1 or 2.
    const SgVector3& Corner(int index) const;

    // The first contact of the two leaves' triangles, each moving with its holder's velocity
    // (edges of each against the other's face); false when they do not meet within the step.
    static bool FindTriangleContact(const SgOBBLeaf& a, const SgOBBLeaf& b, float& time, SgVector3& point);
    static bool ReportTriangleContact(SgOBBLeaf& a, SgOBBLeaf& b, SgAVObject* object0, SgAVObject* object1,
                                      SgAVObject* geometry0, SgAVObject* geometry1);

private:
    // The earliest time at which an edge of triangle x, moving by `motion` over [0, timeStep],
    // meets triangle y held still; `time` must hold the best so far and is only lowered.
    static bool EdgesAgainstTriangle(const SgOBBLeaf& x, const SgOBBLeaf& y, const SgVector3& motion, float timeStep,
                                     float& time, SgVector3& point);

    std::uint16_t corners_[3] = {0, 0, 0};  // vertex indices
    std::uint16_t triangle_ = 0;
};
