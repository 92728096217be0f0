/*
 * Builds an OBB tree over a triangle list and keeps the state that queries read from the holder:
 * transform, velocity, time step and the world-vertex array. Create checks the input, works out
 * each triangle's area and centroid, and hands them to the node constructors. SetWorldTransform
 * raises a change flag and advances a stamp. TestCollision consumes the flag by refreshing the
 * world boxes of both trees before it descends.
 */
#include "engine/geometry/collision/SgOBBRoot.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/geometry/collision/SgOBBLeaf.h"
#include "engine/geometry/collision/SgOBBNode.h"

std::unique_ptr<SgOBBRoot> SgOBBRoot::Create(std::uint16_t triangleCount, std::span<const std::uint16_t> triangles,
                                             const SgVector3* modelVertices, const SgVector3* worldVertices,
                                             std::uint32_t vertexCount, std::uint32_t leafThreshold) {
    // A tree without triangles would have a leaf over a triangle that does not exist.
    if (triangleCount == 0 || triangles.size() < 3u * triangleCount || modelVertices == nullptr ||
        worldVertices == nullptr) {
        return nullptr;
    }
    const std::span<const std::uint16_t> used = triangles.first(3u * triangleCount);
    // Every used index must address modelVertices, because the loop below reads corners through
    // these indices.
    if (std::any_of(used.begin(), used.end(), [vertexCount](std::uint16_t index) { return index >= vertexCount; })) {
        return nullptr;
    }
    std::vector<float> areas(triangleCount);
    std::vector<SgVector3> centroids(triangleCount);
    for (std::uint32_t t = 0; t < triangleCount; ++t) {
        const SgVector3& p0 = modelVertices[used[3 * t]];
        const SgVector3& p1 = modelVertices[used[3 * t + 1]];
        const SgVector3& p2 = modelVertices[used[3 * t + 2]];
        // Area is half the length of the cross product; corners (0,0,0), (2,0,0) and (0,2,0) give
        // cross (0,0,4) and area 2.
        areas[t] = 0.5f * SgVec3::Length(SgVec3::Cross(p1 - p0, p2 - p0));
        centroids[t] = (p0 + p1 + p2) * 0.33333334f;
    }
    SgOBBBuildInput build;
    build.triangles = used;
    build.modelVertices = modelVertices;
    build.leafThreshold = std::max<std::uint32_t>(leafThreshold, 1);
    build.areas = areas;
    build.centroids = centroids;

    std::unique_ptr<SgOBBRoot> holder(new SgOBBRoot);
    holder->worldVertices_ = worldVertices;
    // A single triangle cannot be split into two non-empty groups, so it becomes the whole tree as
    // one leaf.
    if (triangleCount < 2) {
        holder->root_ = std::make_unique<SgOBBLeaf>(holder.get(), build, 0);
    } else {
        std::vector<std::uint32_t> input(triangleCount);
        std::vector<std::uint32_t> output(triangleCount);
        // The first permutation is the identity, input[i] = i; the triangles are reordered only
        // through these two arrays, and the triangle list stays as given.
        std::iota(input.begin(), input.end(), 0u);
        holder->root_ = std::make_unique<SgOBBNode>(holder.get(), build, 0, triangleCount - 1u, input, output, 0);
    }
    return holder;
}

SgOBBRoot::~SgOBBRoot() = default;

void SgOBBRoot::SetWorldTransform(const SgXform& transform) {
    // Passing an equal transform changes nothing, so an unmoved holder keeps its stamp and its
    // boxes are not refreshed.
    if (transform != transform_) {
        transform_ = transform;
        changed_ = true;
        ++stamp_;
    }
}

bool SgOBBRoot::TestCollision(SgOBBRoot& other, int depth, int otherDepth) {
    if (&other == this) {
        return false;
    }
    // Each holder whose transform changed since the last test refreshes its whole tree once.
    // Clearing the flag first means a later test skips that walk until a new transform arrives.
    for (SgOBBRoot* holder : {this, &other}) {
        if (holder->changed_) {
            holder->changed_ = false;
            holder->root_->UpdateWorldBox();
        }
    }
    return root_->TestCollision(other.root_.get(), depth, otherDepth);
}

bool SgOBBRoot::FindCollision(SgOBBRoot& other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                              SgAVObject* geometry1, int depth, int otherDepth) {
    if (&other == this) {
        return false;
    }
    return root_->FindCollision(other.root_.get(), object0, object1, geometry0, geometry1, depth, otherDepth);
}

void SgOBBRoot::FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker,
                                  bool& found, SgAVObject* geometry) {
    root_->FindIntersections(origin, direction, picker, found, geometry);
}
