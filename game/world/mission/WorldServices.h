#pragma once
// WorldServices: what a game object asks of the mission world that holds it: the clocks, the data
// libraries, the node under which free effects hang, the broad phase, the rules for deciding
// locally, scoring, special targets and voice triggers. The mission world implements it; unit
// tests use a small stand-in.

#include <cstdint>

#include "engine/core/math/SgVector3.h"

class AnimationLibrary;
class BaseObj;
class EffectLibrary;
class ModelLibrary;
class ObjStatsTable;
class PlayerObj;
class SgNode;
class WeaponStatsTable;

// Where the world is looked at from: the camera rig's position, its unit view direction, up and
// right axes, and the ride's velocity.
struct ViewFrame {
    SgVector3 position;
    SgVector3 direction{1.0f, 0.0f, 0.0f};
    SgVector3 up{0.0f, 0.0f, 1.0f};
    SgVector3 right{0.0f, -1.0f, 0.0f};
    SgVector3 velocity;
};

// Main thread only. Every pointer it hands out may be null when the world has no such thing.
class WorldServices {
public:
    virtual ~WorldServices() = default;

    // --- Clocks ---
    // The world time of the current frame and the length of that frame, in seconds.
    virtual float GetTime() const = 0;
    virtual float GetFrameTime() const = 0;
    // The second world clock, which animations may be asked to run on.
    virtual float GetSecondClockTime() const = 0;

    // --- Data and scene ---
    virtual ModelLibrary* GetModelLibrary() const = 0;
    virtual EffectLibrary* GetEffectLibrary() const = 0;
    virtual AnimationLibrary* GetAnimationLibrary() const = 0;
    virtual ObjStatsTable* GetTypeTable() const = 0;
    virtual WeaponStatsTable* GetWeaponTable() const = 0;
    // The node under which effects placed in world space hang.
    virtual SgNode* GetDynamicRoot() const = 0;

    // --- Objects ---
    // Hands the object to the collision broad phase; false when it could not be taken.
    virtual bool AddToBroadPhase(BaseObj& object) = 0;
    // Takes the object out of the broad phase; nothing when it is not there.
    virtual void RemoveFromBroadPhase(BaseObj& object) = 0;
    // Takes the object out of the world (broad phase, the world's maps, its model root detached,
    // its in-world flag cleared) and gives it back to its type record (ObjStats::ReleaseObject),
    // which parks a pooled object and deletes any other.
    virtual void RemoveObject(BaseObj& object) = 0;

    // --- Rules, scoring, mission events ---
    // Whether this client may destroy, spawn or script on its own what would otherwise wait for
    // the server.
    virtual bool IsLocalSpawnAllowed() const = 0;
    // Awards the score of a kind (multipliers, cap and rounding applied) to a player for something
    // at `position`; returns the amount awarded.
    virtual std::int32_t AwardScore(std::int32_t kind, std::int32_t baseScore, PlayerObj* player,
                                    const SgVector3& position) = 0;
    // One more live member of the special target `number`.
    virtual void RegisterSpecialTarget(std::int32_t number) = 0;
    // The current number of the special target group that holds `number`.
    virtual std::int32_t GetSpecialTarget(std::int32_t number) const = 0;
    // Lowers the live count of the group of `number`; the group is finished at 0 (announced when
    // asked). False when there was nothing to lower.
    virtual bool OnSpecialTargetDestroyed(std::int32_t number, bool announce) = 0;
    // The live count of the special target group `number`.
    virtual std::int32_t GetSpecialTargetCount(std::int32_t number) const = 0;
    // Fires the voice set of a trigger with a word for the voice manager.
    virtual void TriggerVoiceSet(const char* trigger, std::uint32_t word) = 0;

    // --- Armed objects (a world without these answers none and does nothing) ---
    // One of the world's players picked at random for a computer-driven object to shoot at; null
    // without players.
    virtual PlayerObj* PickRandomPlayer() { return nullptr; }
    // The camera rig's frame; false (the frame untouched) without a camera.
    virtual bool GetViewFrame(ViewFrame&) const { return false; }
    // Enters a new object (a shot) into the world: its name, the broad phase and the scene.
    virtual void AddSpawnedObject(BaseObj&) {}
    // The object of a name, ignoring case; null when none.
    virtual BaseObj* FindObject(const char*) const { return nullptr; }
    // Releases `count` batteries at `position` flying with `velocity`: each a plain cell unless a
    // draw falls below `chance`, when its kind comes from the six weights.
    virtual void SpawnBatteries(std::int32_t, float, const float (&)[6], const SgVector3&, const SgVector3&) {}
    // Sends an event with one integer to the game server; false when nothing was sent.
    virtual bool SendIntToServer(std::int32_t, std::int32_t) { return false; }
    // Replaces the sky box with the named model.
    virtual void SwapSkyBox(const char*) {}
    // Ends the mission as lost.
    virtual void EndMission() {}
    // Sets the value of the score multiplier of a kind.
    virtual void SetScoreMultiplierValue(std::int32_t, float) {}
    // Plays a named sound through the sound manager.
    virtual void PlayNamedSound(const char*) {}
    // A player's difficulty, 0 Easy to 2 Hard (2 when unknown).
    virtual std::int32_t GetPlayerDifficulty(const PlayerObj*) const { return 2; }
    // The factor the aim error of enemy fire at a player of a difficulty is scaled by.
    virtual float GetEnemyInaccuracy(std::int32_t) const { return 1.0f; }
};
