/*
 * Orders queued geometry by their camera clip-space boxes. The sort runs along z, then within each
 * z cluster along y, then within each of those along x; each pass sorts by box minimum and splits
 * wherever boxes stop overlapping. Clusters of two are ordered by PairTest. Larger clusters, up to
 * kMaxGraphedCluster, go to graph_. clusterSizes_ holds a size only at each cluster's first index.
 * NextGeometry drains the order from its end, so the last item is drawn first.
 */
#include "engine/core/sorting/SgClusterSorter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/shape/SgGeometry.h"

namespace {

// Axis 0, 1, 2 reads x, y, z.
float Key(const SgVector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// A box coordinate that is not a number (from a broken bound) would break the comparison sort;
// it counts as 0.
float Finite(float value) { return std::isnan(value) ? 0.0f : value; }

}  // namespace

SgClusterSorter::SgClusterSorter(bool pointsOnly) : pointsOnly_(pointsOnly) {}

SgClusterSorter::~SgClusterSorter() = default;

void SgClusterSorter::SetCamera(SgCamera* camera) { camera_ = camera; }

void SgClusterSorter::Sort(std::span<const SgPointer<SgGeometry>> queue) {
    count_ = 0;
    drain_ = 0;
    // With an empty queue or no camera, the count stays 0, so NextGeometry returns null at once.
    if (queue.empty() || !camera_) {
        return;
    }
    const auto n = static_cast<std::uint32_t>(queue.size());
    // The arrays only grow and are reused from frame to frame.
    if (items_.size() < n) {
        items_.resize(n);
        order_.resize(n);
        clusterSizes_.resize(n);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        SgSortItem& item = items_[i];
        // A raw pointer. The queue keeps the reference until ReleaseItems clears it.
        item.geometry = queue[i].Get();
        item.queueIndex = i;
        // The center and radius are stored from the real bound, even when pointsOnly flattens the
        // box.
        SgSphereBound bound = item.geometry->GetWorldBound();
        item.center = bound.center;
        item.radius = bound.radius;
        if (pointsOnly_) {
            bound.radius = 0.0f;
        }
        camera_->BoundToClipBox(bound, item.min, item.max);
        item.min = {Finite(item.min.x), Finite(item.min.y), Finite(item.min.z)};
        item.max = {Finite(item.max.x), Finite(item.max.y), Finite(item.max.z)};
        order_[i] = &item;
        clusterSizes_[i] = 0;
    }
    count_ = n;
    // The whole queue starts as one cluster, of size n at index 0.
    clusterSizes_[0] = n;
    // Each pass only sorts and splits within the clusters left by the pass before. Example: z
    // ranges [0,1], [0.5,2] and [3,4] give clusters of sizes 2 and 1.
    SortAndSplit(2);
    SortAndSplit(1);
    SortAndSplit(0);
    OrderClusters();
}

void SgClusterSorter::SortAndSplit(int axis) {
    for (std::uint32_t start = 0; start < count_;) {
        const std::uint32_t end = start + clusterSizes_[start];
        const auto first = order_.begin() + start;
        const auto last = order_.begin() + end;
        std::sort(first, last,
                  [axis](const SgSortItem* a, const SgSortItem* b) { return Key(a->min, axis) < Key(b->min, axis); });
        // Sweep: an item joins the running cluster unless its minimum lies beyond everything the
        // cluster reaches (touching boxes stay together).
        std::uint32_t clusterStart = start;
        // The reach starts at the first item's maximum and only grows while the cluster runs.
        float reach = Key(order_[start]->max, axis);
        for (std::uint32_t i = start + 1; i < end; ++i) {
            const SgSortItem* item = order_[i];
            if (Key(item->min, axis) <= reach) {
                reach = std::max(reach, Key(item->max, axis));
            } else {
                // The size is stored at the cluster's first index, and a new cluster starts at i.
                clusterSizes_[clusterStart] = i - clusterStart;
                clusterStart = i;
                reach = Key(item->max, axis);
            }
        }
        clusterSizes_[clusterStart] = end - clusterStart;
        start = end;
    }
}

void SgClusterSorter::OrderClusters() {
    const SgVector3 eye = camera_->GetWorldLocation();
    // Steps from cluster to cluster by stored size. Single items need no ordering.
    for (std::uint32_t start = 0; start < count_; start += clusterSizes_[start]) {
        const std::uint32_t size = clusterSizes_[start];
        if (size == 2) {
            // A result of 1 puts b before a in the order, so a ends up drawn first.
            if (PairTest(*order_[start], *order_[start + 1], eye) == 1) {
                std::swap(order_[start], order_[start + 1]);
            }
        } else if (size > 2 && size <= kMaxGraphedCluster) {
            graph_.Sort(std::span<SgSortItem*>(order_.data() + start, size), eye);
        }
    }
}

int SgClusterSorter::PairTest(const SgSortItem& a, const SgSortItem& b, const SgVector3& cameraLocation) {
    // Boxes apart in x or y need no order (0), and the pair is left as it is.
    if (a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) {
        return 0;
    }
    // Separated in z: -1 keeps a first.
    if (a.max.z < b.min.z) {
        return -1;
    }
    if (b.max.z < a.min.z) {
        return 1;
    }
    // When the boxes overlap in all three axes, the dividing point is weighted by the radii.
    // Example: ra 1 at (0,0,0) and rb 3 at (4,0,0) give t 0.75 and the point (1,0,0). Two zero
    // radii give a's center.
    const float radii = a.radius + b.radius;
    const float t = radii != 0.0f ? b.radius / radii : 1.0f;
    const SgVector3 between = b.center + (a.center - b.center) * t;
    // A camera on a's side of the point gives -1.
    return SgVec3::Dot(cameraLocation - between, a.center - b.center) > 0.0f ? -1 : 1;
}

void SgClusterSorter::BeginDrain() { drain_ = count_; }

SgGeometry* SgClusterSorter::NextGeometry(std::uint32_t* queueIndex) {
    if (drain_ == 0) {
        return nullptr;
    }
    // Drains from the last position toward the first.
    const SgSortItem* item = order_[--drain_];
    if (queueIndex != nullptr) {
        *queueIndex = item->queueIndex;
    }
    return item->geometry;
}

void SgClusterSorter::ReleaseItems() {
    for (std::uint32_t i = 0; i < count_; ++i) {
        items_[i].geometry = nullptr;
        order_[i] = nullptr;
    }
    count_ = 0;
    drain_ = 0;
}
