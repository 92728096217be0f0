#pragma once
// Weapon: one of the up to four weapons of an armed object: its record, its owner and slot, the
// state of its refire and burst timing, and the shot it launches from a fire point of its owner.

#include <cstdint>

class BaseObj;
class SgVector3;
class Projectile;
struct FirePoint;
struct WeaponStats;

// Main thread only. Made by the weapon table, owned by the object it is mounted on.
class Weapon {
public:
    // With rapid fire the delays shrink to this share (a burst delay of 0 stays 0).
    static constexpr float kRapidFireFactor = 0.75f;

    // Bound to `stats` (kept by the weapon table); no owner yet; reset.
    explicit Weapon(const WeaponStats& stats) : stats_(&stats) {}
    virtual ~Weapon() = default;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // Last shot time -1, no rounds fired in the burst, rapid fire off. Returns false.
    virtual bool Reset();
    // One shot at the owner's target (an enemy without one takes a player the world picks): from
    // the owner's next fire point of this weapon. True when a projectile was launched.
    virtual bool Fire();

    // The refire rule, run by the owner each frame: a shot needs more than the round delay since
    // the last one, and after a full burst the burst delay first; shots of a type that can be hit
    // only where the world decides locally. True when a shot was fired.
    bool Update();
    // Makes a projectile of the weapon's type at `firePoint` aimed at `target` (enemy fire at a
    // player spreads), adds it to the world with a muzzle flash and the owner's "Fire" sound.
    // Null when no projectile could be made.
    Projectile* Launch(FirePoint& firePoint, BaseObj& target);

    // Set when the weapon is mounted: the armed object and which of its weapons this is.
    void SetOwner(BaseObj* owner, std::int32_t weaponNumber) {
        owner_ = owner;
        weaponNumber_ = weaponNumber;
    }
    BaseObj* GetOwner() const { return owner_; }
    std::int32_t GetWeaponNumber() const { return weaponNumber_; }
    const WeaponStats& GetStats() const { return *stats_; }
    float GetLastShotTime() const { return lastShotTime_; }
    std::int32_t GetRoundsFired() const { return roundsFired_; }
    bool IsRapidFire() const { return rapidFire_; }
    void SetRapidFire(bool on) { rapidFire_ = on; }

protected:
    // A projectile of the weapon's type from the owner's type table; null (anything else made goes
    // back to its type) when none can be made.
    Projectile* CreateProjectile() const;
    // The common end of a launch: the model updated, proxies on, life and firer set, the shot moved
    // its own radius along `direction`, the muzzle flash, the "Fire" sound, the world takes it.
    void StartProjectile(Projectile& projectile, FirePoint& firePoint, const SgVector3& direction);
    // An object made but not used goes back to its type (deleted without one).
    static void GiveBack(BaseObj* object);

private:
    float lastShotTime_ = -1.0f;
    std::int32_t roundsFired_ = 0;
    std::int32_t weaponNumber_ = 0;
    BaseObj* owner_ = nullptr;
    const WeaponStats* stats_;
    bool rapidFire_ = false;
};
