#pragma once
// BaseObj: the base of every object of a mission world (targets, enemies, components, players,
// pick-ups, shots, the grapple wire): its type record, model instance, life, side and state
// flags, the sounds it plays, and the protocol by which it is damaged, destroyed, shown, updated
// once per frame and told of collisions.

#include <cstdint>
#include <memory>

#include "framework/core/TGEventHandlerObject.h"
#include "framework/text/TGString.h"

class Model;
class ObjStats;
class SgNode;
class SgVector3;
class WorldServices;

// Main thread only. Game objects refer to one another by object id (linked object, firer,
// grabber), never by a kept pointer: each use looks the id up again, so an object that is gone
// stops resolving. Null models and null type records are accepted everywhere; the operations that
// need them do nothing.
class BaseObj : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 0x8012;

    enum Destructibility : std::int32_t { DESTRUCTIBLE = 0, INDESTRUCTIBLE = 1, DAMAGEABLE = 2 };
    enum Side : std::int32_t { FRIENDLY = 0, ENEMY = 1 };
    // Sound slots of the type record.
    enum SoundKind : std::int32_t {
        SOUND_FIRE = 0,
        SOUND_SPIN = 1,
        SOUND_GRAPPLE_EXTEND = 2,
        SOUND_GRAPPLE_FAIL = 3,
        SOUND_DEATH = 4,
        SOUND_COMPONENT_DEATH = 5,
        SOUND_GRABBED = 6,
        SOUND_WEAPON_HIT = 7,
        SOUND_KIND_COUNT = 8,
    };
    // Kinds of OnCollision: a moving object against a static one, or two moving objects.
    enum CollisionKind : std::int32_t { COLLISION_STATIC = 1, COLLISION_MOVING = 2 };
    // Delivered at once when a player destroys a member of a special target group.
    static constexpr std::int32_t EVENT_SPECIAL_TARGET_DESTROYED = 0x800019;
    static constexpr const char* kSpecialTargetTrigger = "SpecialTargetTriggered";
    static constexpr float kInitialLife = 100.0f;

    // No type record, model or world; ids, handles and flags 0; friendly; attach-to-scene set;
    // life 100.
    explicit BaseObj(std::uint32_t objectId = 0);
    // The same with a type record (not owned) and the record's side.
    explicit BaseObj(ObjStats* stats);
    // Every proxy volume frees its world vertices and the model goes back to its library.
    ~BaseObj() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "BaseObj"; }

    // --- The family's operations ---
    // Enables every proxy volume of the model.
    virtual void EnableCollision();
    // Linked object id 0, destroyed and removed cleared, destructibility from the type record.
    virtual void Reset();
    // Takes the model (a model held before goes back to its library). The model root's collision
    // propagation becomes NONE; every proxy volume gets its world vertices, a collision tree built
    // with `proxyMode` as its leaf threshold, and the contact recorder as its collision callback
    // with this object as data. Null only gives the old model back.
    virtual void SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode);
    // An indestructible object ignores damage. Otherwise life falls by `amount`; at or below 0 a
    // damageable object is left at 1.0, and a destructible one is destroyed when the world lets
    // this client destroy locally or the object is a player; else it stays at or below 0 until
    // the server destroys it.
    virtual void TakeDamage(float amount, BaseObj* source, std::int32_t kind);
    // Once only (a destroyed object ignores it): the "Death" sound, the destroyed flag, the type's
    // death effect at the model root sized by the model's radius, the score of a player killer,
    // and a special target's count, event and voice trigger.
    virtual void Destroy(BaseObj* killer, std::int32_t kind);
    // Shows (true) or hides the model and records the answer as the model's active flag.
    virtual void SetActive(bool active);
    // The model's active flag; false without a model.
    virtual bool IsActive() const;
    // A destroyed object becomes removed.
    virtual void Update(float time);
    // Nothing here; armed objects fire their weapons.
    virtual void FireWeapons(float time);
    // Updates the model root at time 0 with its controllers, then its properties and effects.
    virtual void RefreshNode();
    // Nothing here; keyframe objects keep text keys as timed commands.
    virtual void AddCommand(const char* text, float time);
    // Neither destroyed nor removed.
    virtual bool IsAlive() const;
    // Nothing here; told by the collision dispatch with a CollisionKind.
    virtual void OnCollision(BaseObj* other, std::int32_t kind);

    // --- Plain operations ---
    std::int32_t GetSide() const { return side_; }
    void SetSide(std::int32_t side) { side_ = side; }
    // The model's radius value; 1.0 without a model.
    float GetRadius() const;
    // The BaseObj under the linked object id, or null (id 0, gone, or not a BaseObj).
    BaseObj* GetLinkedObject() const;
    // Hand the object to the world's broad phase, or take it out; nothing without a world.
    bool AddToBroadPhase();
    void RemoveFromBroadPhase();
    // Plays the sound of a SoundKind at `node` (the model root when null): a play group, or the
    // named sound attached to the node. A new "Fire" sound stops the one before, and so does a
    // new grapple sound. Nothing without a type record, sound entry or started sound manager.
    void PlaySound(std::int32_t kind, SgNode* node);
    // Writes the model root's local translation.
    void SetPosition(const SgVector3& position);
    // The model root node, or null.
    SgNode* GetRootNode() const;

    // --- Fields ---
    const TGString& GetName() const { return name_; }
    void SetName(const TGString& name) { name_ = name; }
    ObjStats* GetStats() const { return stats_; }
    Model* GetModel() const { return model_.get(); }
    WorldServices* GetWorld() const { return world_; }
    void SetWorld(WorldServices* world) { world_ = world; }
    float GetLife() const { return life_; }
    void SetLife(float life) { life_ = life; }
    std::int32_t GetDestructibility() const { return destructibility_; }
    void SetDestructibility(std::int32_t destructibility) { destructibility_ = destructibility; }
    std::uint32_t GetLinkedObjectId() const { return linkedObjectId_; }
    void SetLinkedObjectId(std::uint32_t id) { linkedObjectId_ = id; }
    std::uint16_t GetNetworkId() const { return networkId_; }
    void SetNetworkId(std::uint16_t id) { networkId_ = id; }
    std::int32_t GetSpecialTargetNumber() const { return specialTarget_; }
    void SetSpecialTargetNumber(std::int32_t number) { specialTarget_ = number; }
    std::int32_t GetScoreKey() const { return scoreKey_; }
    void SetScoreKey(std::int32_t key) { scoreKey_ = key; }
    std::uint32_t GetFireSound() const { return fireSound_; }
    std::uint32_t GetGrappleSound() const { return grappleSound_; }
    bool IsDestroyed() const { return destroyed_; }
    void SetDestroyed(bool destroyed) { destroyed_ = destroyed; }
    bool IsRemoved() const { return removed_; }
    void SetRemoved(bool removed) { removed_ = removed; }
    bool GetAttachToScene() const { return attachToScene_; }
    void SetAttachToScene(bool attach) { attachToScene_ = attach; }
    bool HasEffect() const { return hasEffect_; }
    void SetHasEffect(bool hasEffect) { hasEffect_ = hasEffect; }
    bool IsInWorld() const { return inWorld_; }
    void SetInWorld(bool inWorld) { inWorld_ = inWorld; }

private:
    void ReleaseModel();
    void AnnounceSpecialTarget(BaseObj* killer);

    TGString name_;
    ObjStats* stats_ = nullptr;
    std::unique_ptr<Model> model_;
    std::uint32_t linkedObjectId_ = 0;
    std::uint32_t fireSound_ = 0;
    std::uint32_t grappleSound_ = 0;
    std::uint16_t networkId_ = 0;
    WorldServices* world_ = nullptr;
    float life_ = kInitialLife;
    std::int32_t destructibility_ = DESTRUCTIBLE;
    std::int32_t side_ = FRIENDLY;
    std::int32_t specialTarget_ = 0;
    std::int32_t scoreKey_ = 0;
    bool destroyed_ = false;
    bool removed_ = false;
    bool attachToScene_ = true;
    bool hasEffect_ = false;
    bool inWorld_ = false;
};
