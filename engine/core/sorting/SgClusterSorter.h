#pragma once
// Puts the geometry an accumulator collected into visibility order for one camera. Each geometry's
// world bound becomes a screen box; the boxes are split into clusters separated by gaps in depth,
// then in screen y, then in screen x; each cluster is ordered by pairwise nearer-than tests, and
// the result is handed out from far to near.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/sorting/SgOrderGraph.h"

class SgCamera;
class SgGeometry;

// One geometry being sorted: its screen box (x and y in [-1, 1], depth in [0, 1]), a copy of its
// world bound (the pair test reads it for every pair of a cluster) and where it stands in the
// accumulator's queue.
struct SgSortItem {
    SgGeometry* geometry = nullptr;
    SgVector3 min;
    SgVector3 max;
    SgVector3 center;
    float radius = 0.0f;
    std::uint32_t queueIndex = 0;
};

class SgClusterSorter {
public:
    // Largest cluster ordered by the order graph, whose matrix and pair tests grow with the square
    // of the cluster; a larger cluster keeps the order of the box passes.
    static constexpr std::uint32_t kMaxGraphedCluster = 1024;

    // `pointsOnly`: bounds are boxed as points (radius 0).
    explicit SgClusterSorter(bool pointsOnly = false);
    virtual ~SgClusterSorter();
    SgClusterSorter(const SgClusterSorter&) = delete;
    SgClusterSorter& operator=(const SgClusterSorter&) = delete;

    // The camera of the frame (counted); null between frames. Sorting needs one.
    SgCamera* GetCamera() const { return camera_.Get(); }
    void SetCamera(SgCamera* camera);
    bool GetPointsOnly() const { return pointsOnly_; }

    // Orders the queue's geometry for the camera (nothing without a camera or geometry).
    virtual void Sort(std::span<const SgPointer<SgGeometry>> queue);
    // Starts handing out the last sort's geometry, far to near.
    virtual void BeginDrain();
    // The next geometry (and its queue position when asked); null after the nearest.
    virtual SgGeometry* NextGeometry(std::uint32_t* queueIndex = nullptr);
    // Forgets the last sort's items.
    virtual void ReleaseItems();

    // Whether a must be drawn after b (-1: a is nearer), before b (1: b is nearer), or either way
    // (0: their screen boxes do not overlap). Boxes apart in depth decide by depth; otherwise the
    // camera's side of the point between the two world bounds (the items' copies), weighted by
    // their radii.
    static int PairTest(const SgSortItem& a, const SgSortItem& b, const SgVector3& cameraLocation);

    // The items of the last sort, nearest first (for tests).
    std::span<SgSortItem* const> GetOrder() const { return {order_.data(), count_}; }

private:
    // Sorts each current cluster by the minimum on `axis` (0 x, 1 y, 2 depth) and splits it where
    // a gap opens on that axis.
    void SortAndSplit(int axis);
    void OrderClusters();

    SgPointer<SgCamera> camera_;
    bool pointsOnly_;
    std::uint32_t count_ = 0;
    std::uint32_t drain_ = 0;
    // Reused from frame to frame; they only grow.
    std::vector<SgSortItem> items_;
    std::vector<SgSortItem*> order_;
    // Size of the cluster that starts at each index (entries inside a cluster are stale).
    std::vector<std::uint32_t> clusterSizes_;
    SgOrderGraph graph_{16};
};
