#pragma once
// Component: one named part of a component object's model (a hull, a turret, a hatch...) that can be
// shot off on its own, with its kind, hit points, turning limits and the fire points its object's
// weapons shoot from.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/Model.h"

class BaseObj;
class Component;
class ComponentObj;
class PlayerObj;
class WorldServices;

// A node a weapon shoots from: a leaf below a component named "FirePoint..." or "DefaultPoint...".
struct FirePoint {
    enum Kind : std::int32_t { DEFAULT_POINT = 0, FIRE_POINT = 1 };

    Component* component = nullptr;
    SgPointer<SgNode> node;
    std::int32_t kind = DEFAULT_POINT;
    // The muzzle flash last started here (0 none).
    std::uint32_t flashId = 0;
    std::int32_t weaponNumber = 0;
};

// The line of a player's aim: from the camera through the cross-hair, with a unit direction.
struct AimRay {
    SgVector3 origin;
    SgVector3 direction;
};

// Holds a turn, given as the cosine and sine of its angle (or any multiple of them), to
// [low, high]: the angle atan2(s, c) below low becomes low, else above high becomes high, and a
// held turn is replaced by the cosine and sine of its limit. True when it was held. The angle is
// only computed where a cheap estimate cannot tell which side of a limit it lies on; the result is
// always that of the clamp on the computed angle.
bool HoldTurnWithinLimits(float low, float high, float& c, float& s);

// Main thread only. Owned by its ComponentObj; the nodes it refers to belong to that object's model.
class Component {
public:
    enum Kind : std::int32_t {
        KIND_NONE = -1,
        HULL = 0,
        TURRET_TOP = 1,
        TURRET_BOTTOM = 2,
        TURRET = 3,
        HATCH = 4,
        DESTRUCTIBLE = 5,
        Z_THRUST = 6,
        SPAWN = 7,
    };
    // Flag bits; the upper four are free for the object's own use. A part the aim may pick has a
    // proxy volume: the object marks it selectable when it binds its model.
    enum Flag : std::uint8_t {
        FLAG_AIM_LIMITED = 1u << 0,
        FLAG_SELECTABLE = 1u << 1,
        FLAG_FIRING = 1u << 2,
        FLAG_DESTROYED = 1u << 3,
    };
    static constexpr float kPi = 3.1415927f;
    static constexpr float kDegreesToRadians = 3.1415927f * 0.0055555557f;
    static constexpr const char* kPivotName = "Component Temp";
    // A properties text longer than this is not read.
    static constexpr std::size_t kMaxPropertiesLength = 4096;

    // Kind 0, limits of plus and minus pi, no hit points, no node.
    Component() = default;
    // Takes the pivot out of the scene.
    ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The kind of a node name: its part before the first "_" looked up, ignoring case, among
    // "Hull", "TurretTop", "TurretBottom", "Turret", "Hatch", "Destructible", "ZThrust" and "Spawn"
    // (0 to 7); KIND_NONE for any other name or none.
    static std::int32_t GetComponentKind(const char* nodeName);

    // Takes the node: a pivot "Component Temp" with the node's local rotation and translation hangs
    // beside it under its parent; the node's string extra data is read as properties; the fire
    // points below it (not below nested components) are collected; the node is updated at time 0
    // and its world-bound radius kept.
    void SetNode(SgNode* node);
    // Reads "key=value" entries, one a line, keys ignoring case: "MaxPitch", "MinPitch", "MaxYaw",
    // "MinYaw" in degrees, "Hitpoints" (all three hit-point fields). Other lines are skipped.
    void ParseProperties(std::string_view text);
    // The weapon number a fire point's properties text gives ("WeaponType=N" gives N - 1); 0 when
    // it gives none.
    static std::int32_t ParseWeaponNumber(std::string_view text);

    // The next fire point (kind FIRE_POINT) of a weapon after the one used last for it, wrapping
    // round once; null (index -1) when there is none. With `advance` it becomes the last used.
    FirePoint* FindFirePoint(std::int32_t weaponNumber, std::int32_t& index, bool advance);
    bool HasFirePoints() const;

    // Damage to this part. A dead part (pool at or below 0) passes it up through "Destructible"
    // parents to the first live one, else nothing takes it. Returns the part whose value fell to 0
    // or below (a "Spawn" part refills at once), or null.
    Component* TakeDamage(float amount);
    // Pool and current value become `value`; true when the part was dead before.
    bool SetHitPoints(float value);
    // Drawn again, dead part hidden, not destroyed (proxy enabled), values back to the maximum,
    // limit and firing flags cleared.
    void Reset();
    // Unless a "Spawn" part: destroyed, node hidden, dead part shown, proxy disabled. A special
    // target's group is lowered and, when complete and `announce` is set, announced.
    void Destroy(WorldServices* world, bool announce);
    // Whether this part is in `other`'s parent chain.
    bool IsAncestorOf(const Component& other) const;

    // The aim's test of this part: 1 when the aim ray passes through its proxy volume, with
    // `distance` the distance along the ray to the first hit; 0 (distance untouched) without a
    // ray, a proxy or a hit.
    std::int32_t TestAim(const AimRay* aim, float& distance) const;

    // What the parts of one owner share in a frame: whether the owner is a player's craft, and its
    // target. The owner's update hands one to all its parts, so that the object registry (which
    // takes a lock) is asked for the target once for all its turrets rather than once per turret;
    // it is asked again whenever the owner's linked id has changed.
    class OwnerAim {
    public:
        explicit OwnerAim(ComponentObj& owner);
        ComponentObj& GetOwner() const { return owner_; }
        // The owner as a player's craft; null for any other owner.
        PlayerObj* GetPlayer() const { return player_; }
        // The owner's linked object, as BaseObj::GetLinkedObject finds it.
        BaseObj* GetTarget();

    private:
        ComponentObj& owner_;
        PlayerObj* player_ = nullptr;
        std::uint32_t targetId_ = 0;
        BaseObj* target_ = nullptr;
        bool found_ = false;
    };

    // Each frame: turrets follow the cross-hair of a player owner, else the owner's target.
    void Update(float time, ComponentObj& owner);
    void Update(float time, OwnerAim& owner);
    // Turns a turret toward a world point within its limits (the limit flag tells whether it hit
    // one). Yaw turns about the pivot's z axis from its x axis, pitch lifts the x axis toward z.
    // Only the node's local rotation is set: the next update of the scene places it.
    void AimAt(const SgVector3& point);
    // A live, firing turret of a computer-driven owner aims at the owner's target, picking one of
    // the world's players for an enemy that has none.
    void AimAtTarget(OwnerAim& owner);

    // --- Fields ---
    SgNode* GetNode() const { return node_.Get(); }
    SgNode* GetPivot() const { return pivot_.Get(); }
    SgNode* GetDeadPart() const { return deadPart_.Get(); }
    void SetDeadPart(SgNode* node) { deadPart_ = node; }
    Model::ProxyEntry* GetProxy() const { return proxy_; }
    void SetProxy(Model::ProxyEntry* proxy) { proxy_ = proxy; }
    Component* GetParent() const { return parent_; }
    void SetParent(Component* parent) { parent_ = parent; }
    std::int32_t GetKind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    float GetMinPitch() const { return minPitch_; }
    float GetMaxPitch() const { return maxPitch_; }
    float GetMinYaw() const { return minYaw_; }
    float GetMaxYaw() const { return maxYaw_; }
    float GetPool() const { return pool_; }
    float GetMaxHitPoints() const { return maxHitPoints_; }
    float GetHitPoints() const { return hitPoints_; }
    float GetRadius() const { return radius_; }
    std::int32_t GetSpecialTarget() const { return specialTarget_; }
    void SetSpecialTarget(std::int32_t number) { specialTarget_ = number; }
    std::int32_t GetScoreKey() const { return scoreKey_; }
    void SetScoreKey(std::int32_t key) { scoreKey_ = key; }
    // A door's number; 0 for none.
    std::int32_t GetDoorNumber() const { return doorNumber_; }
    void SetDoorNumber(std::int32_t number) { doorNumber_ = number; }
    std::uint8_t GetFlags() const { return flags_; }
    void SetFlags(std::uint8_t flags) { flags_ = flags; }
    bool HasFlag(Flag flag) const { return (flags_ & flag) != 0; }
    void SetFlag(Flag flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    bool IsDestroyed() const { return HasFlag(FLAG_DESTROYED); }
    bool IsTurret() const { return kind_ >= TURRET_TOP && kind_ <= TURRET; }
    const std::vector<std::unique_ptr<FirePoint>>& GetFirePoints() const { return firePoints_; }

private:
    void CollectFirePoints(SgNode& node);
    void ReadPropertiesOf(const SgNode& node);
    std::int32_t& LastUsed(std::int32_t weaponNumber);

    SgPointer<SgNode> node_;
    SgPointer<SgNode> pivot_;
    SgPointer<SgNode> deadPart_;
    Model::ProxyEntry* proxy_ = nullptr;
    Component* parent_ = nullptr;
    std::int32_t kind_ = HULL;
    float minPitch_ = -kPi;
    float maxPitch_ = kPi;
    float minYaw_ = -kPi;
    float maxYaw_ = kPi;
    float pool_ = 0.0f;
    float maxHitPoints_ = 0.0f;
    float hitPoints_ = 0.0f;
    float radius_ = 0.0f;
    std::int32_t specialTarget_ = 0;
    std::int32_t scoreKey_ = 0;
    std::int32_t doorNumber_ = 0;
    std::uint8_t flags_ = 0;
    std::vector<std::unique_ptr<FirePoint>> firePoints_;
    // Per weapon number: the index of the fire point used last.
    std::vector<std::pair<std::int32_t, std::int32_t>> lastUsed_;
};
