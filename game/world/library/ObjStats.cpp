/*
 * Fills one object type from a "Type" element of the type file and keeps the pool of ready-made
 * objects for that type. Read checks the required values first and returns false before anything
 * optional is read. The optional groups go to ReadGeneric, ReadProjectile, ReadPlayer and
 * ReadSounds, each between an EnterElement and its LeaveElement. Degree values become radians
 * through single-precision constants. ReleaseObject, IsPooled and EmptyPool work on the pool,
 * which the destructor empties.
 */
#include "game/world/library/ObjStats.h"

#include <cmath>
#include <cstdio>

#include "engine/core/math/SgVector3.h"
#include "framework/data/TGDataReader.h"
#include "framework/trace/TGTrace.h"
#include "game/world/GameClasses.h"
#include "game/world/mission/WorldServices.h"
#include "platform/AsciiCase.h"

namespace {

// Degrees to radians as the type file's values are converted: pi and 1/180 in single precision.
constexpr float kStatsPi = 3.1415927f;
constexpr float kOneOver180 = 0.0055555557f;

// Element names in the order of BaseObj's sound kinds: index i of sounds and soundIsPlayGroup
// belongs to the i-th name.
constexpr const char* kSoundSlots[BaseObj::SOUND_KIND_COUNT] = {
    "Fire", "Spin", "GrappleExtend", "GrappleFail", "Death", "ComponentDeath", "Grabbed", "WeaponHit"};

// A text value into `out`; false (out unchanged) when the value is missing. An element without
// text gives an empty text.
bool ReadText(TGDataReader& reader, const char* name, std::string& out) {
    const char* text = nullptr;
    if (!reader.ReadString(name, text)) {
        return false;
    }
    out = text != nullptr ? text : "";
    return true;
}

// The value of "<prefix><number>".
std::string Numbered(const char* prefix, int number) {
    // Builds the element name, for example prefix "Weapon" and 2 give "Weapon2"; snprintf cuts
    // anything past 47 characters.
    char name[48];
    std::snprintf(name, sizeof name, "%s%d", prefix, number);
    return name;
}

}  // namespace

// Bank defaults in radians, 0.002 pi (about 0.0063) and 0.02 pi (about 0.063), kept when
// PlayerData gives no bank values.
ObjStats::ObjStats() : bankAcceleration(0.002f * kStatsPi), bankMaxVelocity(0.02f * kStatsPi) {}

ObjStats::~ObjStats() { EmptyPool(); }

bool ObjStats::Read(TGDataReader& reader) {
    std::string typeName;
    if (!ReadText(reader, "Name", name) || name.empty() || !ReadText(reader, "Type", typeName)) {
        return false;
    }
    // A class id of 0 is taken as an unknown type name and drops the record.
    classId = GameClassIdForTypeName(typeName.c_str());
    if (classId == 0 || !ReadText(reader, "Model", model) || model.empty()) {
        return false;
    }
    // Reading stops at the first missing weapon: when Weapon1, Weapon2 and Weapon4 are given,
    // Weapon4 is never read.
    for (int i = 0; i < kWeaponCount; ++i) {
        if (!ReadText(reader, Numbered("Weapon", i + 1).c_str(), weapons[i])) {
            break;
        }
    }
    ReadText(reader, "Behaviour", behaviour);
    ReadText(reader, "DeathEffect", deathEffect);
    ReadText(reader, "ComponentDeathEffect", componentDeathEffect);
    reader.ReadBool("Collidable", collidable);
    std::string destructibility;
    // Any other text, or none, leaves the default DESTRUCTIBLE.
    if (ReadText(reader, "Destructible", destructibility)) {
        if (platform::EqualsIgnoringAsciiCase(destructibility, "Indestructible")) {
            destructible = BaseObj::INDESTRUCTIBLE;
        } else if (platform::EqualsIgnoringAsciiCase(destructibility, "Damageable")) {
            destructible = BaseObj::DAMAGEABLE;
        }
    }
    // Only a value that was read is held to the range: 2000 becomes 1024 and -5 becomes 0.
    if (reader.ReadInt("PoolSize", poolSize) && (poolSize < 0 || poolSize > kMaxPoolSize)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "ObjStats: type %s asks for a pool of %d; held to 0..%d\n", name.c_str(),
                static_cast<int>(poolSize), static_cast<int>(kMaxPoolSize));
        poolSize = poolSize < 0 ? 0 : kMaxPoolSize;
    }
    if (reader.EnterElement("GenericObjData")) {
        ReadGeneric(reader);
        reader.LeaveElement();
    }
    if (reader.EnterElement("ProjectileData")) {
        ReadProjectile(reader);
        reader.LeaveElement();
    }
    if (reader.EnterElement("AIObjData")) {
        reader.ReadFloat("Speed", speed);
        reader.LeaveElement();
    }
    if (reader.EnterElement("PlayerData")) {
        ReadPlayer(reader);
        reader.LeaveElement();
    }
    if (reader.EnterElement("Sounds")) {
        ReadSounds(reader);
        reader.LeaveElement();
    }
    return true;
}

void ObjStats::ReadGeneric(TGDataReader& reader) {
    reader.ReadFloat("HitPoints", hitPoints);
    std::string sideText;
    if (ReadText(reader, "Side", sideText)) {
        // Any side text other than "Enemy" (any case) makes the type friendly.
        side = platform::EqualsIgnoringAsciiCase(sideText, "Enemy") ? BaseObj::ENEMY : BaseObj::FRIENDLY;
    }
    reader.ReadInt("MinBatteries", minBatteries);
    reader.ReadInt("MaxBatteries", maxBatteries);
    float sum = 0.0f;
    for (int i = 0; i < kBatteryKinds; ++i) {
        // Each weight starts at 0, so one the file leaves out adds nothing to the sum.
        batteryType[i] = 0.0f;
        reader.ReadFloat(Numbered("BatteryType", i + 1).c_str(), batteryType[i]);
        // A weight that is no finite positive number takes no share.
        if (!(std::isfinite(batteryType[i]) && batteryType[i] > 0.0f)) {
            batteryType[i] = 0.0f;
        }
        sum += batteryType[i];
    }
    // Without a positive sum the weights stay 0 rather than becoming NaN.
    if (sum > 0.0f && std::isfinite(sum)) {
        for (float& weight : batteryType) {
            weight /= sum;
        }
    }
    for (int i = 0; i < kDifficulties; ++i) {
        // Chances and counts of a difficulty the file leaves out are 0.
        powerUpChance[i] = 0.0f;
        reader.ReadFloat(Numbered("PowerUpChance", i + 1).c_str(), powerUpChance[i]);
    }
    reader.ReadInt("Points", points);
    reader.ReadInt("ComponentPoints", componentPoints);
    ReadText(reader, "GrabEffect", grabEffect);
    for (int i = 0; i < kDifficulties; ++i) {
        enemiesDestroyed[i] = 0;
        reader.ReadInt(Numbered("EnemiesDestroyed", i + 1).c_str(), enemiesDestroyed[i]);
    }
    ReadText(reader, "FireAnimation", fireAnimation);
    reader.ReadInt("PowerUpType", powerUpType);
    reader.ReadBool("ReleaseMorv", releaseMorv);
    reader.ReadBool("GigantoBracket", gigantoBracket);
}

void ObjStats::ReadProjectile(TGDataReader& reader) {
    reader.ReadFloat("Damage", damage);
    reader.ReadBool("CanBeHit", canBeHit);
    ReadText(reader, "HitEffect", hitEffect);
    reader.ReadFloat("Life", life);
    float degrees = 0.0f;
    reader.ReadFloat("DegreesPerSecond", degrees);
    // Always set, so a missing DegreesPerSecond gives 0; 90 degrees gives about 1.5708 radians per
    // second.
    turnRate = degrees * kStatsPi * kOneOver180;
    reader.ReadFloat("FallOffTime", fallOffTime);
}

void ObjStats::ReadPlayer(TGDataReader& reader) {
    reader.ReadFloat("HorizontalSpeed", horizontalSpeed);
    reader.ReadFloat("VerticalSpeed", verticalSpeed);
    float degrees = 0.0f;
    // Only a value that was read replaces the constructor's default.
    if (reader.ReadFloat("BankAccelDegrees", degrees)) {
        bankAcceleration = degrees * kStatsPi * kOneOver180;
    }
    if (reader.ReadFloat("BankMaxVelDegrees", degrees)) {
        bankMaxVelocity = degrees * kStatsPi * kOneOver180;
    }
}

void ObjStats::ReadSounds(TGDataReader& reader) {
    for (int slot = 0; slot < BaseObj::SOUND_KIND_COUNT; ++slot) {
        // A sound kind whose element is missing keeps its empty name; nothing was entered, so
        // nothing is left.
        if (!reader.EnterElement(kSoundSlots[slot])) {
            continue;
        }
        ReadText(reader, "Sound", sounds[slot]);
        reader.ReadBool("PlayGroup", soundIsPlayGroup[slot]);
        reader.LeaveElement();
    }
}

bool ObjStats::IsPooled(const BaseObj* object) const {
    if (object == nullptr) {
        return false;
    }
    // Compares addresses with every pool entry, so the cost grows with the pool; null entries
    // never match a non-null object.
    for (const std::unique_ptr<BaseObj>& member : pool) {
        if (member.get() == object) {
            return true;
        }
    }
    return false;
}

void ObjStats::ReleaseObject(BaseObj* object) {
    if (object == nullptr) {
        return;
    }
    // Lowered before the pool check, and held at 0 rather than going negative.
    poolInUse = poolInUse > 0 ? poolInUse - 1 : 0;
    if (!IsPooled(object)) {
        // An object that is not a pool member is deleted, so the caller must not use it after this
        // call.
        delete object;
        return;
    }
    // A pool member stays owned by the pool; it is only moved to the parking point and made
    // inactive.
    object->SetPosition({kParkingCoordinate, kParkingCoordinate, kParkingCoordinate});
    object->SetActive(false);
}

void ObjStats::EmptyPool() {
    for (std::unique_ptr<BaseObj>& member : pool) {
        // A member still in a world is removed from it while the object still exists, before reset
        // deletes it.
        if (member != nullptr && member->IsInWorld() && member->GetWorld() != nullptr) {
            member->GetWorld()->RemoveObject(*member);
        }
        member.reset();
    }
    // The slots themselves are dropped, and the next index and in-use count start again from 0.
    pool.clear();
    poolNext = 0;
    poolInUse = 0;
}
