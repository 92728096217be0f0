#pragma once
// Base of everything that stands in a scene graph: local and world transform, world bound,
// velocity, flags, parent link, render-state properties, collision volumes and callback, and the
// virtual traversals through which a graph is updated, culled, drawn, picked and collided.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgPointerList.h"

class SgABV;
class SgAVObject;
class SgCamera;
class SgEffectState;
class SgNode;
class SgProperty;
class SgPropertyBundle;
class SgScenePicker;

// One side of a collision query. The descent through nodes replaces `geometry` by each child it
// tries and keeps the other three fields.
struct SgCollisionParticipant {
    SgAVObject* object = nullptr;     // whose collision callback answers for this side
    SgAVObject* geometry = nullptr;   // the object tested for this side
    std::int32_t depth = -1;          // descent limit of this side's collision tree; negative: none
    std::uint32_t leafThreshold = 1;  // build parameter of this side's collision tree
};

// One contact, handed to the collision callbacks of both objects.
struct SgCollisionRecord {
    SgAVObject* object0 = nullptr;
    SgAVObject* object1 = nullptr;
    SgAVObject* geometry0 = nullptr;
    SgAVObject* geometry1 = nullptr;
    float time = 0.0f;  // within the time step
    SgVector3 point;    // world space
    SgVector3 normal0;  // surface normal of geometry 0 at the contact
    SgVector3 normal1;  // surface normal of geometry 1 at the contact
};

class SgAVObject : public SgObjectNET {
    SG_DECLARE_CLASS(SgAVObject, SgObjectNET)

public:
    // Flags word.
    static constexpr std::uint16_t kAppCulledBit = 0x0001;
    static constexpr std::uint16_t kPropagationMask = 0x0006;
    static constexpr std::uint16_t kPropagationShift = 1;
    // Set by nodes when at least one child contributed its bound.
    static constexpr std::uint16_t kHasBoundBit = 0x0008;
    // Bits 5 and 6 belong to the node kinds.
    static constexpr std::uint16_t kNodeKindBit5 = 0x0020;
    static constexpr std::uint16_t kNodeKindBit6 = 0x0040;

    // How a collision query treats the object (flag bits 1-2).
    enum CollisionPropagation : std::uint16_t { NONE = 0, USE_TRIANGLES = 1, USE_OBBS = 2, CONTINUE = 3 };

    // Answers a reported contact; non-zero counts as a collision that stops a find.
    using CollisionCallback = std::uint32_t (*)(SgCollisionRecord& record);

    // Culling-plane state of a camera: one bit per plane, set while the subtree being culled lies
    // wholly inside that plane.
    using PlaneMask = std::array<std::uint32_t, 4>;

    // Identity transforms, zero velocities and bound, propagation mode USE_OBBS, no parent,
    // properties, volumes or callback.
    SgAVObject();
    // Releases every property and deletes both bounding volumes.
    ~SgAVObject() override;

    // --- Flags ---
    std::uint16_t GetFlags() const { return flags_; }
    void SetFlags(std::uint16_t flags) { flags_ = flags; }
    // An app-culled object and its subtree are neither drawn nor (when the picker asks) picked.
    virtual void SetAppCulled(bool culled);
    virtual bool GetAppCulled() const;
    virtual void SetCollisionPropagation(CollisionPropagation mode);
    CollisionPropagation GetCollisionPropagation() const {
        return static_cast<CollisionPropagation>((flags_ & kPropagationMask) >> kPropagationShift);
    }

    // --- Parent ---
    // The node holding this object as a child (not counted), or null for a root.
    SgNode* GetParent() const { return parent_; }
    // Detaches the object from its current parent (whose reference is released: hold one of your
    // own when the object must survive), then records `node` as its parent. Used by the node's
    // attach operations only; it does not put the object into the node's children.
    void SetParent(SgNode* node);

    // --- Local and world data (changes take effect at the next Update) ---
    const SgXform& GetLocalTransform() const { return local_; }
    const SgMatrix3x3& GetLocalRotation() const { return local_.rotation; }
    void SetLocalRotation(const SgMatrix3x3& rotation) { local_.rotation = rotation; }
    const SgVector3& GetLocalTranslation() const { return local_.translation; }
    void SetLocalTranslation(const SgVector3& translation) { local_.translation = translation; }
    float GetLocalScale() const { return local_.scale; }
    // A negative scale is stored as 0.
    void SetLocalScale(float scale);
    const SgVector3& GetLocalVelocity() const { return localVelocity_; }
    void SetLocalVelocity(const SgVector3& velocity) { localVelocity_ = velocity; }
    // Valid after the Update (or downward pass) that followed the last local change.
    const SgXform& GetWorldTransform() const { return world_; }
    const SgMatrix3x3& GetWorldRotation() const { return world_.rotation; }
    const SgVector3& GetWorldTranslation() const { return world_.translation; }
    float GetWorldScale() const { return world_.scale; }
    const SgVector3& GetWorldVelocity() const { return worldVelocity_; }
    virtual const SgSphereBound& GetWorldBound() const { return worldBound_; }

    // --- Properties ---
    // Puts a counted reference at the head of the list; null is ignored.
    void AttachProperty(SgProperty* property);
    // Takes the first entry holding `property` out of the list; false when it is not there.
    bool DetachProperty(SgProperty* property);
    // Empties the list.
    void DetachAllProperties();
    // Head first: the most recently attached property comes first.
    const SgPointerList<SgProperty>& GetProperties() const { return properties_; }

    // --- Collision volumes and callback ---
    // Deletes the old model and world volumes and owns `volume` (may be null); a new volume gets
    // its world volume from the world-volume hook and the current world transform.
    void SetModelABV(SgABV* volume);
    SgABV* GetModelABV() const { return modelABV_.get(); }
    SgABV* GetWorldABV() const { return worldABV_.get(); }
    void SetCollisionCallback(CollisionCallback callback, void* data = nullptr) {
        collisionCallback_ = callback;
        collisionData_ = data;
    }
    CollisionCallback GetCollisionCallback() const { return collisionCallback_; }
    void* GetCollisionCallbackData() const { return collisionData_; }

    // --- Update ---
    // Updates this subtree downward (controllers when asked, world transforms, bounds), then
    // refreshes the bounds of every ancestor. Call it after moving an object or changing a
    // subtree.
    void Update(float time, bool updateControllers);
    // Runs the controllers of every property (list order), then this object's own controllers.
    virtual void UpdateControllers(float time);
    // Controllers when asked, then ComputeWorldTransform and UpdateWorldBound.
    virtual void UpdateDownward(float time, bool updateControllers);
    // World transform := parent's world composed with local (local alone without a parent);
    // world velocity := parent's world velocity + parent's world rotation x local velocity (the
    // parent's scale does not apply to velocity).
    virtual void ComputeWorldTransform();
    // Sets the world bound from what the object holds; nothing here.
    virtual void UpdateWorldBound() {}
    // Whether the object adds its bound to its parent's: true here.
    virtual bool HasBound() const { return true; }

    // --- Leaf data hooks (nothing here; nodes pass them to their children) ---
    // Folds a transform into vertex data; in the local frame it is given in the parent's space.
    virtual void ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) {}
    virtual void CreateWorldVertices() {}
    virtual void UpdateWorldVertices() {}
    virtual void DestroyWorldVertices() {}
    virtual void CreateWorldNormals() {}
    virtual void UpdateWorldNormals() {}
    virtual void DestroyWorldNormals() {}
    virtual void CreateCollisionTree(std::uint32_t leafThreshold) {}
    virtual void DestroyCollisionTree() {}

    // This object when its name equals `name` (case-sensitive); null for a null name or an unnamed
    // object. Nodes search their subtree depth first.
    virtual SgAVObject* GetObjectByName(const char* name);

    // --- Property and effect states ---
    // Recomputes the property states of the subtree from the properties that hold here (gathered
    // from the root down; defaults where nobody sets a kind).
    void UpdateProperties();
    // Recomputes the effect states of the subtree from the effects of the nodes above it.
    void UpdateEffects();
    // Hands the state in force above this object down the subtree; nothing here.
    virtual void UpdatePropertiesDownward(SgPropertyBundle* state) {}
    virtual void UpdateEffectsDownward(SgEffectState* state) {}
    // The state a drawable holds; null here.
    virtual SgPointer<SgPropertyBundle> GetPropertyState() const;
    virtual SgPointer<SgEffectState> GetEffectState() const;
    // The property state that holds at this object: a default bundle at the root with the
    // properties of every object on the path pushed onto it.
    SgPointer<SgPropertyBundle> BuildPropertyState() const;
    // The effect state that holds at this object: the effects of every node on the path from the
    // root; null when the path has none.
    SgPointer<SgEffectState> BuildEffectState() const;
    // This object's properties put into `state`: `state` itself when the object has none;
    // otherwise a copy of it (when `copy`; a default bundle for a null state) or `state` changed
    // in place, with each property in list order replacing the slot of its kind (so of two
    // properties of one kind, the one attached earlier wins).
    SgPointer<SgPropertyBundle> PushLocalProperties(SgPropertyBundle* state, bool copy) const;

    // --- Culling and drawing ---
    // Tests the world bound against the camera's active culling planes, skipping planes the
    // subtree is known to lie inside, and calls OnVisible when no plane culls it. App-culled
    // objects are skipped. The plane bits this call sets in the camera are cleared again before
    // it returns, culled or not.
    void Cull(SgCamera& camera);
    // Called when the culling pass finds the object visible; nothing here.
    virtual void OnVisible(SgCamera& camera) {}

    // --- Collision and picking ---
    // World volume := the model volume brought to the world transform (nothing without one).
    virtual void UpdateWorldABV();
    // The collision descent of a query; false here.
    virtual bool TestCollisions(float timeStep, const SgCollisionParticipant& self,
                                const SgCollisionParticipant& other) {
        return false;
    }
    // The same descent reporting contacts to the callbacks: 1 when a callback answered non-zero
    // (the search stops), else 0. 0 here.
    virtual int FindCollisions(float timeStep, const SgCollisionParticipant& self,
                               const SgCollisionParticipant& other) {
        return 0;
    }
    // Ray pick; false here.
    virtual bool FindIntersections(const SgVector3& origin, const SgVector3& direction, SgScenePicker& picker) {
        return false;
    }
    // Whether this object and `other`, each moving with its world velocity, can meet within the
    // time step: the two world volumes when both sides have one, else the moving world spheres.
    bool TestCollision(float timeStep, const SgAVObject& other) const;
    // The same comparison giving the first contact time, the point and (when asked) the normals.
    bool FindCollision(float timeStep, const SgAVObject& other, float& time, SgVector3& point, bool wantNormals,
                       SgVector3& normal0, SgVector3& normal1) const;
    // Calls object 0's callback, then object 1's with the record's sides exchanged (and exchanged
    // back afterwards); true when either answered non-zero.
    static bool InvokeCollisionCallbacks(SgCollisionRecord& record);
    // Quick test of a ray (origin, direction of any length) against the world bound sphere; an
    // origin in or on the sphere hits.
    bool RayHitsWorldBound(const SgVector3& origin, const SgVector3& direction) const;

    // --- Engine object operations ---
    // Record after the SgObjectNET part: flags (16 bits), local translation, rotation (nine floats,
    // row order), scale, local velocity, property count and link ids, volume presence word and
    // the volume.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the properties (each an SgProperty) and attaches them so the list keeps file order.
    void LinkFromStream(SgStream& stream) override;
    // Registers the object and, when new, its properties in list order.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObjectNET test; app-culled state, local transform and velocity, properties pairwise,
    // propagation mode and model volumes.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObjectNET lines, "--- SgAVObject ---", the local and world data, the bound, the
    // propagation mode, the volume kind and one line per property naming its class.
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Copies flags, local transform and velocity, properties (their copies when cloned in the same
    // operation, else shared) and the model volume. World data, parent and callback are not copied.
    void CopyMembersTo(SgAVObject* copy);
    // The object's effects pushed onto `state`, as the node's effect push does; only nodes have
    // effects, so this returns `state` here.
    virtual SgPointer<SgEffectState> PushLocalEffects(SgEffectState* state, bool copy) const;
    // Writable world data for subclasses that compute their own.
    SgXform& WorldTransform() { return world_; }
    SgSphereBound& WorldBound() { return worldBound_; }
    SgVector3& WorldVelocity() { return worldVelocity_; }
    // The effect state that the last drawable of the current effect pass was given, so that
    // drawables under the same effects share one state. Cleared before and after each pass.
    static SgPointer<SgEffectState>& LastEffectState();

private:
    // Nodes keep their children's parent links in step with their slots.
    friend class SgNode;

    std::uint16_t flags_ = static_cast<std::uint16_t>(USE_OBBS << kPropagationShift);
    SgNode* parent_ = nullptr;
    SgSphereBound worldBound_;
    SgXform local_;
    SgXform world_;
    SgVector3 localVelocity_;
    std::unique_ptr<SgABV> modelABV_;
    SgVector3 worldVelocity_;
    std::unique_ptr<SgABV> worldABV_;
    CollisionCallback collisionCallback_ = nullptr;
    void* collisionData_ = nullptr;
    SgPointerList<SgProperty> properties_;
};
