/*
 * Checks the counted references of a load for cycles and for excessive depth, and finds which late
 * references close a cycle. Both general passes first sort the links into runs of targets per
 * object. They then walk those runs depth first with an explicit stack of (object, next run
 * position) steps, so a file of any shape cannot exhaust the call stack. Examine takes a single
 * backward pass instead when every link points to a later object.
 */
#include "engine/core/object/SgLinkGraph.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kUnvisited = 0xFFFFFFFFu;

// Per-object runs of link targets (counting sort by source).
void SortIntoRuns(std::uint32_t nodeCount, std::span<const SgLinkGraph::Link> links, std::vector<std::uint32_t>& starts,
                  std::vector<std::uint32_t>& targets) {
    // starts[i+1] first counts the links that leave i. The prefix sum below turns these counts
    // into run starts, so object i's targets sit in [starts[i], starts[i+1]). Example: 3 objects
    // with links (0,2),(0,1),(2,1) give counts [0,2,0,1], which become [0,2,2,3].
    starts.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (const auto& [from, to] : links) {
        ++starts[from + 1];
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
        starts[i] += starts[i - 1];
    }
    targets.assign(links.size(), 0);
    // Holds each object's write position, advanced as its targets are placed, so each source keeps
    // its links in their given order.
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    for (const auto& [from, to] : links) {
        targets[fill[from]++] = to;
    }
}

// Longest paths when every link leads to a later object: each object's depth is known once every
// object after it is, so one pass from the last link back settles them all.
SgLinkGraph::Shape ExamineForward(std::uint32_t objectCount, std::span<const SgLinkGraph::Link> links,
                                  std::size_t maxDepth) {
    // Depths saturate just above the limit, so 16 bits hold them whatever the file.
    const auto cap = static_cast<std::uint16_t>(std::min<std::size_t>(maxDepth + 1, 0xFFFF));
    std::vector<std::uint16_t> depth(objectCount, 0);
    // Links come in ascending source order, so a backward walk settles every link from b before
    // any earlier link into b. depth[b] is therefore final when it is read. Example: (0,1),(1,2)
    // sets depth[1] to 1, then depth[0] to 2.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        const std::uint16_t below = depth[it->second];
        std::uint16_t& mine = depth[it->first];
        mine = std::max<std::uint16_t>(mine, below < cap ? static_cast<std::uint16_t>(below + 1) : cap);
        // Forward links cannot close a cycle, so this path returns at the first depth over the
        // limit.
        if (mine > maxDepth) {
            return SgLinkGraph::Shape::kTooDeep;
        }
    }
    return SgLinkGraph::Shape::kAcyclic;
}

}  // namespace

SgLinkGraph::Shape SgLinkGraph::Examine(std::uint32_t objectCount, std::span<const Link> links, std::size_t maxDepth) {
    // A link to itself fails this test and takes the general walk, where it is found as a cycle.
    const bool forward = std::all_of(links.begin(), links.end(), [](const Link& l) { return l.second > l.first; });
    if (forward) {
        return ExamineForward(objectCount, links, maxDepth);
    }
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> targets;
    SortIntoRuns(objectCount, links, starts, targets);
    // A depth-first walk without recursion: an object met again while it is still on the walk closes
    // a cycle; an object's depth is the longest path of links below it, known once it is left.
    enum : std::uint8_t { kNew, kOnWalk, kDone };
    std::vector<std::uint8_t> state(objectCount, kNew);
    std::vector<std::uint32_t> depth(objectCount, 0);
    struct Step {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Step> walk;
    bool tooDeep = false;
    for (std::uint32_t root = 0; root < objectCount; ++root) {
        if (state[root] != kNew) {
            continue;
        }
        state[root] = kOnWalk;
        walk.push_back({root, starts[root]});
        while (!walk.empty()) {
            Step& top = walk.back();
            if (top.next < starts[top.node + 1]) {
                const std::uint32_t target = targets[top.next++];
                // A target still on the walk is an ancestor, so this link closes a cycle.
                if (state[target] == kOnWalk) {
                    return Shape::kCycle;
                }
                if (state[target] == kNew) {
                    state[target] = kOnWalk;
                    walk.push_back({target, starts[target]});
                } else {
                    // A finished target's depth is final and can be used at once.
                    depth[top.node] = std::max(depth[top.node], depth[target] + 1);
                }
                continue;
            }
            const std::uint32_t done = top.node;
            state[done] = kDone;
            // The walk goes on after a deep object, so a cycle found later still wins over
            // kTooDeep.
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

std::vector<bool> SgLinkGraph::LinksOnCycles(std::uint32_t objectCount, std::span<const Link> links,
                                             std::span<const Link> extra) {
    std::vector<Link> all(links.begin(), links.end());
    for (const Link& link : extra) {
        // Extra links with an end outside the table are left out here and are reported as not on a
        // cycle.
        if (link.first < objectCount && link.second < objectCount) {
            all.push_back(link);
        }
    }
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> targets;
    SortIntoRuns(objectCount, all, starts, targets);

    // Tarjan's strongly connected parts, without recursion.
    std::vector<std::uint32_t> index(objectCount, kUnvisited);
    std::vector<std::uint32_t> low(objectCount, 0);
    std::vector<std::uint32_t> part(objectCount, kUnvisited);
    std::vector<bool> onStack(objectCount, false);
    std::vector<std::uint32_t> stack;
    struct Step {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Step> walk;
    std::uint32_t counter = 0;
    std::uint32_t parts = 0;
    const auto enter = [&](std::uint32_t node) {
        // index is the visit order. low is the smallest index reachable so far, and it starts at
        // the object's own index.
        index[node] = low[node] = counter++;
        stack.push_back(node);
        onStack[node] = true;
        walk.push_back({node, starts[node]});
    };
    for (std::uint32_t root = 0; root < objectCount; ++root) {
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
                    // Only targets still on the stack count, because finished parts are closed.
                    low[node] = std::min(low[node], index[target]);
                }
                continue;
            }
            // An object whose low equals its own index roots a part, made of itself and everything
            // pushed after it.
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
        // Both ends in one part means the target leads back to the source, so the link closes a
        // cycle. A link to itself always does.
        onCycle[i] = from < objectCount && to < objectCount && part[from] == part[to];
    }
    return onCycle;
}
