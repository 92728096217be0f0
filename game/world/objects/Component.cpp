/*
 * Builds and drives the parts of a composite object from scene nodes. The text before a node
 * name's first underscore picks the part's kind, the node's string extra data gives turn limits
 * and hit points, and leaf nodes below it that are not parts of their own become fire points.
 * SetNode puts a pivot node holding the node's rest pose beside it. On each update a turret turns
 * its node from that pivot toward the player's cross-hair or the owner's linked target, and
 * HoldTurnWithinLimits clamps yaw and pitch. Damage passes up to destructible parents while a part
 * has no pool. Destroy hides the node, shows the dead part and counts down a special target.
 */
#include "game/world/objects/Component.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "framework/core/TGEventManager.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/PlayerObj.h"
#include "platform/AsciiCase.h"

using platform::EqualsIgnoringAsciiCase;
using platform::LowerAsciiInPlace;

namespace {

struct KindName {
    const char* name;
    std::int32_t kind;
};

// Each name is compared whole, ignoring case, against the text before the first underscore, so
// "TurretTop_2" gives TURRET_TOP and "Turrets_1" gives none.
constexpr KindName kKindNames[] = {
    {"Hull", Component::HULL},        {"TurretTop", Component::TURRET_TOP}, {"TurretBottom", Component::TURRET_BOTTOM},
    {"Turret", Component::TURRET},    {"Hatch", Component::HATCH},          {"Destructible", Component::DESTRUCTIBLE},
    {"ZThrust", Component::Z_THRUST}, {"Spawn", Component::SPAWN},
};

// atan2(y, x) within 2e-5 radians, on the same side of the -pi/pi cut as std::atan2 (the sign of
// y, zero's sign included, picks it): the arctangent of the smaller over the larger magnitude by
// the minimax polynomial of Abramowitz and Stegun 4.4.49 (error at most 1e-5 on [0, 1]), moved
// into its octant. NaN when both magnitudes are 0 or infinite.
float RoughAtan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float t = ax >= ay ? ay / ax : ax / ay;
    const float t2 = t * t;
    float angle = t * (0.9998660f + t2 * (-0.3302995f + t2 * (0.1801410f + t2 * (-0.0851330f + t2 * 0.0208351f))));
    // Example: y 2, x 1 gives t 0.5 and a polynomial of about 0.4636; since ay exceeds ax the
    // result becomes 1.5708 - 0.4636 = 1.1071.
    if (ay > ax) {
        angle = 1.5707964f - angle;
    }
    // The sign bit is used rather than x < 0, so x = -0 flips like a negative x; y 1, x -1 gives
    // 0.7854 and then 3.1416 - 0.7854 = 2.3562.
    if (std::signbit(x)) {
        angle = 3.1415927f - angle;
    }
    return std::signbit(y) ? -angle : angle;
}

// Where an angle lies against a turn's limits, as far as its estimate tells.
enum class LimitSide { kBelow, kInside, kAbove, kClose };

// Which way std::atan2(y, x) falls against [low, high] as the clamp reads it (below low first,
// then above high), when the estimate is at least a thousandth of a radian away from the limits
// that decide it (fifty times its error and that of atan2); kClose otherwise, and whenever the
// estimate or a limit is not a number (every comparison fails then), where only the angle itself
// can tell.
LimitSide SideOfLimits(float y, float x, float low, float high) {
    constexpr float kMargin = 1.0e-3f;
    const float angle = RoughAtan2(y, x);
    // Example with limits -0.5 and 0.5: an estimate of 0.2 is kInside, 0.6 is kAbove, and 0.4995
    // lies within the margin of high, so it is kClose.
    if (angle <= low - kMargin) {
        return LimitSide::kBelow;
    }
    if (angle >= low + kMargin) {
        if (angle >= high + kMargin) {
            return LimitSide::kAbove;
        }
        if (angle <= high - kMargin) {
            return LimitSide::kInside;
        }
    }
    return LimitSide::kClose;
}

std::string_view TrimProperty(std::string_view text) {
    // Quote characters are trimmed like spaces, so a line MaxYaw = '45' gives the key MaxYaw and
    // the value 45.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls entry(key, value) for each "key=value" line of the text (both trimmed); other lines skip.
template <class Entry>
void ForEachEntry(std::string_view text, Entry&& entry) {
    // Text over the limit is skipped whole, not cut short, so none of its entries take effect.
    if (text.size() > Component::kMaxPropertiesLength) {
        return;
    }
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        // A "\r\n" pair yields an empty line between the two characters; it has no '=' and is
        // skipped.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            // Only the first '=' splits the line; any later ones stay in the value.
            entry(TrimProperty(line.substr(0, equals)), TrimProperty(line.substr(equals + 1)));
        }
    }
}

// A finite number at the start of the value, or nothing.
bool ReadNumber(std::string_view value, float& out) {
    float number = 0.0f;
    // from_chars reads a leading number and stops, so "45deg" gives 45. "inf" and "nan" parse but
    // fail the isfinite test, and a leading '+' is rejected.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc{} || end == value.data() || !std::isfinite(number)) {
        return false;
    }
    out = number;
    return true;
}

// Every string extra-data text of a node, in order.
template <class Visit>
void ForEachString(const SgNode& node, Visit&& visit) {
    int guard = 0;
    // At most 64 entries of the extra-data list are visited, which also ends the walk if the list
    // loops.
    for (SgExtraData* data = node.GetExtraData(); data != nullptr && guard < 64; data = data->GetNext(), ++guard) {
        if (const auto* text = dynamic_cast<const SgStringExtraData*>(data); text != nullptr && text->GetString()) {
            visit(std::string_view(text->GetString()));
        }
    }
}

}  // namespace

bool HoldTurnWithinLimits(float low, float high, float& c, float& s) {
    // atan2 is the dearest step of a turret's aim, and its value only matters near a limit.
    float held = low;
    // The arguments go as atan2's (y, x), so s comes first. Example: limits -0.5 to 0.5, with c
    // 0.5 and s 0.866 (about 1.047 rad), give kAbove; the turn is then rebuilt at 0.5.
    switch (SideOfLimits(s, c, low, high)) {
        case LimitSide::kInside:
            return false;
        case LimitSide::kBelow:
            break;
        case LimitSide::kAbove:
            held = high;
            break;
        case LimitSide::kClose: {
            // Only here is the exact angle computed; it is clamped like the estimate, and an angle
            // already inside the limits is left as it was.
            const float angle = std::atan2(s, c);
            held = angle < low ? low : (angle > high ? high : angle);
            if (held == angle) {
                return false;
            }
            break;
        }
    }
    // The sine and cosine are rebuilt from the held limit, so the pair the caller gets back
    // describes exactly that angle.
    c = std::cos(held);
    s = std::sin(held);
    return true;
}

Component::~Component() {
    // The pivot was attached to the node's parent in SetNode, so it is taken off that parent when
    // the part goes.
    if (SgNode* pivot = pivot_.Get(); pivot != nullptr && pivot->GetParent() != nullptr) {
        pivot->GetParent()->DetachChild(pivot);
    }
}

std::int32_t Component::GetComponentKind(const char* nodeName) {
    if (nodeName == nullptr) {
        return KIND_NONE;
    }
    const std::string_view name(nodeName);
    // Without an underscore, find gives npos and the whole name is the prefix: "Hull" and
    // "hull_03" both give HULL.
    const std::string_view prefix = name.substr(0, name.find('_'));
    for (const KindName& entry : kKindNames) {
        if (EqualsIgnoringAsciiCase(prefix, entry.name)) {
            return entry.kind;
        }
    }
    return KIND_NONE;
}

void Component::SetNode(SgNode* node) {
    // Fire points and round-robin cursors belong to the old node and are dropped; a leftover
    // cursor could point past the new list.
    firePoints_.clear();
    lastUsed_.clear();
    if (SgNode* old = pivot_.Get(); old != nullptr && old->GetParent() != nullptr) {
        old->GetParent()->DetachChild(old);
    }
    pivot_ = nullptr;
    node_ = node;
    if (node == nullptr) {
        return;
    }
    // The pivot copies the node's rest rotation and translation and becomes its sibling. AimAt
    // writes the node's rotation as the pivot's times the aim, so the rest pose is never lost to
    // repeated turns.
    SgPointer<SgNode> pivot(new SgNode);
    pivot->SetName(kPivotName);
    pivot->SetLocalRotation(node->GetLocalRotation());
    pivot->SetLocalTranslation(node->GetLocalTranslation());
    // A node with no parent leaves the pivot unattached; AimAt then takes the point directly in
    // the pivot's frame.
    if (SgNode* parent = node->GetParent()) {
        parent->AttachChild(pivot.Get());
    }
    pivot_ = pivot;
    ReadPropertiesOf(*node);
    CollectFirePoints(*node);
    // Both nodes are updated before the world bound is read, so the radius is that of the node's
    // current placement.
    node->Update(0.0f, false);
    pivot->Update(0.0f, false);
    radius_ = node->GetWorldBound().radius;
}

void Component::ReadPropertiesOf(const SgNode& node) {
    ForEachString(node, [this](std::string_view text) { ParseProperties(text); });
}

void Component::ParseProperties(std::string_view text) {
    // Later entries, and later extra-data texts, overwrite earlier ones; values that are not
    // finite numbers and unknown keys are ignored.
    ForEachEntry(text, [this](std::string_view key, std::string_view value) {
        float number = 0.0f;
        if (!ReadNumber(value, number)) {
            return;
        }
        if (EqualsIgnoringAsciiCase(key, "MaxPitch")) {
            // The limits are written in degrees and stored in radians: MaxYaw=90 is stored as
            // about 1.5708.
            maxPitch_ = number * kDegreesToRadians;
        } else if (EqualsIgnoringAsciiCase(key, "MinPitch")) {
            minPitch_ = number * kDegreesToRadians;
        } else if (EqualsIgnoringAsciiCase(key, "MaxYaw")) {
            maxYaw_ = number * kDegreesToRadians;
        } else if (EqualsIgnoringAsciiCase(key, "MinYaw")) {
            minYaw_ = number * kDegreesToRadians;
        } else if (EqualsIgnoringAsciiCase(key, "Hitpoints")) {
            // One entry sets the pool, the maximum and the current hit points together, so Reset
            // later refills to this value.
            pool_ = maxHitPoints_ = hitPoints_ = number;
        }
    });
}

std::int32_t Component::ParseWeaponNumber(std::string_view text) {
    std::int32_t weapon = 0;
    ForEachEntry(text, [&weapon](std::string_view key, std::string_view value) {
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (EqualsIgnoringAsciiCase(key, "WeaponType") && error == std::errc{} && end != value.data() &&
            number > INT32_MIN) {
            // The data counts weapons from 1 and the result is 0-based: WeaponType=3 gives 2, and
            // no entry gives 0. INT32_MIN is excluded so that subtracting 1 cannot overflow.
            weapon = number - 1;
        }
    });
    return weapon;
}

void Component::CollectFirePoints(SgNode& node) {
    for (std::uint32_t i = 0; i < node.GetArrayCount(); ++i) {
        auto* child = dynamic_cast<SgNode*>(node.GetAt(i));
        // A child that is a part of its own is skipped whole, so its fire points are collected
        // when that part's SetNode runs.
        if (child == nullptr || child == pivot_.Get() || GetComponentKind(child->GetName()) != KIND_NONE) {
            continue;
        }
        // A node with children is searched but never becomes a point itself; only leaves do.
        if (child->GetChildCount() > 0) {
            CollectFirePoints(*child);
            continue;
        }
        const std::string_view name = child->GetName() != nullptr ? child->GetName() : "";
        // Names are matched by prefix, ignoring case. DefaultPoint entries are kept but are never
        // chosen by FindFirePoint or counted by HasFirePoints.
        const bool isDefault = platform::StartsWithIgnoringAsciiCase(name, "DefaultPoint");
        if (!isDefault && !platform::StartsWithIgnoringAsciiCase(name, "FirePoint")) {
            continue;
        }
        auto point = std::make_unique<FirePoint>();
        point->component = this;
        point->node = child;
        point->kind = isDefault ? FirePoint::DEFAULT_POINT : FirePoint::FIRE_POINT;
        ForEachString(*child, [&point](std::string_view text) { point->weaponNumber = ParseWeaponNumber(text); });
        firePoints_.push_back(std::move(point));
    }
}

std::int32_t& Component::LastUsed(std::int32_t weaponNumber) {
    for (auto& [weapon, index] : lastUsed_) {
        if (weapon == weaponNumber) {
            return index;
        }
    }
    // A new weapon starts at -1, so its first search begins at index 0. The returned reference is
    // valid only until another new weapon number is added to the vector.
    return lastUsed_.emplace_back(weaponNumber, -1).second;
}

FirePoint* Component::FindFirePoint(std::int32_t weaponNumber, std::int32_t& index, bool advance) {
    index = -1;
    const auto count = static_cast<std::int32_t>(firePoints_.size());
    if (count == 0) {
        return nullptr;
    }
    std::int32_t& last = LastUsed(weaponNumber);
    // Round robin from the point after the last one used. Example: three fire points for weapon 0
    // and last -1 give 0; with advance the next calls give 1, 2, then 0. Without advance the same
    // point comes back each time.
    for (std::int32_t step = 1; step <= count; ++step) {
        const std::int32_t at = ((last < 0 ? -1 : last) + step) % count;
        FirePoint& point = *firePoints_[static_cast<std::size_t>(at)];
        if (point.kind == FirePoint::FIRE_POINT && point.weaponNumber == weaponNumber) {
            index = at;
            if (advance) {
                last = at;
            }
            return &point;
        }
    }
    return nullptr;
}

bool Component::HasFirePoints() const {
    for (const auto& point : firePoints_) {
        if (point->kind == FirePoint::FIRE_POINT) {
            return true;
        }
    }
    return false;
}

Component* Component::TakeDamage(float amount) {
    Component* target = this;
    int guard = 0;
    // A part with no pool of its own passes the hit to its parent, and so on up, but only through
    // parents of kind DESTRUCTIBLE; the guard bounds the walk at 1024 steps.
    while (target->pool_ <= 0.0f) {
        target = target->parent_;
        if (target == nullptr || target->kind_ != DESTRUCTIBLE || ++guard > 1024) {
            return nullptr;
        }
    }
    target->hitPoints_ -= amount;
    if (target->hitPoints_ > 0.0f) {
        // The part is returned only when this hit takes its hit points to 0 or below. Example: 10
        // hit points and 15 damage leave -5, and the part is returned.
        return nullptr;
    }
    if (target->kind_ == SPAWN) {
        // A spawn part is refilled at once, so it reports a kill each time it runs out and goes on
        // working.
        target->hitPoints_ = target->pool_;
    }
    return target;
}

bool Component::SetHitPoints(float value) {
    // The answer is whether the part had no pool before, that is, whether damage was passing to
    // its parent until now. maxHitPoints_ is left alone, so Reset still refills to the data value.
    const bool wasDead = pool_ <= 0.0f;
    pool_ = value;
    hitPoints_ = value;
    return wasDead;
}

void Component::Reset() {
    // Undoes Destroy: the node is shown, the dead part is hidden, the proxy is re-enabled and the
    // hit points are refilled from the maximum.
    if (node_ != nullptr) {
        node_->SetAppCulled(false);
    }
    if (deadPart_ != nullptr) {
        deadPart_->SetAppCulled(true);
    }
    SetFlag(FLAG_DESTROYED, false);
    if (proxy_ != nullptr) {
        proxy_->enabled = true;
    }
    pool_ = hitPoints_ = maxHitPoints_;
    SetFlag(FLAG_AIM_LIMITED, false);
    SetFlag(FLAG_FIRING, false);
}

void Component::Destroy(WorldServices* world, bool announce) {
    // A spawn part stays visible and collidable; its destruction only counts toward its special
    // target.
    if (kind_ != SPAWN) {
        SetFlag(FLAG_DESTROYED, true);
        if (node_ != nullptr) {
            node_->SetAppCulled(true);
        }
        if (deadPart_ != nullptr) {
            deadPart_->SetAppCulled(false);
        }
        if (proxy_ != nullptr) {
            proxy_->enabled = false;
        }
    }
    if (specialTarget_ == 0 || world == nullptr) {
        return;
    }
    const std::int32_t group = world->GetSpecialTarget(specialTarget_);
    const bool lowered = world->OnSpecialTargetDestroyed(group, announce);
    // Unlike BaseObj, which announces each member a player kills, a part raises the event only
    // when announcing and when its group's count has reached 0.
    if (lowered && announce && world->GetSpecialTargetCount(group) <= 0) {
        auto* event = new SpecialTargetDestroyedEvent;
        event->SetEventId(BaseObj::EVENT_SPECIAL_TARGET_DESTROYED);
        event->SetTime(world->GetTime());
        event->position = node_ != nullptr ? node_->GetWorldTranslation() : SgVector3{};
        event->radius = radius_;
        // As an object's: the group's live count, which is 0 here (the HUD shows "triggered").
        event->remaining = world->GetSpecialTargetCount(group);
        TGEventManager::Instance().DispatchEvent(event);
        event->Release();
        world->TriggerVoiceSet(BaseObj::kSpecialTargetTrigger, 0);
    }
}

bool Component::IsAncestorOf(const Component& other) const {
    int guard = 0;
    // The walk starts at other's parent, so a part is not its own ancestor.
    for (const Component* at = other.parent_; at != nullptr && guard < 1024; at = at->parent_, ++guard) {
        if (at == this) {
            return true;
        }
    }
    return false;
}

std::int32_t Component::TestAim(const AimRay* aim, float& distance) const {
    if (aim == nullptr || proxy_ == nullptr || proxy_->node == nullptr) {
        return 0;
    }
    SgScenePicker picker;
    picker.pickMode = SgScenePicker::FIND_FIRST;
    // Only the part's proxy volume is picked, and FIND_FIRST stops at the first hit; distance is
    // written only when there is one.
    picker.SetRoot(proxy_->node.Get());
    const bool hit = picker.PickObjects(aim->origin, aim->direction, false);
    const SgPickHit* first = hit ? picker.GetHit(0) : nullptr;
    if (first != nullptr) {
        distance = first->distance;
    }
    // The root is cleared before the picker goes out of scope.
    picker.SetRoot(nullptr);
    return first != nullptr ? 1 : 0;
}

Component::OwnerAim::OwnerAim(ComponentObj& owner) : owner_(owner), player_(TGObjectCast<PlayerObj>(&owner)) {}

BaseObj* Component::OwnerAim::GetTarget() {
    const std::uint32_t id = owner_.GetLinkedObjectId();
    // The lookup is cached for as long as this OwnerAim lives and is repeated only when the
    // owner's linked id changes, as it does when AimAtTarget picks a player.
    if (!found_ || id != targetId_) {
        targetId_ = id;
        target_ = owner_.GetLinkedObject();
        found_ = true;
    }
    return target_;
}

void Component::Update(float time, ComponentObj& owner) {
    // A fresh OwnerAim is built on each call, so the target is looked up again; callers updating
    // several parts can share one OwnerAim through the other overload.
    OwnerAim aim(owner);
    Update(time, aim);
}

void Component::Update(float, OwnerAim& owner) {
    if (!IsTurret()) {
        return;
    }
    // A player's turret follows the cross-hair on every update, whether or not it is firing; other
    // owners aim only through AimAtTarget.
    if (PlayerObj* player = owner.GetPlayer()) {
        if (const SgNode* crossHair = player->GetCrossHairNode()) {
            AimAt(crossHair->GetWorldTranslation());
        }
        return;
    }
    AimAtTarget(owner);
}

void Component::AimAt(const SgVector3& point) {
    // Cleared first, so any early return below leaves the flag false.
    SetFlag(FLAG_AIM_LIMITED, false);
    SgNode* pivot = pivot_.Get();
    if (pivot == nullptr || node_ == nullptr) {
        return;
    }
    // The point in the pivot's frame, through its parent's world frame as the scene's last update
    // left it: the frame's scene update places the turned node and its fire points before any
    // weapon fires.
    SgVector3 local = point;
    if (const SgNode* parent = pivot->GetParent()) {
        const SgXform& frame = parent->GetWorldTransform();
        // A zero scale is taken as 1 so that the division cannot fail.
        const float scale = frame.scale != 0.0f ? frame.scale : 1.0f;
        // v M = Transpose(M) v, the same products summed in the same order, without the copy.
        local = SgVectorTimesMatrix(point - frame.translation, frame.rotation) * (1.0f / scale);
    }
    const float pivotScale = pivot->GetLocalScale() != 0.0f ? pivot->GetLocalScale() : 1.0f;
    // d is the target seen from the pivot's rest pose, with x forward and z up in that frame.
    const SgVector3 d =
        SgVectorTimesMatrix(local - pivot->GetLocalTranslation(), pivot->GetLocalRotation()) * (1.0f / pivotScale);
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    const float length = std::sqrt(across * across + d.z * d.z);
    // A target at the pivot's origin, or one that cannot be measured, leaves the node's rotation
    // as it was.
    if (!std::isfinite(length) || length == 0.0f) {
        return;
    }
    // Cosines and sines of yaw and pitch straight from the direction, unless a limit holds them.
    float cosYaw = across > 0.0f ? d.x / across : 1.0f;
    float sinYaw = across > 0.0f ? d.y / across : 0.0f;
    float cosPitch = across / length;
    float sinPitch = d.z / length;
    const bool yawHeld = HoldTurnWithinLimits(minYaw_, maxYaw_, cosYaw, sinYaw);
    const bool pitchHeld = HoldTurnWithinLimits(minPitch_, maxPitch_, cosPitch, sinPitch);
    SetFlag(FLAG_AIM_LIMITED, yawHeld || pitchHeld);
    // Yaw about z, then pitch lifting x toward z: the node's x axis becomes (cy cp, sy cp, sp).
    const SgMatrix3x3 aim(cosYaw * cosPitch, -sinYaw, -cosYaw * sinPitch, sinYaw * cosPitch, cosYaw, -sinYaw * sinPitch,
                          sinPitch, 0.0f, cosPitch);
    // The aim is applied on top of the pivot's rotation, so the limits are measured from the
    // node's rest pose.
    node_->SetLocalRotation(pivot->GetLocalRotation() * aim);
}

void Component::AimAtTarget(OwnerAim& aim) {
    // A turret that does not aim keeps its rotation and its limit flag; AimAt sets both anew.
    if (!HasFlag(FLAG_FIRING) || IsDestroyed()) {
        return;
    }
    ComponentObj& owner = aim.GetOwner();
    BaseObj* target = aim.GetTarget();
    if (target == nullptr) {
        // A friendly owner never chooses a target of its own.
        if (owner.GetSide() == BaseObj::FRIENDLY || owner.GetWorld() == nullptr) {
            return;
        }
        PlayerObj* player = owner.GetWorld()->PickRandomPlayer();
        // The chosen player becomes the owner's linked object, so later updates keep aiming at the
        // same player; with no players the id is 0 and the next update picks again.
        owner.SetLinkedObjectId(player != nullptr ? player->GetObjectId() : 0);
        target = player;
    }
    // A target without a model has nothing to aim at, and the turret keeps its rotation.
    if (target == nullptr || target->GetRootNode() == nullptr) {
        return;
    }
    AimAt(target->GetRootNode()->GetWorldTranslation());
}
