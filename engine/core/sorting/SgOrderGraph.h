#pragma once
// Orders a cluster of sort items whose screen boxes overlap by their pairwise "which is nearer"
// answers: a precedence graph emptied from the back, nearest item first in the result. Cycles
// (three items each in front of the next) are broken by taking the item with the fewest items
// still in front of it.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math/SgVector3.h"

struct SgSortItem;

class SgOrderGraph {
public:
    // -1 when a is nearer, 1 when b is nearer, 0 when the two do not constrain each other.
    using PairTest = int (*)(const SgSortItem& a, const SgSortItem& b, const SgVector3& cameraLocation);

    // Room for `capacity` items before the first growth.
    explicit SgOrderGraph(std::uint32_t capacity = 16);

    // Reorders `items` nearest first by the sorter's pair test (SgClusterSorter::PairTest) for a
    // camera at `cameraLocation`, or by `test`. True when a cycle had to be broken.
    bool Sort(std::span<SgSortItem*> items, const SgVector3& cameraLocation);
    bool Sort(std::span<SgSortItem*> items, const SgVector3& cameraLocation, PairTest test);

    // Items the arrays hold room for; grows to the largest cluster sorted, never shrinks.
    std::uint32_t GetCapacity() const { return capacity_; }

private:
    void Reserve(std::uint32_t count);

    std::uint32_t capacity_ = 0;
    // capacity x capacity: edges_[from * capacity + to] set when `from` must be drawn before `to`
    // (from is farther).
    std::vector<std::uint8_t> edges_;
    std::vector<std::uint32_t> incoming_;
    std::vector<std::uint32_t> outgoing_;
    std::vector<SgSortItem*> placed_;
    std::vector<std::uint8_t> taken_;
};
