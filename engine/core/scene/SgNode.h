#pragma once
// Interior of a scene graph: a scene-graph object with an indexed array of children (slots may be
// empty) and a list of the dynamic effects that light its subtree. It runs the traversals the
// scene-graph object declares: downward update with merged bounds, upward bound refresh, the
// visibility pass, property and effect pushes, name search and the collision descent.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/containers/SgTArray.h"
#include "engine/core/scene/SgAVObject.h"

class SgDynamicEffect;

class SgNode : public SgAVObject {
    SG_DECLARE_CLASS(SgNode, SgAVObject)

public:
    // Most levels (the root is level 1) a node tree read from a scene file may have. Every
    // traversal of a tree recurses once per level, so a file must not make trees arbitrarily deep.
    static constexpr std::uint32_t kMaxLoadedLevels = 512;

    // No children (capacity 1, grow-by 1), no effects, the has-bound flag set.
    SgNode();
    // Detaches every effect, then every child in index order (each child's parent becomes null and
    // its reference is released).
    ~SgNode() override;

    // --- Children ---
    // One past the highest index in use, empty slots included.
    std::uint32_t GetArrayCount() const { return children_.GetSize(); }
    // Number of non-empty slots.
    std::uint32_t GetChildCount() const { return children_.GetEffectiveSize(); }
    // The child at the index (not counted); null for an empty slot or an index not below the size.
    SgAVObject* GetAt(std::uint32_t index) const { return children_.GetAt(index).Get(); }
    // False when `child` is null, this node or one of its ancestors: attaching it would make the
    // graph a cycle.
    bool CanAttach(const SgAVObject* child) const;
    // Takes the child from its previous parent and puts it into the first empty slot (when
    // `useFirstFreeSlot`) or at the end. Refused (false, nothing changes) when CanAttach is false.
    virtual bool AttachChild(SgAVObject* child, bool useFirstFreeSlot = false);
    // Empties the slot holding `child` (the size shrinks by one when it was the last slot) and
    // hands the child back; null when it is not a child of this node.
    virtual SgPointer<SgAVObject> DetachChild(SgAVObject* child);
    // The same for the slot at `index`; null (nothing changed) for an empty slot or an index not
    // below the size.
    virtual SgPointer<SgAVObject> DetachChildAt(std::uint32_t index);
    // Puts `child` (null empties the slot) at `index`, growing the array when the index is at or
    // beyond its size, and hands back the child that was there. The child is taken from its
    // previous parent first. A child that CanAttach refuses changes nothing and gives null.
    virtual SgPointer<SgAVObject> SetAt(std::uint32_t index, SgAVObject* child);
    // Refreshes this node's bound from its children, then the ancestors' (transforms unchanged).
    virtual void UpdateUpward();

    // --- Effects (not counted; each effect keeps the matching list of nodes it affects) ---
    // Puts the effect first and tells the effect; nothing for null or an effect already listed.
    void AttachEffect(SgDynamicEffect* effect);
    // Takes the effect out of the list and tells the effect; nothing when it is not listed.
    void DetachEffect(SgDynamicEffect* effect);
    // Detaches every effect, first to last.
    void DetachAllEffects();
    // Head first: the most recently attached effect comes first.
    std::span<SgDynamicEffect* const> GetEffects() const { return effects_; }
    std::uint32_t GetEffectCount() const { return static_cast<std::uint32_t>(effects_.size()); }
    bool HasEffect(const SgDynamicEffect* effect) const;

    // --- Scene-graph traversals ---
    // Own controllers, then each child's, in index order.
    void UpdateControllers(float time) override;
    // Controllers of the node itself when asked, world transform, then each child's downward
    // update, merging the bounds of the children that have one in index order. Without such a
    // child the has-bound flag is cleared and the bound keeps its previous value.
    void UpdateDownward(float time, bool updateControllers) override;
    // The bound merge of UpdateDownward without updating the children.
    void UpdateWorldBound() override;
    // The has-bound flag.
    bool HasBound() const override { return (GetFlags() & kHasBoundBit) != 0; }
    // Not in the local frame: each child receives the transform in its local frame. In the local
    // frame: the transform is converted through this node's local transform for the children; the
    // node's own local transform never changes.
    void ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) override;
    void CreateWorldVertices() override;
    void UpdateWorldVertices() override;
    void DestroyWorldVertices() override;
    void CreateWorldNormals() override;
    void UpdateWorldNormals() override;
    void DestroyWorldNormals() override;
    void CreateCollisionTree(std::uint32_t leafThreshold) override;
    void DestroyCollisionTree() override;
    // This node when its name matches, else the first match of a depth-first search of the
    // children in index order.
    SgAVObject* GetObjectByName(const char* name) override;
    // The node's properties pushed onto a copy of the state (the state itself when it has none),
    // handed to each child.
    void UpdatePropertiesDownward(SgPropertyBundle* state) override;
    // The node's effects added to a copy of the state (a new state when it is null; the state
    // itself when the node has none), handed to each child.
    void UpdateEffectsDownward(SgEffectState* state) override;
    // Culls each child against the camera; nothing when the node has no bound.
    void OnVisible(SgCamera& camera) override;
    // Own world volume, then each child's.
    void UpdateWorldABV() override;
    // Descent of a collision query by the propagation modes of the two sides.
    bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                        const SgCollisionParticipant& other) override;
    int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                       const SgCollisionParticipant& other) override;
    // Ray pick: false for an app-culled node when the picker skips those, and when the ray misses
    // the world bound. In bound-only find-first mode the node itself is the hit; otherwise each
    // child is asked in index order (stopping at the first hit when the picker finds the first
    // without sorting). True when anything below was hit.
    bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) override;

    // --- Engine object operations ---
    SgObject* CreateClone() override;
    // Record after the SgAVObject part: child count and link ids (null slots included), effect
    // count and link ids.
    void LoadFromStream(SgStream& stream) override;
    // Puts each child at its index (a child naming this node or an ancestor fails the load) and
    // attaches the effects so the list keeps file order.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject test, the has-bound flag, children index by index and effects in list order.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgAVObject lines, "--- SgNode ---", "m_bVisual" and one "effect[i]" line per effect.
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // The SgAVObject fix-up, then the copy gets this node's effects (their copies when cloned in
    // the same operation), then each child's fix-up.
    void FixupClone() override;

protected:
    // The SgAVObject copy step, then a clone of each child at its index.
    void CopyMembersTo(SgNode* copy);
    SgPointer<SgEffectState> PushLocalEffects(SgEffectState* state, bool copy) const override;

private:
    // Which side of a collision query descends next.
    enum class Descent { Test, Find };
    int Collide(Descent kind, float timeStep, const SgCollisionParticipant& self, const SgCollisionParticipant& other);
    int ReportContact(Descent kind, float timeStep, const SgCollisionParticipant& self,
                      const SgCollisionParticipant& other);
    int DescendOwnChildren(Descent kind, float timeStep, const SgCollisionParticipant& self,
                           const SgCollisionParticipant& other, bool nodesOnly);
    int DescendOtherChildren(Descent kind, float timeStep, const SgCollisionParticipant& self,
                             const SgCollisionParticipant& other);
    void MergeChildBounds();
    // Whether attaching `child` while loading keeps the tree within the levels a file may build.
    bool FitsLoadedDepth(const SgAVObject* child) const;

    SgTArray<SgPointer<SgAVObject>> children_;
    std::vector<SgDynamicEffect*> effects_;
};
