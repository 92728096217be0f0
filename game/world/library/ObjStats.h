#pragma once
// ObjStats: one object type of "Data/types.xml": which game class to make, its model, weapons,
// motion, toughness, damage, score, effects and sounds, and the pool of ready-made objects of
// the type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/objects/BaseObj.h"

class TGDataReader;
class WorldServices;

// Main thread only. Owned by the ObjStatsTable. Texts are empty when the file gives none.
class ObjStats {
public:
    static constexpr int kWeaponCount = 4;
    static constexpr int kBatteryKinds = 6;
    static constexpr int kDifficulties = 3;
    // Where released pooled objects wait, far out of every view.
    static constexpr float kParkingCoordinate = 1e13f;
    // Largest pool a type may ask for; every member is a deep copy of the type's scene.
    static constexpr std::int32_t kMaxPoolSize = 1024;

    // The defaults of every field.
    ObjStats();
    // Deletes every pooled object.
    virtual ~ObjStats();
    ObjStats(const ObjStats&) = delete;
    ObjStats& operator=(const ObjStats&) = delete;

    // Reads one "Type" element the reader is inside: "Name", "Type" (one of the class names),
    // "Model", "Weapon1".."Weapon4" (up to the first one missing), the texts, flags and pool size
    // (held to 0..kMaxPoolSize), then the groups "GenericObjData", "ProjectileData", "AIObjData", "PlayerData" and "Sounds"
    // when present. False (the record is to be dropped) without a name, a known type or a model.
    bool Read(TGDataReader& reader);

    // Gives back an object of this type. A member of the pool is parked: its model root goes to
    // (1e13, 1e13, 1e13) and it is hidden and inactive. Any other object is deleted. The in-use
    // count falls by one either way (never below 0).
    void ReleaseObject(BaseObj* object);
    // Whether `object` is one of the pool's objects.
    bool IsPooled(const BaseObj* object) const;
    // Deletes every pooled object (one still in a world is taken out of it first) and resets the
    // pool's next index and in-use count.
    void EmptyPool();

    // --- Fields ---
    std::string name;
    std::string model;
    std::string behaviour;
    std::string weapons[kWeaponCount];
    std::string deathEffect;
    std::string componentDeathEffect;
    // The ready-made objects (owned); empty slots stay null.
    std::vector<std::unique_ptr<BaseObj>> pool;
    std::int32_t poolSize = 0;
    std::int32_t poolNext = 0;
    std::int32_t poolPeak = 0;
    std::int32_t poolInUse = 0;
    bool collidable = false;
    std::int32_t destructible = BaseObj::DESTRUCTIBLE;
    std::int32_t classId = 1;
    float damage = 1.0f;
    bool canBeHit = false;
    std::string hitEffect;
    float life = 4.0f;
    // DegreesPerSecond in radians per second.
    float turnRate = 0.0f;
    float fallOffTime = 100000.0f;
    std::int32_t side = BaseObj::FRIENDLY;
    std::int32_t minBatteries = 0;
    std::int32_t maxBatteries = 0;
    std::int32_t points = 0;
    std::int32_t componentPoints = 0;
    std::int32_t powerUpType = 0;
    std::int32_t enemiesDestroyed[kDifficulties] = {};
    // Negative: not set.
    float hitPoints = -1.0f;
    // Weights of the six battery kinds, summing to 1 (all 0 when the file gives no positive sum).
    float batteryType[kBatteryKinds] = {};
    float powerUpChance[kDifficulties] = {};
    std::string grabEffect;
    std::string fireAnimation;
    bool releaseMorv = false;
    bool gigantoBracket = false;
    float speed = 1.0f;
    float horizontalSpeed = 1.0f;
    float verticalSpeed = 1.0f;
    // BankAccelDegrees and BankMaxVelDegrees in radians.
    float bankAcceleration;
    float bankMaxVelocity;
    // By BaseObj::SoundKind: a sound name, and whether it names a play group.
    std::string sounds[BaseObj::SOUND_KIND_COUNT];
    bool soundIsPlayGroup[BaseObj::SOUND_KIND_COUNT] = {};

private:
    void ReadGeneric(TGDataReader& reader);
    void ReadProjectile(TGDataReader& reader);
    void ReadPlayer(TGDataReader& reader);
    void ReadSounds(TGDataReader& reader);
};
