/*
 * Reads each environment scene file once, keeps its first top-level node under the file name asked
 * for, and returns a fresh deep copy on every call.
 */
#include "game/world/library/SceneCache.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "framework/trace/TGTrace.h"
#include "game/world/library/GameDataFiles.h"

SceneCache& SceneCache::Instance() {
    static SceneCache cache;
    return cache;
}

SgPointer<SgNode> SceneCache::GetScene(const char* fileName) {
    if (fileName == nullptr) {
        return nullptr;
    }
    SgPointer<SgNode>* stored = scenes_.Find(fileName);
    // A key stored with a null value is read again as if it were absent.
    if (stored == nullptr || *stored == nullptr) {
        const std::optional<std::string> path = ResolveNamedFile(fileName, "SceneCache");
        if (!path) {
            return nullptr;
        }
        // Counted before loading, so failed reads count too.
        ++reads_;
        SgStream stream;
        const SgLoadResult result = stream.Load(path->c_str());
        if (!result) {
            TGTRACE(TGASSETMANAGER, "SceneCache: %s\n", result.text.c_str());
            return nullptr;
        }
        auto* node = stream.GetTopObjectCount() > 0 ? SgDynamicCast<SgNode>(stream.GetTopObject(0)) : nullptr;
        if (node == nullptr) {
            TGTRACE(TGASSETMANAGER, "SceneCache: %s holds no node first; not kept\n", fileName);
            return nullptr;
        }
        scenes_.Set(fileName, SgPointer<SgNode>(node));
        // Looked up again to point at the map's own stored value.
        stored = scenes_.Find(fileName);
    }
    // The stored scene is never handed out itself; each caller gets a clone.
    return SgPointer<SgNode>(SgDynamicCast<SgNode>((*stored)->Clone()));
}
