/*
 * Objects under test reach this world only through the WorldServices interface. Tests fill the
 * public fields (clocks, libraries, players, view) before a call and read the recording fields
 * (awards, broadPhase, voices, sent, batteries, counters) after it. Add does what a live world
 * does when it takes an object in. RemoveObject takes each of those steps back and then ends the
 * object, so a removed object must not be touched again. Nothing here advances the clocks: time,
 * frameTime and secondClock keep whatever the test last set.
 */
#pragma once
// A small stand-in for the mission world in the game-object tests: it gives objects what they ask
// of their world (clocks, libraries, a dynamic root, a broad phase that only lists its members,
// scoring, special-target counts, voice triggers, the local-decision switch) and records the calls.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/BaseObj.h"

namespace halvorn::test {

// Copies of scenes keep their sources' names while it lives, as the game's shared module sets at
// start (models find their proxies and sequences their targets by name); the mode before comes
// back afterwards.
class ScopedGameCloneNaming {
public:
    // The mode is read before it is switched, so nested scopes each bring back the mode that was
    // in force when they began.
    ScopedGameCloneNaming() : previous_(SgObjectNET::GetCloneNaming()) {
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    }
    ~ScopedGameCloneNaming() { SgObjectNET::SetCloneNaming(previous_); }
    ScopedGameCloneNaming(const ScopedGameCloneNaming&) = delete;
    ScopedGameCloneNaming& operator=(const ScopedGameCloneNaming&) = delete;

private:
    std::uint32_t previous_;
};

class TestWorld : public WorldServices {
public:
    // The arguments of one AwardScore call; `awards` keeps them in call order.
    struct Award {
        std::int32_t kind;
        std::int32_t baseScore;
        PlayerObj* player;
        SgVector3 position;
    };

    // The root exists from construction on, so Add can attach model roots without a check.
    TestWorld() : dynamicRoot(new SgNode) { dynamicRoot->SetName("dynamic root"); }

    // Puts an object in the world as the mission world would: its world set, in the broad phase,
    // flagged in the world, its model root under the dynamic root.
    void Add(BaseObj& object) {
        object.SetWorld(this);
        object.AddToBroadPhase();
        object.SetInWorld(true);
        // An object without a root node is still flagged and listed; only the scene part is
        // skipped.
        if (SgNode* root = object.GetRootNode()) {
            dynamicRoot->AttachChild(root);
        }
        // No duplicate check: adding twice lists the object twice, and RemoveObject's erase later
        // takes out both entries.
        objects.push_back(&object);
    }
    // Compares addresses, not names, so two objects with equal names are still told apart.
    bool Holds(const BaseObj& object) const {
        for (const BaseObj* held : objects) {
            if (held == &object) {
                return true;
            }
        }
        return false;
    }

    // --- WorldServices ---
    float GetTime() const override { return time; }
    float GetFrameTime() const override { return frameTime; }
    float GetSecondClockTime() const override { return secondClock; }
    // The library and table getters return null until the test sets the matching field; this world
    // creates none of them.
    ModelLibrary* GetModelLibrary() const override { return models; }
    EffectLibrary* GetEffectLibrary() const override { return effects; }
    AnimationLibrary* GetAnimationLibrary() const override { return animations; }
    ObjStatsTable* GetTypeTable() const override { return types; }
    WeaponStatsTable* GetWeaponTable() const override { return weapons; }
    SgNode* GetDynamicRoot() const override { return dynamicRoot.Get(); }

    // It never refuses. An object registered twice appears twice, and one RemoveFromBroadPhase
    // call removes both entries.
    bool AddToBroadPhase(BaseObj& object) override {
        broadPhase.push_back(&object);
        return true;
    }
    // std::erase removes every entry with this address; an object that is not listed is a no-op.
    void RemoveFromBroadPhase(BaseObj& object) override { std::erase(broadPhase, &object); }
    // The order is counted, unlisted, flagged out, detached, then freed. The object is not used
    // after the last step. An object with no stats is deleted here, so only objects made with new
    // may arrive without stats.
    void RemoveObject(BaseObj& object) override {
        ++removals;
        RemoveFromBroadPhase(object);
        std::erase(objects, &object);
        object.SetInWorld(false);
        // Detaches from whatever parent holds the root, the dynamic root or any other node; an
        // unattached root is left alone.
        if (SgNode* root = object.GetRootNode(); root != nullptr && root->GetParent() != nullptr) {
            root->GetParent()->DetachChild(root);
        }
        // An object that has stats goes back through its stats' ReleaseObject and is not deleted
        // here.
        if (object.GetStats() != nullptr) {
            object.GetStats()->ReleaseObject(&object);
        } else {
            delete &object;
        }
    }

    bool IsLocalSpawnAllowed() const override { return localSpawnAllowed; }
    // The base score is returned unchanged, whatever the kind or multipliers: AwardScore(k, 250,
    // p, pos) records the call and returns 250.
    std::int32_t AwardScore(std::int32_t kind, std::int32_t baseScore, PlayerObj* player,
                            const SgVector3& position) override {
        awards.push_back({kind, baseScore, player, position});
        return baseScore;
    }
    // Counts registrations per number: registering 7 twice makes its count 2.
    void RegisterSpecialTarget(std::int32_t number) override { ++specialTargets[number]; }
    std::int32_t GetSpecialTarget(std::int32_t number) const override { return number; }
    // The flag argument is ignored. After two registrations of 7, three destroy calls return true,
    // true, false, and the count stops at zero.
    bool OnSpecialTargetDestroyed(std::int32_t number, bool) override {
        auto found = specialTargets.find(number);
        if (found == specialTargets.end() || found->second <= 0) {
            return false;
        }
        --found->second;
        return true;
    }
    std::int32_t GetSpecialTargetCount(std::int32_t number) const override {
        const auto found = specialTargets.find(number);
        // A number that was never registered counts 0.
        return found != specialTargets.end() ? found->second : 0;
    }
    void TriggerVoiceSet(const char* trigger, std::uint32_t word) override { voices.emplace_back(trigger, word); }

    // --- Armed objects ---
    struct BatteryRelease {
        std::int32_t count;
        float chance;
        float weights[6];
        SgVector3 position;
        SgVector3 velocity;
    };
    // The first player, counted as a pick.
    PlayerObj* PickRandomPlayer() override {
        // With no players the result is null, yet the pick is still counted.
        ++playerPicks;
        return players.empty() ? nullptr : players.front();
    }
    bool GetViewFrame(ViewFrame& frame) const override {
        // When there is no view, `frame` is left as the caller passed it.
        if (hasView) {
            frame = view;
        }
        return hasView;
    }
    void AddSpawnedObject(BaseObj& object) override {
        // Spawned objects go through Add, so they also appear in objects, broadPhase and under the
        // dynamic root.
        Add(object);
        ++spawned;
    }
    BaseObj* FindObject(const char* name) const override {
        // Returns the first match in insertion order. A null name matches nothing.
        for (BaseObj* object : objects) {
            if (name != nullptr && object->GetName() == TGString(name)) {
                return object;
            }
        }
        return nullptr;
    }
    void SpawnBatteries(std::int32_t count, float chance, const float (&weights)[6], const SgVector3& position,
                        const SgVector3& velocity) override {
        BatteryRelease release{count, chance, {}, position, velocity};
        // A reference to an array cannot initialise the member array directly, so the weights
        // start zeroed and are copied in.
        std::copy(std::begin(weights), std::end(weights), release.weights);
        batteries.push_back(release);
    }
    bool SendIntToServer(std::int32_t eventId, std::int32_t value) override {
        sent.emplace_back(eventId, value);
        return true;
    }
    // A null name is stored as an empty string; PlayNamedSound does the same.
    void SwapSkyBox(const char* name) override { skyBox = name != nullptr ? name : ""; }
    void EndMission() override { ++missionEnds; }
    // A later value for the same kind overwrites the earlier one.
    void SetScoreMultiplierValue(std::int32_t kind, float value) override { multipliers[kind] = value; }
    void PlayNamedSound(const char* name) override { sounds.emplace_back(name != nullptr ? name : ""); }

    std::vector<PlayerObj*> players;
    int playerPicks = 0;
    bool hasView = false;
    ViewFrame view;
    int spawned = 0;
    std::vector<BatteryRelease> batteries;
    std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    std::string skyBox;
    int missionEnds = 0;
    std::map<std::int32_t, float> multipliers;
    std::vector<std::string> sounds;

    // --- What the tests set and read ---
    float time = 0.0f;
    float frameTime = 0.0f;
    float secondClock = 0.0f;
    ModelLibrary* models = nullptr;
    EffectLibrary* effects = nullptr;
    AnimationLibrary* animations = nullptr;
    ObjStatsTable* types = nullptr;
    WeaponStatsTable* weapons = nullptr;
    SgPointer<SgNode> dynamicRoot;
    // Spawning is allowed unless a test turns it off.
    bool localSpawnAllowed = true;
    std::vector<BaseObj*> objects;
    std::vector<BaseObj*> broadPhase;
    std::vector<Award> awards;
    std::map<std::int32_t, std::int32_t> specialTargets;
    std::vector<std::pair<std::string, std::uint32_t>> voices;
    int removals = 0;
};

}  // namespace halvorn::test
