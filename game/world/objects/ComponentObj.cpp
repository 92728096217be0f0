/*
 * Turns the model's node tree into a list of Components when a model is set, then drives them:
 * each frame they share one OwnerAim, weapons fire while `firing_` is set, and fire points are
 * handed out round-robin per weapon slot. Hits are resolved by picking component proxies, and a
 * destroyed component takes its descendants with it, plays the death effect, awards score and may
 * release batteries. `remaining_` counts live hittable components and `total_` is the count at
 * build time. SetModel must run before the lookups, since it builds `components_`.
 */
#include "game/world/objects/ComponentObj.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgPickHit.h"
#include "engine/core/scene/SgScenePicker.h"
#include "framework/platform/TGPlatform.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Weapon.h"
#include "platform/AsciiCase.h"

using platform::EqualsIgnoringAsciiCase;
using platform::LowerAsciiInPlace;

namespace {

// Dead-part keys are stored lowered, so two dead nodes whose names differ only in case share one
// entry and the later one in the walk wins.
std::string LowerCopy(std::string_view text) {
    std::string lower(text);
    LowerAsciiInPlace(lower);
    return lower;
}

// A door's number: the digits after the last "_" of its node's name; 0 for none.
std::int32_t DoorNumberOf(const char* name) {
    // Example: "Hatch_12" gives 12, while "Hatch_", "Hatch_1a" and a name with no "_" give 0. The
    // check for more than 100000 runs before each multiply, so the largest value reached is
    // 1000009, which fits in int32.
    const std::string_view text = name != nullptr ? name : "";
    const std::size_t underscore = text.rfind('_');
    if (underscore == std::string_view::npos) {
        return 0;
    }
    std::int32_t number = 0;
    for (const char c : text.substr(underscore + 1)) {
        if (c < '0' || c > '9' || number > 100000) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// Whether a component counts among the live, hittable ones.
bool Counts(const Component& component) {
    // Uses maximum hit points, not current ones, so a damaged part still counts the same way it
    // did when BuildComponents counted it.
    return component.GetMaxHitPoints() > 0.0f && component.GetProxy() != nullptr;
}

}  // namespace

ComponentObj::ComponentObj(std::uint32_t objectId) : MovingObj(objectId) {}

ComponentObj::ComponentObj(ObjStats* stats) : MovingObj(stats) {}

// Weapons are destroyed before the components, so while a weapon is torn down its owner's
// components and fire points still exist.
ComponentObj::~ComponentObj() {
    for (std::unique_ptr<Weapon>& weapon : weapons_) {
        weapon.reset();
    }
    components_.clear();
}

void ComponentObj::Reset() {
    MovingObj::Reset();
    for (const std::unique_ptr<Component>& component : components_) {
        component->Reset();
    }
    firing_ = false;
    for (const std::unique_ptr<Weapon>& weapon : weapons_) {
        if (weapon != nullptr) {
            weapon->Reset();
        }
    }
    // Every part counted at build time is live again, and -1 makes the next fire-point search for
    // each weapon begin at component 0.
    remaining_ = total_;
    std::fill(std::begin(lastFiringComponent_), std::end(lastFiringComponent_), -1);
}

void ComponentObj::SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode) {
    // The old components are cleared before the base replaces the model, because they hold
    // pointers into its nodes. The counts are zeroed because BuildComponents only increments them.
    components_.clear();
    remaining_ = 0;
    total_ = 0;
    MovingObj::SetModel(std::move(model), proxyMode);
    if (SgNode* root = GetRootNode()) {
        BuildComponents(*root, nullptr);
    }
    // Runs after the whole walk, since a dead part can come before or after its component in the
    // tree.
    MatchDeadParts();
}

// Walks the tree depth first. A node with a component name becomes a Component whose parent is the
// nearest component above it. A node whose first five characters match kDeadPrefix (ignoring
// case), and that has more, is stored under the rest of its name and hidden.
void ComponentObj::BuildComponents(SgNode& node, Component* parent) {
    Component* made = nullptr;
    if (Component::GetComponentKind(node.GetName()) != Component::KIND_NONE) {
        auto component = std::make_unique<Component>();
        component->SetKind(Component::GetComponentKind(node.GetName()));
        component->SetParent(parent);
        component->SetNode(&node);
        component->SetDoorNumber(component->GetKind() == Component::HATCH ? DoorNumberOf(node.GetName()) : 0);
        if (GetModel() != nullptr && node.GetName() != nullptr) {
            component->SetProxy(GetModel()->FindProxy(node.GetName()));
        }
        component->SetFlag(Component::FLAG_SELECTABLE, component->GetProxy() != nullptr);
        if (component->GetHitPoints() > 0.0f && component->GetProxy() != nullptr) {
            // `remaining_` starts at 0 and only rises here, so `total_` ends equal to it. For
            // example, three parts with hit points and a proxy give 3 and 3.
            total_ = std::max(total_, ++remaining_);
        }
        made = component.get();
        components_.push_back(std::move(component));
    } else if (const char* name = node.GetName();
               name != nullptr && std::string_view(name).size() > 5 &&
               EqualsIgnoringAsciiCase(std::string_view(name).substr(0, 5), kDeadPrefix)) {
        deadParts_[LowerCopy(std::string_view(name).substr(5))] = &node;
        node.SetAppCulled(true);
    }
    // A hidden node is not walked, and that includes each dead part just hidden, so nothing below
    // a dead part becomes a component.
    if (node.GetAppCulled()) {
        return;
    }
    // The component's pivot joins the parent's children while they are walked: walk the ones
    // that were there.
    const std::uint32_t count = node.GetArrayCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* child = dynamic_cast<SgNode*>(node.GetAt(i));
        // The parts of an object a scripted group holds are that object's own.
        if (child != nullptr && !Model::IsObjectRoot(*child) &&
            (child->GetName() == nullptr || !EqualsIgnoringAsciiCase(child->GetName(), Component::kPivotName))) {
            // Children of a component take it as parent; otherwise they inherit the current
            // parent. Children named "Component Temp" are skipped.
            BuildComponents(*child, made != nullptr ? made : parent);
        }
    }
}

void ComponentObj::MatchDeadParts() {
    // The name lookup ignores case. A dead part that no component name matches is dropped when the
    // map is cleared.
    for (const auto& [name, node] : deadParts_) {
        if (Component* component = FindComponent(name.c_str())) {
            component->SetDeadPart(node.Get());
        }
    }
    deadParts_.clear();
}

void ComponentObj::Update(float time) {
    MovingObj::Update(time);
    // One OwnerAim for all parts in this frame, made after the base update has run.
    Component::OwnerAim aim(*this);
    for (const std::unique_ptr<Component>& component : components_) {
        component->Update(time, aim);
    }
}

void ComponentObj::FireWeapons(float) {
    for (const std::unique_ptr<Weapon>& weapon : weapons_) {
        // The time argument is unused. Each weapon advances only while the object fires and is
        // alive.
        if (firing_ && weapon != nullptr && IsAlive()) {
            weapon->Update();
        }
    }
}

void ComponentObj::SetWeapon(int slot, std::unique_ptr<Weapon> weapon) {
    // An out-of-range slot leaves the slots unchanged, and the weapon passed in is destroyed on
    // return. Passing null empties a slot and destroys the weapon that was there.
    if (slot < 0 || slot >= kWeaponSlots) {
        return;
    }
    if (weapon != nullptr) {
        weapon->SetOwner(this, slot);
    }
    weapons_[slot] = std::move(weapon);
}

Weapon* ComponentObj::GetWeapon(int slot) const {
    return slot >= 0 && slot < kWeaponSlots ? weapons_[slot].get() : nullptr;
}

bool ComponentObj::AnnounceGrab(const BaseObj& target) {
    WorldServices* world = GetWorld();
    // Sends only when the world does not allow local spawning and the target has a network id. The
    // result of the send is returned.
    if (world == nullptr || world->IsLocalSpawnAllowed() || target.GetNetworkId() == 0) {
        return false;
    }
    return world->SendIntToServer(EVENT_OBJECT_GRABBED, target.GetNetworkId());
}

Component* ComponentObj::GetComponent(std::int32_t index) const {
    return index >= 0 && index < GetComponentCount() ? components_[static_cast<std::size_t>(index)].get() : nullptr;
}

Component* ComponentObj::FindComponent(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const std::unique_ptr<Component>& component : components_) {
        const SgNode* node = component->GetNode();
        if (node != nullptr && node->GetName() != nullptr && EqualsIgnoringAsciiCase(node->GetName(), name)) {
            return component.get();
        }
    }
    return nullptr;
}

std::int32_t ComponentObj::GetComponentIndex(const Component* component) const {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (components_[i].get() == component) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

FirePoint* ComponentObj::FindFirePoint(std::int32_t weaponNumber, std::int32_t& componentIndex,
                                       std::int32_t& pointIndex, bool anyLivePart) {
    componentIndex = -1;
    pointIndex = -1;
    const std::int32_t count = GetComponentCount();
    std::int32_t* last =
        weaponNumber >= 0 && weaponNumber < kWeaponSlots ? &lastFiringComponent_[weaponNumber] : nullptr;
    // Round robin across components. With 4 components and 2 used last, the visits go 3, 0, 1, 2;
    // with no record, 0 to 3. With no components the loop never runs. A weapon number outside the
    // slots searches from 0 and records nothing.
    const std::int32_t start = last != nullptr && *last >= 0 ? *last : -1;
    for (std::int32_t step = 1; step <= count; ++step) {
        const std::int32_t at = (start + step) % count;
        Component& component = *components_[static_cast<std::size_t>(at)];
        // Without `anyLivePart`, only components flagged as firing may supply the point.
        if (component.IsDestroyed() || (!anyLivePart && !component.HasFlag(Component::FLAG_FIRING))) {
            continue;
        }
        if (FirePoint* point = component.FindFirePoint(weaponNumber, pointIndex, true)) {
            componentIndex = at;
            if (last != nullptr) {
                *last = at;
            }
            return point;
        }
    }
    return nullptr;
}

std::int32_t ComponentObj::SelectComponent(const AimRay* aim, std::int32_t* index, float* distance) const {
    // The first non-hull component in list order wins, not the nearest one. It must be selectable
    // and firing, and neither aim-limited nor destroyed.
    constexpr std::uint8_t kWanted = Component::FLAG_SELECTABLE | Component::FLAG_FIRING;
    constexpr std::uint8_t kRefused = Component::FLAG_AIM_LIMITED | Component::FLAG_DESTROYED;
    std::int32_t taken = -1;
    std::int32_t lastHull = -1;
    std::int32_t result = 0;
    float along = -1.0f;
    for (std::int32_t i = 0; i < GetComponentCount() && taken < 0; ++i) {
        const Component& component = *components_[static_cast<std::size_t>(i)];
        if (component.IsDestroyed()) {
            continue;
        }
        if (component.GetKind() == Component::HULL) {
            lastHull = i;
            continue;
        }
        const std::uint8_t flags = component.GetFlags();
        if ((flags & kWanted) == kWanted && (flags & kRefused) == 0 && component.TestAim(aim, along) != 0) {
            taken = i;
            result = 1;
        }
    }
    // With no such hit, the last live hull in the list is tested. `along` is reset first, because
    // TestAim leaves it untouched on a miss.
    if (taken < 0 && lastHull >= 0) {
        taken = lastHull;
        along = -1.0f;
        result = components_[static_cast<std::size_t>(lastHull)]->TestAim(aim, along);
    }
    if (index != nullptr) {
        *index = taken;
    }
    if (distance != nullptr) {
        *distance = result != 0 ? along : -1.0f;
    }
    return result;
}

void ComponentObj::DestroyComponent(std::int32_t index, BaseObj* killer, const SgVector3* hitPoint, bool award) {
    Component* component = GetComponent(index);
    if (component == nullptr || component->IsDestroyed()) {
        return;
    }
    PlayerObj* player = TGObjectCast<PlayerObj>(killer);
    WorldServices* world = GetWorld();
    // The destruction is announced only when a player is the killer.
    component->Destroy(world, player != nullptr);
    for (const std::unique_ptr<Component>& other : components_) {
        // Every live descendant goes down too. `remaining_` drops once for each counting,
        // non-spawn descendant and for the component itself, and never goes below 0.
        if (other.get() != component && !other->IsDestroyed() && component->IsAncestorOf(*other)) {
            other->Destroy(world, player != nullptr);
            if (Counts(*other) && other->GetKind() != Component::SPAWN && remaining_ > 0) {
                --remaining_;
            }
        }
    }
    SgNode* node = component->GetNode();
    ObjStats* stats = GetStats();
    if (stats != nullptr && world != nullptr && world->GetEffectLibrary() != nullptr &&
        !stats->componentDeathEffect.empty()) {
        EffectLibrary& effects = *world->GetEffectLibrary();
        // A dead part carries the effect at its own origin. Otherwise the effect plays on the
        // node, at the hit point converted into the node's space, or at its origin when no point
        // is given.
        if (component->GetDeadPart() != nullptr) {
            effects.PlayEffect(stats->componentDeathEffect.c_str(), component->GetDeadPart(), SgVector3{}, world, true,
                               component->GetRadius(), nullptr);
        } else if (node != nullptr) {
            const SgVector3 local = hitPoint != nullptr ? PointToLocal(*node, *hitPoint) : SgVector3{};
            effects.PlayEffect(stats->componentDeathEffect.c_str(), node, local, world, false, component->GetRadius(),
                               nullptr);
        }
    }
    PlaySound(SOUND_COMPONENT_DEATH, node);
    const SgVector3 position = node != nullptr ? node->GetWorldTranslation() : SgVector3{};
    if (player != nullptr && stats != nullptr && world != nullptr) {
        player->AddScore(world->AwardScore(component->GetScoreKey(), stats->componentPoints, player, position));
    }
    // Only hatches that have a door number raise the door voice trigger.
    if (component->GetKind() == Component::HATCH && component->GetDoorNumber() > 0 && world != nullptr) {
        world->TriggerVoiceSet(kDoorTrigger, 0);
    }
    // Batteries appear only where local spawning is allowed and only for enemy-side types.
    if (world != nullptr && world->IsLocalSpawnAllowed() && stats != nullptr && stats->side == ENEMY) {
        ReleaseBatteries(position, killer, award);
    }
    if (component->GetKind() != Component::SPAWN && Counts(*component) && remaining_ > 0) {
        --remaining_;
    }
}

void ComponentObj::ReleaseBatteries(const SgVector3& position, BaseObj* killer, bool award, bool villain) {
    WorldServices* world = GetWorld();
    ObjStats* stats = GetStats();
    if (world == nullptr || stats == nullptr) {
        return;
    }
    ViewFrame view;
    world->GetViewFrame(view);
    // The batteries head for a point kBatteryAimAhead along the view direction. Their speed is the
    // length Normalize returns, clamped to the battery speed range, and the viewer's velocity is
    // added.
    SgVector3 toward = view.position + view.direction * kBatteryAimAhead - position;
    const float distance = std::clamp(SgVec3::Normalize(toward), kBatteryMinSpeed, kBatteryMaxSpeed);
    const SgVector3 velocity = toward * distance + view.velocity;
    // A type's counts are data: keep them ordered and few.
    const std::int32_t low = std::clamp(stats->minBatteries, 0, kMaxBatteries);
    const std::int32_t high = std::clamp(stats->maxBatteries, low, kMaxBatteries);
    // The count is drawn from Random with high - low + 1 choices and offset by low. For example, a
    // minimum of 2 and a maximum of 4 give three choices.
    const std::int32_t count =
        static_cast<std::int32_t>(TGPlatform::Instance().Random(static_cast<std::uint32_t>(high - low + 1), 0)) + low;
    float chance = 0.0f;
    if (auto* player = TGObjectCast<PlayerObj>(killer); player != nullptr && award) {
        // The power-up chance is 0 unless a player killed and `award` is set. It is then read at
        // that player's difficulty, clamped to the table.
        chance = stats->powerUpChance[std::clamp(world->GetPlayerDifficulty(player), 0, ObjStats::kDifficulties - 1)];
    }
    if (count > 0) {
        world->SpawnBatteries(count, chance, stats->batteryType, position, velocity);
    }
    if (villain) {
        static constexpr float kVillainOnly[ObjStats::kBatteryKinds] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        // A villain adds one more battery at chance 1.0, using its own kind table.
        world->SpawnBatteries(1, 1.0f, kVillainOnly, position, velocity);
    }
}

std::int32_t ComponentObj::HitComponents(const SgVector3& origin, const SgVector3& direction, float damage,
                                         BaseObj* killer, bool award) {
    SgScenePicker picker;
    picker.pickMode = SgScenePicker::FIND_FIRST;
    std::int32_t nearest = -1;
    float nearestDistance = 0.0f;
    SgVector3 nearestPoint;
    for (std::int32_t i = 0; i < GetComponentCount(); ++i) {
        const Component& component = *components_[static_cast<std::size_t>(i)];
        const Model::ProxyEntry* proxy = component.GetProxy();
        // Hulls and parts without a proxy node are skipped. So are parts with no hit points,
        // except Destructible ones, which pass damage up to their parents.
        if (component.IsDestroyed() || proxy == nullptr || proxy->node == nullptr ||
            component.GetKind() == Component::HULL ||
            (component.GetHitPoints() <= 0.0f && component.GetKind() != Component::DESTRUCTIBLE)) {
            continue;
        }
        // Each proxy is picked on its own, and the nearest first hit across all of them is kept.
        picker.SetRoot(proxy->node.Get());
        if (!picker.PickObjects(origin, direction, false)) {
            continue;
        }
        const SgPickHit* hit = picker.GetHit(0);
        if (hit != nullptr && (nearest < 0 || hit->distance < nearestDistance)) {
            nearest = i;
            nearestDistance = hit->distance;
            nearestPoint = hit->point;
        }
    }
    // Clearing the root means the picker no longer refers to the last proxy node.
    picker.SetRoot(nullptr);
    if (nearest < 0) {
        return -1;
    }
    // TakeDamage may return an ancestor that fell rather than the part that was hit. The return
    // value is still the index of the part that was hit.
    Component* damaged = components_[static_cast<std::size_t>(nearest)]->TakeDamage(damage);
    WorldServices* world = GetWorld();
    if (damaged != nullptr && (world == nullptr || world->IsLocalSpawnAllowed())) {
        // Damage that drops a part to zero destroys it only when there is no world or local
        // spawning is allowed.
        DestroyComponent(GetComponentIndex(damaged), killer, &nearestPoint, award);
    }
    return nearest;
}

SgVector3 ComponentObj::PointToWorld(const SgNode& node, const SgVector3& local) {
    // Scales, then rotates, then translates. For example, with no rotation, scale 2 and
    // translation (5,0,0), the local point (1,0,0) becomes (7,0,0).
    return node.GetWorldRotation() * (local * node.GetWorldScale()) + node.GetWorldTranslation();
}

SgVector3 ComponentObj::PointToLocal(const SgNode& node, const SgVector3& world) {
    const float scale = node.GetWorldScale() != 0.0f ? node.GetWorldScale() : 1.0f;
    // Undoes PointToWorld by using the transpose as the inverse of the rotation; (7,0,0) gives
    // back (1,0,0). A zero scale is treated as 1 so nothing divides by zero.
    return node.GetWorldRotation().Transpose() * (world - node.GetWorldTranslation()) * (1.0f / scale);
}

SgVector3 ComponentObj::PointToNodeSpace(const SgNode& from, const SgNode& to, const SgVector3& point) {
    // Goes through world space to map a point from one node's space into another's.
    return PointToLocal(to, PointToWorld(from, point));
}
