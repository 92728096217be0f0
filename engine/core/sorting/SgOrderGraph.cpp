/*
 * Orders one cluster of sort items by their pairwise nearer-than answers. Sort clears the part of
 * the reused arrays that the cluster needs and asks the pair test once for each pair. It records
 * an edge from the farther item to the nearer one. It then fills the result from its last slot
 * forward, each time taking an untaken item with no incoming edge and releasing the items that
 * item points at. Reserve only grows the arrays, and growing wipes them.
 */
#include "engine/core/sorting/SgOrderGraph.h"

#include <algorithm>

#include "engine/core/sorting/SgClusterSorter.h"

SgOrderGraph::SgOrderGraph(std::uint32_t capacity) { Reserve(capacity); }

void SgOrderGraph::Reserve(std::uint32_t count) {
    // Growth is to exactly `count`; assign discards the earlier contents, which Sort clears before
    // use anyway.
    if (count <= capacity_) {
        return;
    }
    capacity_ = count;
    edges_.assign(std::size_t{count} * count, 0);
    incoming_.assign(count, 0);
    outgoing_.assign(count, 0);
    placed_.assign(count, nullptr);
    taken_.assign(count, 0);
}

bool SgOrderGraph::Sort(std::span<SgSortItem*> items, const SgVector3& cameraLocation) {
    return Sort(items, cameraLocation, &SgClusterSorter::PairTest);
}

bool SgOrderGraph::Sort(std::span<SgSortItem*> items, const SgVector3& cameraLocation, PairTest test) {
    const auto n = static_cast<std::uint32_t>(items.size());
    // With zero or one item there is nothing to order, so the span is left as it was and no cycle
    // is reported.
    if (n < 2) {
        return false;
    }
    Reserve(n);
    std::fill(incoming_.begin(), incoming_.begin() + n, 0u);
    std::fill(outgoing_.begin(), outgoing_.begin() + n, 0u);
    std::fill(taken_.begin(), taken_.begin() + n, std::uint8_t{0});
    // Rows lie `capacity_` entries apart, not n apart, so only the first n entries of each of the
    // first n rows are cleared.
    const std::size_t stride = capacity_;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::fill_n(edges_.begin() + static_cast<std::ptrdiff_t>(i * stride), n, std::uint8_t{0});
    }

    // Record the edges: the farther item of a pair points at the nearer one.
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const int answer = test(*items[i], *items[j], cameraLocation);
            if (answer < 0) {
                edges_[j * stride + i] = 1;
                ++incoming_[i];
                ++outgoing_[j];
            } else if (answer > 0) {
                edges_[i * stride + j] = 1;
                ++incoming_[j];
                ++outgoing_[i];
            }
        }
    }

    // Fill from the back: each time the first item nothing lies behind.
    bool brokeCycle = false;
    // Runs n times, for positions n-1 down to 0. Example: A behind B behind C gives edges A->B,
    // A->C and B->C, with incoming counts 0, 1 and 2. A fills slot 2, which leaves B at 0 and C at
    // 1; B then fills slot 1 and C slot 0, so the result is C, B, A.
    for (std::uint32_t position = n; position-- > 0;) {
        std::uint32_t chosen = n;
        for (std::uint32_t k = 0; k < n; ++k) {
            if (!taken_[k] && incoming_[k] == 0) {
                chosen = k;
                break;
            }
        }
        if (chosen == n) {
            // A cycle: fewest incoming edges, then most outgoing, then the first.
            brokeCycle = true;
            for (std::uint32_t k = 0; k < n; ++k) {
                if (taken_[k]) {
                    continue;
                }
                if (chosen == n || incoming_[k] < incoming_[chosen] ||
                    (incoming_[k] == incoming_[chosen] && outgoing_[k] > outgoing_[chosen])) {
                    chosen = k;
                }
            }
        }
        placed_[position] = items[chosen];
        taken_[chosen] = 1;
        for (std::uint32_t k = 0; k < n; ++k) {
            // The check keeps the unsigned counters from wrapping below zero.
            if (edges_[chosen * stride + k] != 0 && incoming_[k] > 0) {
                --incoming_[k];
            }
        }
    }
    // The caller's span changes only here, once placed_ holds the whole order.
    std::copy_n(placed_.begin(), n, items.begin());
    return brokeCycle;
}
