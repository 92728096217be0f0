/*
 * Builds and walks the inner nodes of an OBB tree. The building constructor fits an oriented box
 * to a range of triangle numbers using area-weighted principal axes. It splits the range by which
 * side of the box center each centroid lies on and recurses, swapping the two index buffers at
 * each level. This stops when a range is small enough to stay a childless box or shrinks to one
 * triangle, which becomes an SgOBBLeaf. World boxes are refreshed lazily from the holder's stamp;
 * collision traversal descends this tree first and lets the leaves descend the other, while ray
 * picking visits every box the ray meets.
 */
#include "engine/geometry/collision/SgOBBNode.h"

#include <array>
#include <cmath>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/geometry/collision/SgOBBLeaf.h"
#include "engine/geometry/collision/SgOBBRoot.h"

namespace {

using SgVec3::Dot;

// Below this many levels the split follows the boxes; deeper runs are halved by position, so
// that no arrangement of triangles can make the tree (and the recursion over it) deep.
constexpr std::uint32_t kMaxGeometricLevels = 96;

}  // namespace

// A node with no box fitted; SgOBBLeaf uses it and fits its own box.
SgOBBNode::SgOBBNode(SgOBBRoot* owner) { box_.owner = owner; }

// Covers input[first..last], both ends inclusive. Children read the order this node's partition
// wrote into `output` and write theirs into `input`, which this node no longer reads. Their ranges
// do not overlap, so one pair of buffers serves the whole tree.
SgOBBNode::SgOBBNode(SgOBBRoot* owner, const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
                     std::span<std::uint32_t> input, std::span<std::uint32_t> output, std::uint32_t level) {
    box_.owner = owner;
    FitBox(build, first, last, input);
    box_.Transform(SgXform());
    // Example with a threshold of 4: a range 10..13 has last - first = 3 and stays one box without
    // children, which traversal can only report as a box contact.
    if (last - first < build.leafThreshold) {
        return;  // a terminal box for all its triangles
    }
    // Placeholders; Partition always sets both, with start == end + 1.
    std::uint32_t end = first;
    std::uint32_t start = last;
    Partition(build, first, last, input, output, level, end, start);
    // A lower side holding one triangle (first == end) becomes a leaf for that triangle instead of
    // another node.
    if (first < end) {
        children_[0] = std::make_unique<SgOBBNode>(owner, build, first, end, output, input, level + 1);
    } else {
        children_[0] = std::make_unique<SgOBBLeaf>(owner, build, output[first]);
    }
    // The same for the upper side, where start == last leaves one triangle.
    if (start < last) {
        children_[1] = std::make_unique<SgOBBNode>(owner, build, start, last, output, input, level + 1);
    } else {
        children_[1] = std::make_unique<SgOBBLeaf>(owner, build, output[last]);
    }
}

SgOBBNode::~SgOBBNode() = default;

// Fits the box to input[first..last]: the area-weighted mean of the centroids, the principal axes
// of the weighted spread, then the tight extents along those axes.
void SgOBBNode::FitBox(const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
                       std::span<const std::uint32_t> input) {
    // A double sum keeps precision over many triangles.
    double areaSum = 0.0;
    for (std::uint32_t i = first; i <= last; ++i) {
        areaSum += build.areas[input[i]];
    }
    // Degenerate triangles only: every triangle weighs the same, so the box stays finite.
    const bool equalWeights = !(areaSum > 0.0) || !std::isfinite(areaSum);
    const float totalWeight = equalWeights ? static_cast<float>(last - first + 1) : static_cast<float>(areaSum);
    const auto weightOf = [&](std::uint32_t triangle) { return equalWeights ? 1.0f : build.areas[triangle]; };

    SgVector3 mean;
    for (std::uint32_t i = first; i <= last; ++i) {
        mean += weightOf(input[i]) * build.centroids[input[i]];
    }
    // Example: two triangles of area 1 and 3 with centroids at x = 0 and x = 4 give a mean at x =
    // 3.
    mean *= 1.0f / totalWeight;

    // Only the upper triangle, r <= c, is summed; it is mirrored when the covariance is built.
    float sum[3][3] = {};
    const auto addOuter = [&sum](const SgVector3& p, float weight) {
        const float v[3] = {p.x, p.y, p.z};
        for (int r = 0; r < 3; ++r) {
            for (int c = r; c < 3; ++c) {
                sum[r][c] += weight * v[r] * v[c];
            }
        }
    };
    // Each triangle adds its three corners and its centroid, all with the triangle's weight.
    for (std::uint32_t i = first; i <= last; ++i) {
        const std::uint32_t t = input[i];
        const float weight = weightOf(t);
        for (int k = 0; k < 3; ++k) {
            addOuter(build.modelVertices[build.triangles[3 * t + k]], weight);
        }
        addOuter(build.centroids[t], weight);
    }
    SgMatrix3x3 covariance;
    const float m[3] = {mean.x, mean.y, mean.z};
    // The four points per triangle are averaged with 0.25 and divided by the total weight.
    // Subtracting the mean's outer product then gives the weighted covariance about the mean.
    const float factor = 0.25f / totalWeight;
    for (int r = 0; r < 3; ++r) {
        for (int c = r; c < 3; ++c) {
            covariance.m[r][c] = covariance.m[c][r] = factor * sum[r][c] - m[r] * m[c];
        }
    }
    std::array<float, 3> values{};
    SgMatrix3x3 vectors;
    covariance.SymmetricEigen(values, vectors);
    // Each row of `vectors` becomes one box axis.
    for (int k = 0; k < 3; ++k) {
        box_.modelAxes[k] = SgVector3(vectors.m[k][0], vectors.m[k][1], vectors.m[k][2]);
    }
    // A negative determinant means a left-handed frame, and flipping axis 2 makes it right-handed.
    // The negated test also flips when the determinant is NaN.
    const float determinant = Dot(box_.modelAxes[0], SgVec3::Cross(box_.modelAxes[1], box_.modelAxes[2]));
    if (!(determinant >= 0.0f)) {
        box_.modelAxes[2] = -box_.modelAxes[2];
    }

    // Bounds start at 0, so the range always contains the mean even if no corner projects onto it.
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    for (std::uint32_t i = first; i <= last; ++i) {
        const std::uint32_t t = input[i];
        for (int c = 0; c < 3; ++c) {
            const SgVector3 p = build.modelVertices[build.triangles[3 * t + c]] - mean;
            for (int k = 0; k < 3; ++k) {
                const float d = Dot(p, box_.modelAxes[k]);
                lo[k] = d < lo[k] ? d : lo[k];
                hi[k] = d > hi[k] ? d : hi[k];
            }
        }
    }
    // The center moves from the mean to the middle of each range. Example: lo = -1 and hi = 3 on
    // an axis give extent 2 and a shift of +1 along it.
    box_.modelCenter = mean;
    for (int k = 0; k < 3; ++k) {
        box_.modelExtents[k] = (hi[k] - lo[k]) * 0.5f;
        box_.modelCenter += ((hi[k] + lo[k]) * 0.5f) * box_.modelAxes[k];
    }
}

// Splits input[first..last] into output: one part at first..end and the other at start..last, both
// nonempty, which needs last > first.
void SgOBBNode::Partition(const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
                          std::span<const std::uint32_t> input, std::span<std::uint32_t> output, std::uint32_t level,
                          std::uint32_t& end, std::uint32_t& start) const {
    const std::uint32_t mid = first + (last - first) / 2;
    if (level < kMaxGeometricLevels) {
        for (const SgVector3& axis : box_.modelAxes) {
            // Signed 64-bit counters, because down can step to first - 1, which for first = 0
            // would wrap an unsigned value.
            std::int64_t up = first;
            std::int64_t down = last;
            for (std::uint32_t i = first; i <= last; ++i) {
                const std::uint32_t t = input[i];
                const float d = Dot(build.centroids[t] - box_.modelCenter, axis);
                // Positive projections fill output upward from first, and negative ones fill it
                // downward from last. Exact zeros go by position, so coincident centroids still
                // split. Example: first = 0, last = 4, mid = 2 and all d = 0 send positions 0..2
                // to the low part and 3..4 to the high part.
                const bool goesUp = d > 0.0f || (!(d < 0.0f) && i <= mid);
                output[goesUp ? up++ : down--] = t;
            }
            // Accepted only if both parts got a triangle; otherwise the next axis rewrites output.
            if (up > first && down < last) {
                end = static_cast<std::uint32_t>(up - 1);
                start = static_cast<std::uint32_t>(down + 1);
                return;
            }
        }
    }
    // Past the level cap, or when no axis separates the centroids, the order is kept and the range
    // halved at mid.
    for (std::uint32_t i = first; i <= last; ++i) {
        output[i] = input[i];
    }
    end = mid;
    start = mid + 1;
}

// Recomputes the world box only when the holder's stamp differs from the one recorded here;
// without a holder the box keeps its current world values.
void SgOBBNode::UpdateWorldBox() {
    const SgOBBRoot* owner = box_.owner;
    if (owner != nullptr && stamp_ != owner->GetStamp()) {
        box_.Transform(owner->GetWorldTransform());
        stamp_ = owner->GetStamp();
    }
}

bool SgOBBNode::InvokeCollisionCallbacks(SgCollisionRecord& record) {
    return SgAVObject::InvokeCollisionCallbacks(record);
}

// Reports only whether boxes overlap down to the given depths; a depth of 0 or a node without
// children ends the descent with true.
bool SgOBBNode::TestCollision(SgOBBNode* other, int depth, int otherDepth) {
    if (other == nullptr) {
        return false;
    }
    UpdateWorldBox();
    other->UpdateWorldBox();
    if (!SgOBBox::TestIntersect(box_, other->box_)) {
        return false;
    }
    if (depth == 0 || otherDepth == 0 || !HasChildren()) {
        return true;
    }
    // Against a leaf only this side descends, and otherDepth is kept.
    if (other->IsLeaf()) {
        for (const auto& child : children_) {
            if (child && child->TestCollision(other, depth - 1, otherDepth)) {
                return true;
            }
        }
        return false;
    }
    // The other node has no children, so the overlap already found counts.
    if (!other->HasChildren()) {
        return true;
    }
    // Both sides descend together over the four child pairs, with both depths lowered by one. A
    // null child of the other side makes that pair return false.
    for (const auto& mine : children_) {
        for (const auto& theirs : other->children_) {
            if (mine && mine->TestCollision(theirs.get(), depth - 1, otherDepth - 1)) {
                return true;
            }
        }
    }
    return false;
}

// Descends only this tree, keeping otherDepth; the leaves reached then descend the other tree. A
// negative depth never reaches 0 by decrementing, so the descent then runs to the leaves.
bool SgOBBNode::FindCollision(SgOBBNode* other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                              SgAVObject* geometry1, int depth, int otherDepth) {
    if (other == nullptr) {
        return false;
    }
    UpdateWorldBox();
    other->UpdateWorldBox();
    if (!SgOBBox::TestIntersect(box_, other->box_)) {
        return false;
    }
    if (depth == 0 || otherDepth == 0 || !HasChildren()) {
        return ReportBoxContact(*this, *other, object0, object1, geometry0, geometry1);
    }
    for (const auto& child : children_) {
        if (child && child->FindCollision(other, object0, object1, geometry0, geometry1, depth - 1, otherDepth)) {
            return true;
        }
    }
    return false;
}

// Leaves always return false, so the loop never stops early and every leaf under boxes the ray
// meets adds its hits to the picker.
bool SgOBBNode::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker,
                                  bool& found, SgAVObject* geometry) {
    UpdateWorldBox();
    if (!box_.TestRay(origin, direction)) {
        return false;
    }
    for (const auto& child : children_) {
        if (child && child->FindIntersections(origin, direction, picker, found, geometry)) {
            return true;
        }
    }
    return false;
}

// Fills a collision record from two overlapping boxes and returns the callbacks' answer; returns
// false when moving boxes do not meet.
bool SgOBBNode::ReportBoxContact(SgOBBNode& a, SgOBBNode& b, SgAVObject* object0, SgAVObject* object1,
                                 SgAVObject* geometry0, SgAVObject* geometry1) {
    SgCollisionRecord record;
    record.object0 = object0;
    record.object1 = object1;
    record.geometry0 = geometry0;
    record.geometry1 = geometry1;
    const SgVector3& velocityA = a.box_.owner != nullptr ? a.box_.owner->GetVelocity() : SgVector3::ZERO;
    const SgVector3& velocityB = b.box_.owner != nullptr ? b.box_.owner->GetVelocity() : SgVector3::ZERO;
    // Both boxes are still: the contact is now, halfway between the world centers.
    if (velocityA == SgVector3::ZERO && velocityB == SgVector3::ZERO) {
        record.time = 0.0f;
        record.point = (a.box_.worldCenter + b.box_.worldCenter) * 0.5f;
    } else if (!SgOBBox::FindIntersect(a.box_, b.box_, record.time, record.point)) {
        return false;
    }
    // Each normal comes from its own node's box at the contact point.
    record.normal0 = a.box_.GetNormal(record.point);
    record.normal1 = b.box_.GetNormal(record.point);
    return InvokeCollisionCallbacks(record);
}
