#pragma once
// Model: one game object's own deep copy of a loaded scene, its proxy volumes (the simple
// geometry that shots and collisions test against, nodes named "Proxy_..."), its lights, and
// whether it is shown.

#include <cstdint>
#include <memory>

#include "engine/core/containers/SgTArray.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgLight.h"
#include "engine/core/scene/SgNode.h"

class ModelLibrary;

// Main thread only. Made and destroyed through its ModelLibrary; nothing it holds is shared with
// another model, so hiding or animating one never touches another.
class Model {
public:
    // One proxy volume: a node of the model's scene and its enabled flag. The node is counted: a
    // scene's proxies may lie below another object's part of that scene (a scripted group holding
    // a turret), which can leave the world first.
    struct ProxyEntry {
        SgPointer<SgAVObject> node;
        bool enabled = true;
    };

    static constexpr const char* kProxyPrefix = "Proxy_";
    static constexpr const char* kBuiltShapeName = "BuiltProxyVolume";
    static constexpr const char* kBuiltNodeName = "BuiltProxyNode";

    // No scene, radius 1.0, visible.
    explicit Model(ModelLibrary* library = nullptr);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Whether a node is the root of a game object: every object's model root stops the engine's
    // collision propagation (NONE), which no other node of a game scene does. A model's walks do
    // not enter another object's root below their own.
    static bool IsObjectRoot(const SgNode& node) { return node.GetCollisionPropagation() == SgAVObject::NONE; }

    // Takes `root` as the model's scene. With `rebuildProxies` the proxy list is made again from
    // the nodes below the root whose names begin with "Proxy_" (any case), not below the roots of
    // other objects it holds. The root is updated at
    // time 0 and its world-bound radius kept; with `buildVolume`, a model that found no proxy
    // gets a built one (a wireframe box of side radius, emissive green). Proxies end hidden.
    void SetScene(SgNode* root, bool rebuildProxies, bool buildVolume);
    SgNode* GetRoot() const { return root_.Get(); }
    ModelLibrary* GetLibrary() const { return library_; }
    // The radius of the root's world bound at the last SetScene; 1.0 before.
    float GetRadius() const { return radius_; }

    // --- Proxies ---
    std::uint32_t GetProxyCount() const { return proxies_.GetSize(); }
    // The entry at `index`, null past the end.
    ProxyEntry* GetProxy(std::uint32_t index) const { return proxies_.GetAt(index).get(); }
    // Draws each proxy only when `show` is set and the entry is enabled; hides the others.
    void ShowProxies(bool show);
    void EnableAllProxies();
    // The entry whose node's name, after its first six characters, equals `name` ignoring case.
    ProxyEntry* FindProxy(const char* name) const;
    void ClearProxies();
    // The smallest distance along the ray (direction of unit length) at which a proxy is hit,
    // -1.0 when none is.
    float PickDistance(const SgVector3& origin, const SgVector3& direction) const;
    // The proxy node hit first along the ray and the hit point; null (point zero) when none is.
    SgAVObject* PickProxy(const SgVector3& origin, const SgVector3& direction, SgVector3& hitPoint) const;

    // --- Scene ---
    // Updates the root for `time`, running its controllers when asked.
    void Update(float time, bool runControllers);
    // Draws (true) or hides the whole model, and remembers which.
    void SetVisible(bool visible);
    bool IsVisible() const { return visible_; }
    // Adds a light as a child of the root that lights the root's subtree.
    void AddLight(SgLight* light);
    std::uint32_t GetLightCount() const { return lights_.GetEffectiveSize(); }

private:
    void CollectProxies(SgNode& node);
    void BuildProxyVolume();
    // Runs one ray pick on every proxy; the nearest hit's node, distance and point.
    SgAVObject* PickNearest(const SgVector3& origin, const SgVector3& direction, float& distance,
                            SgVector3& point) const;

    SgTArray<std::unique_ptr<ProxyEntry>> proxies_{1, 1};
    SgTArray<SgPointer<SgLight>> lights_{1, 1};
    SgPointer<SgNode> root_;
    ModelLibrary* library_ = nullptr;
    float radius_ = 1.0f;
    bool visible_ = true;
};
