#include "engine/core/object/SgLinkGraph.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kUnvisited = 0xFFFFFFFFu;

// Per-object runs of link targets (counting sort by source).
void SortIntoRuns(std::uint32_t nodeCount, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& links,
                  std::vector<std::uint32_t>& starts, std::vector<std::uint32_t>& targets) {
    starts.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const auto& [from, to] : links) {
        ++starts[from + 1];
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        starts[i] += starts[i - 1];
    }
    targets.assign(links.size(), 0);
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    for (const auto& [from, to] : links) {
        targets[fill[from]++] = to;
    }
}

}  // namespace

void SgLinkGraph::Reset(std::uint32_t nodeCount) {
    nodeCount_ = nodeCount;
    links_.clear();
    starts_.clear();
    targets_.clear();
    built_ = false;
}

void SgLinkGraph::AddLink(std::uint32_t from, std::uint32_t to) {
    if (from < nodeCount_ && to < nodeCount_) {
        links_.emplace_back(from, to);
        built_ = false;
    }
}

void SgLinkGraph::BuildRuns() {
    if (!built_) {
        SortIntoRuns(nodeCount_, links_, starts_, targets_);
        built_ = true;
    }
}

SgLinkGraph::Shape SgLinkGraph::Examine(std::size_t maxDepth) {
    BuildRuns();
    // A depth-first walk without recursion: an object met again while it is still on the walk closes
    // a cycle; an object's depth is the longest path of links below it, known once it is left.
    enum : std::uint8_t { kNew, kOnWalk, kDone };
    std::vector<std::uint8_t> state(nodeCount_, kNew);
    std::vector<std::uint32_t> depth(nodeCount_, 0);
    struct Step {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Step> walk;
    bool tooDeep = false;
    for (std::uint32_t root = 0; root < nodeCount_; ++root) {
        if (state[root] != kNew) {
            continue;
        }
        state[root] = kOnWalk;
        walk.push_back({root, starts_[root]});
        while (!walk.empty()) {
            Step& top = walk.back();
            if (top.next < starts_[top.node + 1]) {
                const std::uint32_t target = targets_[top.next++];
                if (state[target] == kOnWalk) {
                    return Shape::kCycle;
                }
                if (state[target] == kNew) {
                    state[target] = kOnWalk;
                    walk.push_back({target, starts_[target]});
                } else {
                    depth[top.node] = std::max(depth[top.node], depth[target] + 1);
                }
                continue;
            }
            const std::uint32_t done = top.node;
            state[done] = kDone;
            tooDeep = tooDeep || depth[done] > maxDepth;
            walk.pop_back();
            if (!walk.empty()) {
                std::uint32_t& parent = depth[walk.back().node];
                parent = std::max(parent, depth[done] + 1);
            }
        }
    }
    return tooDeep ? Shape::kTooDeep : Shape::kAcyclic;
}

std::vector<bool> SgLinkGraph::LinksOnCycles(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extra) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> all = links_;
    for (const auto& link : extra) {
        if (link.first < nodeCount_ && link.second < nodeCount_) {
            all.push_back(link);
        }
    }
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> targets;
    SortIntoRuns(nodeCount_, all, starts, targets);

    // Tarjan's strongly connected parts, without recursion.
    std::vector<std::uint32_t> index(nodeCount_, kUnvisited);
    std::vector<std::uint32_t> low(nodeCount_, 0);
    std::vector<std::uint32_t> part(nodeCount_, kUnvisited);
    std::vector<bool> onStack(nodeCount_, false);
    std::vector<std::uint32_t> stack;
    struct Step {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Step> walk;
    std::uint32_t counter = 0;
    std::uint32_t parts = 0;
    const auto enter = [&](std::uint32_t node) {
        index[node] = low[node] = counter++;
        stack.push_back(node);
        onStack[node] = true;
        walk.push_back({node, starts[node]});
    };
    for (std::uint32_t root = 0; root < nodeCount_; ++root) {
        if (index[root] != kUnvisited) {
            continue;
        }
        enter(root);
        while (!walk.empty()) {
            Step& top = walk.back();
            const std::uint32_t node = top.node;
            if (top.next < starts[node + 1]) {
                const std::uint32_t target = targets[top.next++];
                if (index[target] == kUnvisited) {
                    enter(target);
                } else if (onStack[target]) {
                    low[node] = std::min(low[node], index[target]);
                }
                continue;
            }
            if (low[node] == index[node]) {
                std::uint32_t member = kUnvisited;
                do {
                    member = stack.back();
                    stack.pop_back();
                    onStack[member] = false;
                    part[member] = parts;
                } while (member != node);
                ++parts;
            }
            walk.pop_back();
            if (!walk.empty()) {
                std::uint32_t& parentLow = low[walk.back().node];
                parentLow = std::min(parentLow, low[node]);
            }
        }
    }
    std::vector<bool> onCycle(extra.size(), false);
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const auto& [from, to] = extra[i];
        onCycle[i] = from < nodeCount_ && to < nodeCount_ && part[from] == part[to];
    }
    return onCycle;
}
