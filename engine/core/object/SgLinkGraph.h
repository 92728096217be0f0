#pragma once
// The counted references of one scene-file load as a graph over object-table positions, built from
// the link ids the objects read before anything is linked. It answers, in time linear in the links,
// whether linking would close a cycle of counted references (objects that keep each other alive,
// and that cloning, comparing or saving would follow for ever) or build a chain of them deeper
// than the engine's recursive walks may go, and, after linking, which of the references taken late
// (a camera's scene) close a cycle.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class SgLinkGraph {
public:
    // A counted reference from one table position to another, both below the object count.
    using Link = std::pair<std::uint32_t, std::uint32_t>;
    enum class Shape { kAcyclic, kCycle, kTooDeep };

    // kCycle when `links` (in ascending order of their source) close a cycle, a link from an object
    // to itself included; else kTooDeep when a path of more than `maxDepth` links exists; else
    // kAcyclic. Files written by the engine link only forward (parents before what they hold), and
    // then one pass from the last object back answers without building the graph.
    static Shape Examine(std::uint32_t objectCount, std::span<const Link> links, std::size_t maxDepth);

    // For each link of `extra`, whether it lies on a cycle of `links` and `extra` together (both of
    // its ends in one strongly connected part).
    static std::vector<bool> LinksOnCycles(std::uint32_t objectCount, std::span<const Link> links,
                                           std::span<const Link> extra);
};
