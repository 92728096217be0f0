#pragma once
// ObjectFactory: builds mission objects from their type records (class, model, weapons, life,
// destructibility), and keeps the rings of ready-made objects of pooled types.

class BaseObj;
class ObjStats;
class WorldServices;

// Main thread only. The world supplies the model library and the weapon table; null gives
// objects without model or weapons.
class ObjectFactory {
public:
    // One object of the record's class (ComponentObj to GrabbableObj; any other class id makes
    // nothing) with a model from the world's library (none when the name is unknown) bound with
    // proxy mode 1, the type's hit points as life, the type's weapons mounted (PlayerWeapon for a
    // player) and the type's destructibility. Null when nothing is made.
    static BaseObj* CreateObject(ObjStats& stats, WorldServices* world);
    // Fills the record's pool with pool-size objects, built hidden and removed; a slot stays
    // empty while the world's model library does not know the type's model. Nothing for a
    // pool size of 0.
    static void CreatePool(ObjStats& stats, WorldServices* world);
    // Hands out an object of the type and counts it in use. Without a pool, a new object. With
    // one, the members in ring order from the next index, each looked at once: an empty slot and
    // a pick-up held by a grabber that still exists are passed over; a member in a world is taken
    // out of it. A found member is revived (collision on, the type's life, flags and link cleared,
    // shown). When the ring holds none, a new object outside the pool is made (traced).
    static BaseObj* AcquireObject(ObjStats& stats, WorldServices* world);

private:
    static BaseObj* FindFreeMember(ObjStats& stats);
    static void Revive(BaseObj& object, const ObjStats& stats);
};
