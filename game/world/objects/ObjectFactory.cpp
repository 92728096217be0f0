/*
 * Builds mission objects from their type records and hands them out from per-type pools.
 * CreateObject picks the class by the record's class id, then adds the model, life, weapons and
 * destructibility. CreatePool fills the record's pool with such objects, parked inactive and
 * removed. AcquireObject takes the next usable member in ring order through FindFreeMember, pulls
 * it out of any world and revives it, or else falls back to CreateObject. The record's poolNext
 * cursor and its poolInUse and poolPeak counters are the state these calls share.
 */
#include "game/world/objects/ObjectFactory.h"

#include <memory>

#include "framework/trace/TGTrace.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"

namespace {

// Proxy volumes of factory-made objects build their collision trees with this leaf threshold.
constexpr std::int32_t kProxyMode = 1;

// A class id missing from the switch returns null, and CreateObject then passes the null on
// without setting anything up.
BaseObj* ConstructByClass(ObjStats& stats) {
    switch (stats.classId) {
        case ComponentObj::TYPE_ID:
            return new ComponentObj(&stats);
        case MovingObj::TYPE_ID:
            return new MovingObj(&stats);
        case StaticObj::TYPE_ID:
            return new StaticObj(&stats);
        case PlayerObj::TYPE_ID:
            return new PlayerObj(&stats);
        case KeyframeObj::TYPE_ID:
            return new KeyframeObj(&stats);
        case Projectile::TYPE_ID:
            return new Projectile(&stats);
        case Grapple::TYPE_ID:
            return new Grapple(&stats);
        case GrabbableObj::TYPE_ID:
            return new GrabbableObj(&stats);
        default:
            return nullptr;
    }
}

// Every slot up to ObjStats::kWeaponCount is tried. An empty name, or a name the table cannot
// build (null), skips SetWeapon, so that slot is left as it was. The IsA test also gives player
// weapons to classes derived from PlayerObj.
void MountWeapons(ComponentObj& object, const ObjStats& stats, const WeaponStatsTable& weapons) {
    const bool player = object.IsA(PlayerObj::TYPE_ID);
    for (int slot = 0; slot < ObjStats::kWeaponCount; ++slot) {
        const std::string& name = stats.weapons[slot];
        if (name.empty()) {
            continue;
        }
        std::unique_ptr<Weapon> weapon =
            player ? weapons.CreatePlayerWeapon(name.c_str()) : weapons.CreateWeapon(name.c_str());
        if (weapon != nullptr) {
            object.SetWeapon(slot, std::move(weapon));
        }
    }
}

// The type's hit points, when the type sets them (a negative value means it does not).
void TakeTypeLife(BaseObj& object, const ObjStats& stats) {
    // A value of exactly 0 still counts as set and gives life 0; only a negative value keeps the
    // object's own life.
    if (stats.hitPoints >= 0.0f) {
        object.SetLife(stats.hitPoints);
    }
}

}  // namespace

BaseObj* ObjectFactory::CreateObject(ObjStats& stats, WorldServices* world) {
    BaseObj* object = ConstructByClass(stats);
    if (object == nullptr) {
        return nullptr;
    }
    ModelLibrary* models = world != nullptr ? world->GetModelLibrary() : nullptr;
    // Without a world or a library the model is null, but SetModel is still called with that null.
    object->SetModel(models != nullptr ? models->CreateModel(stats.model.c_str()) : nullptr, kProxyMode);
    TakeTypeLife(*object, stats);
    const WeaponStatsTable* weapons = world != nullptr ? world->GetWeaponTable() : nullptr;
    // Only ComponentObj and its subclasses take weapons; the cast is null for the rest, so a
    // MovingObj, which derives from BaseObj, gets none.
    if (auto* armed = TGObjectCast<ComponentObj>(object); armed != nullptr && weapons != nullptr) {
        MountWeapons(*armed, stats, *weapons);
    }
    object->SetDestructibility(stats.destructible);
    return object;
}

void ObjectFactory::CreatePool(ObjStats& stats, WorldServices* world) {
    // A pool size of 0 or less leaves the existing pool untouched.
    if (stats.poolSize <= 0) {
        return;
    }
    stats.EmptyPool();
    // The resize happens before the model check, so a type whose model is unknown still has
    // poolSize slots; the slots added here are empty, and FindFreeMember passes over them.
    stats.pool.resize(static_cast<std::size_t>(stats.poolSize));
    ModelLibrary* models = world != nullptr ? world->GetModelLibrary() : nullptr;
    if (models == nullptr || !models->HasModel(stats.model.c_str())) {
        return;
    }
    for (std::unique_ptr<BaseObj>& slot : stats.pool) {
        // CreateObject may return null or an object without a model; only members that have a
        // model are parked inactive and removed.
        slot.reset(CreateObject(stats, world));
        if (slot != nullptr && slot->GetModel() != nullptr) {
            slot->SetActive(false);
            slot->SetRemoved(true);
        }
    }
}

BaseObj* ObjectFactory::AcquireObject(ObjStats& stats, WorldServices* world) {
    BaseObj* object = nullptr;
    // With no pool size, or a pool never filled, every call makes a fresh object, and it is still
    // counted in poolInUse.
    if (stats.poolSize <= 0 || stats.pool.empty()) {
        object = CreateObject(stats, world);
    } else if (BaseObj* member = FindFreeMember(stats)) {
        if (member->IsInWorld()) {
            // The world gives it back to the type, which counts its earlier use as ended.
            WorldServices* holder = member->GetWorld() != nullptr ? member->GetWorld() : world;
            if (holder != nullptr) {
                holder->RemoveObject(*member);
            }
            member->SetInWorld(false);
        }
        Revive(*member, stats);
        object = member;
    } else {
        TGTRACE(TGTRACE_GAME_GENERAL, "ObjectFactory: no free object in the pool of %s; one is made outside it\n",
                stats.name.c_str());
        object = CreateObject(stats, world);
    }
    // poolInUse counts every object handed out, including those made outside the pool, and
    // poolPeak keeps the highest count seen.
    if (object != nullptr) {
        ++stats.poolInUse;
        if (stats.poolInUse > stats.poolPeak) {
            stats.poolPeak = stats.poolInUse;
        }
    }
    return object;
}

BaseObj* ObjectFactory::FindFreeMember(ObjStats& stats) {
    const auto size = static_cast<std::int32_t>(stats.pool.size());
    // An out-of-range cursor restarts the ring; for example, poolNext 5 with a 4-slot pool starts
    // at slot 0.
    if (stats.poolNext < 0 || stats.poolNext >= size) {
        stats.poolNext = 0;
    }
    // Each member is looked at once, so a ring of held pick-ups or empty slots ends the search.
    for (std::int32_t looked = 0; looked < size; ++looked) {
        BaseObj* member = stats.pool[static_cast<std::size_t>(stats.poolNext)].get();
        // The cursor moves on before the member is judged, so the next search starts just after
        // the member returned; with size 3 and poolNext 2, slot 2 is looked at and poolNext wraps
        // to 0.
        stats.poolNext = stats.poolNext + 1 < size ? stats.poolNext + 1 : 0;
        if (member == nullptr) {
            continue;
        }
        // A member in a world still counts as free, unless it is a pick-up with a nonzero grabber
        // id whose grabber can still be found; any other member in a world is returned, and
        // AcquireObject then removes it from that world.
        if (member->IsInWorld()) {
            const auto* pickUp = TGObjectCast<GrabbableObj>(member);
            if (pickUp != nullptr && pickUp->GetGrabberId() != 0 && FindObjectById(pickUp->GetGrabberId()) != nullptr) {
                continue;
            }
        }
        return member;
    }
    return nullptr;
}

// Undoes CreatePool's parking (inactive, removed) and the state left by an earlier use: the
// destroyed flag and the link are cleared, and life is reset from the type unless the type's hit
// points are negative.
void ObjectFactory::Revive(BaseObj& object, const ObjStats& stats) {
    object.EnableCollision();
    TakeTypeLife(object, stats);
    object.SetRemoved(false);
    object.SetDestroyed(false);
    object.SetLinkedObjectId(0);
    object.SetActive(true);
}
