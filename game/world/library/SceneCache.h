#pragma once
// SceneCache: the environment scenes loaded since it was last emptied, by file name; each is read
// once and handed out as deep copies.

#include <cstdint>

#include "engine/core/containers/SgTStringMap.h"
#include "engine/core/object/SgPointer.h"

class SgNode;

// Main thread only. Keys are the file names as asked for (exact).
class SceneCache {
public:
    static constexpr std::uint32_t kBuckets = 37;

    // The program's cache, which the mission flow empties each time it is entered.
    static SceneCache& Instance();

    SceneCache() = default;
    SceneCache(const SceneCache&) = delete;
    SceneCache& operator=(const SceneCache&) = delete;

    // A new deep copy of the scene of `fileName` (a data name), which is read and stored first
    // when the cache does not hold it. Null, with nothing stored, when the name leads out of the
    // installation folder, the file cannot be read or its first top-level object is no node.
    SgPointer<SgNode> GetScene(const char* fileName);
    // Releases every stored scene.
    void RemoveAll() { scenes_.RemoveAll(); }

    std::uint32_t GetCount() const { return scenes_.GetCount(); }
    // Scene files read so far (successful or not).
    std::uint32_t GetReadCount() const { return reads_; }

private:
    SgTStringMap<SgPointer<SgNode>> scenes_{kBuckets};
    std::uint32_t reads_ = 0;
};
