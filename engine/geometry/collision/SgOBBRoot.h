#pragma once
// Holder of a triangle geometry's OBB tree and of the geometry's motion during the current query
// (time step, velocity, world transform). The tree is built once, over the model vertices; its
// world boxes follow the transform lazily, by stamp.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"

class SgAVObject;
class SgOBBNode;
class SgScenePicker;

class SgOBBRoot {
public:
    // The tree over `triangleCount` triangles (three corner indices each in `triangles`), read
    // from `modelVertices`; the leaves read their world corners from `worldVertices` (see
    // SetWorldVertices). Runs of more than `leafThreshold` triangles are split (0 counts as 1).
    // Null when there is no triangle, the list is short, a vertex array is missing or an index is
    // not below `vertexCount`.
    static std::unique_ptr<SgOBBRoot> Create(std::uint16_t triangleCount, std::span<const std::uint16_t> triangles,
                                             const SgVector3* modelVertices, const SgVector3* worldVertices,
                                             std::uint32_t vertexCount, std::uint32_t leafThreshold);
    virtual ~SgOBBRoot();
    SgOBBRoot(const SgOBBRoot&) = delete;
    SgOBBRoot& operator=(const SgOBBRoot&) = delete;

    // Copies the transform when it differs from the copy held, and then advances the stamp.
    void SetWorldTransform(const SgXform& transform);
    // The array the leaves read their world corners from: at least as many vertices as the tree
    // was built over, valid until the next query is prepared. The geometry names its world-vertex
    // cache again before each query, so a cache made anew is never read through an old address.
    void SetWorldVertices(const SgVector3* worldVertices) { worldVertices_ = worldVertices; }
    const SgVector3* GetWorldVertices() const { return worldVertices_; }
    const SgXform& GetWorldTransform() const { return transform_; }
    std::uint32_t GetStamp() const { return stamp_; }
    void SetTimeStep(float timeStep) { timeStep_ = timeStep; }
    float GetTimeStep() const { return timeStep_; }
    void SetVelocity(const SgVector3& velocity) { velocity_ = velocity; }
    const SgVector3& GetVelocity() const { return velocity_; }
    SgOBBNode* GetRoot() const { return root_.get(); }

    // Yes/no by boxes (see SgOBBNode::TestCollision); false against itself.
    virtual bool TestCollision(SgOBBRoot& other, int depth, int otherDepth);
    // Contacts to the callbacks (see SgOBBNode::FindCollision); false against itself. True when a
    // callback answered true.
    virtual bool FindCollision(SgOBBRoot& other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                               SgAVObject* geometry1, int depth, int otherDepth);
    // Adds a hit per triangle the world ray meets; `found` is set when there was one.
    virtual void FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker,
                                   bool& found, SgAVObject* geometry);

private:
    SgOBBRoot() = default;

    float timeStep_ = 0.0f;
    std::unique_ptr<SgOBBNode> root_;
    bool changed_ = false;
    SgVector3 velocity_;
    SgXform transform_;
    std::uint32_t stamp_ = 0;
    const SgVector3* worldVertices_ = nullptr;
};
