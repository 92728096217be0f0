#pragma once
// Weapon: one of the up to four weapons of an armed object: its record, its owner and slot, and the
// state of its refire and burst timing.

#include <cstdint>

class BaseObj;
struct WeaponStats;

// Main thread only. Made by the weapon table, owned by the object it is mounted on.
class Weapon {
public:
    // Bound to `stats` (kept by the weapon table); no owner yet; reset.
    explicit Weapon(const WeaponStats& stats) : stats_(&stats) {}
    virtual ~Weapon() = default;
    Weapon(const Weapon&) = delete;
    Weapon& operator=(const Weapon&) = delete;

    // Last shot time -1, no rounds fired in the burst, rapid fire off. Returns false.
    virtual bool Reset();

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

private:
    float lastShotTime_ = -1.0f;
    std::int32_t roundsFired_ = 0;
    std::int32_t weaponNumber_ = 0;
    BaseObj* owner_ = nullptr;
    const WeaponStats* stats_;
    bool rapidFire_ = false;
};
