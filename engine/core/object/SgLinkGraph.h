#pragma once
// The counted references of one scene-file load as a graph over object-table positions, built from
// the link ids the objects read before anything is linked. It answers, in time linear in the links,
// whether linking would close a cycle of counted references (objects that keep each other alive,
// and that cloning, comparing or saving would follow for ever) or build a chain of them deeper
// than the engine's recursive walks may go, and, after linking, which of the references taken late
// (a camera's scene) close a cycle.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class SgLinkGraph {
public:
    enum class Shape { kAcyclic, kCycle, kTooDeep };

    // Forgets every link; the graph then has `nodeCount` objects and no links.
    void Reset(std::uint32_t nodeCount);
    // A counted reference from object `from` to object `to` (both below the node count).
    void AddLink(std::uint32_t from, std::uint32_t to);

    // kCycle when the links close a cycle (a link from an object to itself included), else kTooDeep
    // when a path of more than `maxDepth` links exists, else kAcyclic.
    Shape Examine(std::size_t maxDepth);

    // The links of `extra` (pairs of positions) added to those of the graph: for each of them,
    // whether it lies on a cycle of the combined graph (both ends in one strongly connected part).
    std::vector<bool> LinksOnCycles(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& extra);

private:
    // Sorts the links into per-object runs (counting sort), once after links were added.
    void BuildRuns();

    std::uint32_t nodeCount_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links_;
    // Object i's targets are targets_[starts_[i] .. starts_[i + 1]).
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> targets_;
    bool built_ = false;
};
