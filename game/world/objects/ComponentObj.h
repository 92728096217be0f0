#pragma once
// ComponentObj: a moving object made of parts (big enemies, ships, the players' craft): the parts
// of its model can be shot off one by one, scoring, starting effects, opening doors and releasing
// batteries; it carries up to four weapons that shoot from the parts' fire points, and a grapple.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/world/objects/Component.h"
#include "game/world/objects/MovingObj.h"

class Grapple;
class SgMatrix3x3;
class Weapon;

class ComponentObj : public MovingObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8013;
    static constexpr int kWeaponSlots = 4;
    static constexpr const char* kDeadPrefix = "dead_";
    // Sent to the server when this client's grapple catches a networked object.
    static constexpr std::int32_t EVENT_OBJECT_GRABBED = 0x800010;
    static constexpr const char* kDoorTrigger = "DreadnaughtDoor";
    // Batteries fly toward a point this far ahead of the camera, at a speed within these bounds.
    static constexpr float kBatteryAimAhead = 400.0f;
    static constexpr float kBatteryMinSpeed = 75.0f;
    static constexpr float kBatteryMaxSpeed = 200.0f;
    // Most batteries one destruction releases.
    static constexpr std::int32_t kMaxBatteries = 32;

    explicit ComponentObj(std::uint32_t objectId = 0);
    explicit ComponentObj(ObjStats* stats);
    // Deletes the mounted weapons and the components.
    ~ComponentObj() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || MovingObj::IsA(typeId); }
    const char* GetClassName() const override { return "ComponentObj"; }

    // The BaseObj reset, every component's, firing off, every mounted weapon's, and the count of
    // live components back to the number found when the model was bound.
    void Reset() override;
    // Binds the model and builds the components from its scene (see BuildComponents); "dead_"
    // nodes become the dead parts of the components of their names and start hidden.
    void SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode) override;
    // The MovingObj update, then every component's.
    void Update(float time) override;
    // While firing and alive, every mounted weapon's refire rule runs.
    void FireWeapons(float time) override;

    // Mounts a weapon at slot 0..3 (replacing and deleting one there): the weapon takes this
    // object as its owner and the slot as its weapon number. Nothing for another slot.
    void SetWeapon(int slot, std::unique_ptr<Weapon> weapon);
    // The weapon of a slot; null when none or for another slot.
    Weapon* GetWeapon(int slot) const;
    void SetFiring(bool firing) { firing_ = firing; }
    bool IsFiring() const { return firing_; }

    // The grapple (not owned: it is a world object of its own); null until one is made.
    Grapple* GetGrapple() const { return grapple_; }
    void SetGrapple(Grapple* grapple) { grapple_ = grapple; }
    // Tells the server that this client caught `target` (event 0x800010 with its network id), when
    // the world does not decide on its own and the target has a network id. True when sent.
    bool AnnounceGrab(const BaseObj& target);

    // --- Components ---
    std::int32_t GetComponentCount() const { return static_cast<std::int32_t>(components_.size()); }
    Component* GetComponent(std::int32_t index) const;
    // The first component whose node has `name`, ignoring case; null when none.
    Component* FindComponent(const char* name) const;
    // Its place in the list; -1 for a component of another object.
    std::int32_t GetComponentIndex(const Component* component) const;
    std::int32_t GetRemainingComponents() const { return remaining_; }
    void SetRemainingComponents(std::int32_t count) { remaining_ = count; }
    std::int32_t GetComponentTotal() const { return total_; }
    // The next fire point of a weapon: the live components (only those that may fire, unless
    // `anyLivePart`) are searched in turn, starting after the one that fired that weapon last;
    // null when none has one.
    FirePoint* FindFirePoint(std::int32_t weaponNumber, std::int32_t& componentIndex, std::int32_t& pointIndex,
                             bool anyLivePart = false);
    // The part an aim ray rests on (a null ray aims at nothing). The live parts other than hulls
    // that are selectable, may fire and are not held at a turning limit are tried in list order,
    // and the first the ray passes through is taken; when none is, the last live hull is taken
    // and tried. `index` gets the part taken and `distance` the distance along the ray to it
    // (each -1 when there is none; either may be null). 1 when the taken part was hit, else 0.
    std::int32_t SelectComponent(const AimRay* aim, std::int32_t* index, float* distance) const;
    // Destroys a live component: its dependants with it, its effect, sound, a player killer's score,
    // a door's mission event, and, where the world decides locally on an enemy, batteries.
    void DestroyComponent(std::int32_t index, BaseObj* killer, const SgVector3* hitPoint, bool award);
    // The ray (unit direction) tested against every live hittable component's proxy: the nearest
    // one hit takes the damage, and is destroyed when that kills it and the world decides locally.
    // The index of the component hit, or -1.
    std::int32_t HitComponents(const SgVector3& origin, const SgVector3& direction, float damage, BaseObj* killer,
                               bool award);

    // --- Point transforms ---
    // A point in a node's frame into world space, and back; a node-to-node chain of the two.
    static SgVector3 PointToWorld(const SgNode& node, const SgVector3& local);
    static SgVector3 PointToLocal(const SgNode& node, const SgVector3& world);
    static SgVector3 PointToNodeSpace(const SgNode& from, const SgNode& to, const SgVector3& point);

protected:
    // Batteries for a destroyed enemy part or object, from `position` toward the point ahead of the
    // camera; the number held to 0 <= MinBatteries <= MaxBatteries and kMaxBatteries; with
    // `villain`, the villain besides.
    void ReleaseBatteries(const SgVector3& position, BaseObj* killer, bool award, bool villain = false);

private:
    void BuildComponents(SgNode& node, Component* parent);
    void MatchDeadParts();

    std::unique_ptr<Weapon> weapons_[kWeaponSlots];
    Grapple* grapple_ = nullptr;
    std::int32_t remaining_ = 0;
    std::int32_t total_ = 0;
    bool firing_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    // Keyed by the lower-case name without "dead_"; filled only while a model is bound.
    std::unordered_map<std::string, SgPointer<SgNode>> deadParts_;
    // Per weapon slot: the component that fired it last.
    std::int32_t lastFiringComponent_[kWeaponSlots] = {-1, -1, -1, -1};
};
