#pragma once
// Inner box of an OBB tree, fitted to a run of triangles by their covariance, with two children
// split at the box centre; a box without children is terminal and stands for all its triangles.
// Also the common base of the leaf (SgOBBLeaf), through which the tree is descended.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/collision/SgOBBox.h"

class SgAVObject;
class SgOBBRoot;
class SgScenePicker;
struct SgCollisionRecord;

// What building a tree reads and the work arrays it shares between levels.
struct SgOBBBuildInput {
    std::span<const std::uint16_t> triangles;  // three corner indices per triangle
    const SgVector3* modelVertices = nullptr;
    std::uint32_t leafThreshold = 1;
    std::span<const float> areas;
    std::span<const SgVector3> centroids;
};

class SgOBBNode {
public:
    // A node over triangles input[first .. last], built down to the leaf threshold; input and
    // output are the two permutation arrays, which swap roles at every level.
    SgOBBNode(SgOBBRoot* owner, const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
              std::span<std::uint32_t> input, std::span<std::uint32_t> output, std::uint32_t level);
    virtual ~SgOBBNode();
    SgOBBNode(const SgOBBNode&) = delete;
    SgOBBNode& operator=(const SgOBBNode&) = delete;

    virtual bool IsLeaf() const { return false; }

    // Yes/no descent of two trees by boxes alone: true at the first pair of overlapping moving
    // boxes where either depth reaches 0 or descent ends (a terminal box, or two leaves). A
    // negative depth never reaches 0.
    virtual bool TestCollision(SgOBBNode* other, int depth, int otherDepth);
    // The descent reporting contacts to the objects' callbacks: box-level contacts where descent
    // stops, triangle contacts between two leaves when both depths are negative. True when a
    // callback answered true (the search stops there).
    virtual bool FindCollision(SgOBBNode* other, SgAVObject* object0, SgAVObject* object1, SgAVObject* geometry0,
                               SgAVObject* geometry1, int depth, int otherDepth);
    // Ray pick: visits every box the ray meets and adds a hit per leaf triangle hit, setting
    // `found`. Always false, so the walk goes on.
    virtual bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker,
                                   bool& found, SgAVObject* geometry);

    SgOBBNode* GetChild(int index) const { return children_[index].get(); }
    bool HasChildren() const { return children_[0] != nullptr || children_[1] != nullptr; }
    const SgOBBox& GetBox() const { return box_; }
    // Brings the world box to the holder's transform when the holder's stamp changed.
    void UpdateWorldBox();

    // Reports the contact of two boxes: time 0 and the middle of the centres when neither holder
    // moves, else the first contact of the moving boxes (none: nothing reported, false); the
    // normals from both boxes; the callbacks' answer.
    static bool ReportBoxContact(SgOBBNode& a, SgOBBNode& b, SgAVObject* object0, SgAVObject* object1,
                                 SgAVObject* geometry0, SgAVObject* geometry1);

protected:
    // Leaves build their own box.
    explicit SgOBBNode(SgOBBRoot* owner);

    // Calls the collision callbacks of the record's objects.
    static bool InvokeCollisionCallbacks(SgCollisionRecord& record);

    SgOBBox box_;
    std::uint32_t stamp_ = 0;

private:
    void FitBox(const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
                std::span<const std::uint32_t> input);
    // Splits the run into two non-empty groups; yields the end of the first and the start of the
    // second.
    void Partition(const SgOBBBuildInput& build, std::uint32_t first, std::uint32_t last,
                   std::span<const std::uint32_t> input, std::span<std::uint32_t> output, std::uint32_t level,
                   std::uint32_t& end, std::uint32_t& start) const;

    std::unique_ptr<SgOBBNode> children_[2];
};
