#pragma once
// Region: the running mission. It owns the four scene roots that are drawn, the mission's cameras
// and the camera rig, the lights and the sky box, every game object of the mission (by unique name
// and by the 16-bit handle the server names it by), the players and their result records, the
// special targets and the score multipliers. It builds a mission from a world file and the
// environment scenes that file names, runs it once per frame, carries its events (batteries and
// aliens released, scores, voice triggers, loss and win) and applies the server's game messages.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgLight.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "game/world/mission/BroadPhase.h"
#include "game/world/mission/CollisionPairs.h"
#include "game/world/mission/ScoreMultiplierEntry.h"
#include "game/world/mission/SpecialTargets.h"
#include "game/world/mission/WorldServices.h"

class AnimationLibrary;
class BaseObj;
class Camera;
class EffectLibrary;
class GameConnection;
class Globals;
class Model;
class ModelLibrary;
class ObjStatsTable;
class PlayerObj;
class SgRenderer;
class TGDataReader;
class TGEvent;
class TGEventHandlerObject;
class TGObject;
class WeaponStatsTable;

namespace HNet {
class NetObject;
template <class T>
class WeakPtr;
}  // namespace HNet

class NetPlayerObject;

// Main thread only; at most one exists. It keeps the six references it is made with and never
// frees them. Objects it holds keep a plain pointer back to it (as their WorldServices).
class Region : public WorldServices {
public:
    // Events of the mission, in the server range; none of them leaves the client.
    static constexpr std::int32_t EVENT_SPECIAL_GROUP_DESTROYED = 0x800015;
    static constexpr std::int32_t EVENT_LOSS = 0x80002c;
    static constexpr std::int32_t EVENT_VOICE_TRIGGER = 0x80002e;
    static constexpr std::int32_t EVENT_END_MISSION = 0x800037;
    static constexpr std::int32_t EVENT_SHOW_SCORE = 0x800039;
    static constexpr std::int32_t EVENT_MOTE_RELEASED = 0x80003a;

    // Scoring kinds the world sets from the game settings after each environment scene.
    static constexpr std::int32_t SCORE_MOTE = 1;
    static constexpr std::int32_t SCORE_BATTERY = 2;

    // Battery kinds: 0 to 3 cells, 4 an alien, 5 the villain.
    static constexpr std::int32_t kBatteryKinds = 6;
    static constexpr std::int32_t BATTERY_ALIEN = 4;
    static constexpr std::int32_t BATTERY_VILLAIN = 5;
    static constexpr float kBatteryLifetime = 15.0f;

    static constexpr std::size_t kMaxObjectsInRange = 256;
    static constexpr std::size_t kMaxTargetsAhead = 256;
    static constexpr std::size_t kMaxNameLength = 255;
    static constexpr std::uint32_t kSecondViewSize = 512;
    // The render target's alpha preference: smooth alpha.
    static constexpr std::uint32_t kSecondViewAlphaPreference = 2;
    // A player's result record: a first word (the score), the grabbed count of each battery kind,
    // then the released count of each.
    static constexpr std::size_t kResultWords = 13;
    static constexpr std::size_t kGrabbedCounts = 1;
    static constexpr std::size_t kReleasedCounts = 7;
    using ResultRecord = std::array<std::int32_t, kResultWords>;

    // A candidate outside the aim ray's picks counts this much farther away.
    static constexpr float kUnpickedDistancePenalty = 10000.0f;
    // Where aliens are spawned ahead of the camera.
    static constexpr float kSpawnAhead = 600.0f;
    static constexpr float kSpawnAheadSpread = 200.0f;
    static constexpr float kSpawnSideSpread = 15.0f;
    static constexpr float kSpawnGoal = 350.0f;
    static constexpr float kSpawnMinSpeed = 75.0f;
    static constexpr float kSpawnMaxSpeed = 200.0f;
    // Catching up a late projectile takes at most this many steps.
    static constexpr int kMaxCatchUpSteps = 10;

    // Empty; the next handle is 1.
    Region(Globals& globals, ModelLibrary* models, EffectLibrary* effects, ObjStatsTable* types,
           WeaponStatsTable* weapons, AnimationLibrary* animations);
    // Unloads what is loaded.
    ~Region() override;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    // --- Building and tearing down ---
    // Builds the mission: the roots, the broad phase, the types' pools, the world file, the main
    // camera (with the renderer, drawing the render root) and the rig, the players of the ship
    // types (0 to 5; any other number takes the default craft), the scene's properties and, with a
    // second local player, the second player's view. False, with a trace line, when the world
    // ends without a main camera (a scene node "Camera_1" holding a camera): the mission cannot
    // run and should be unloaded.
    bool LoadMission(const char* worldFile, SgRenderer* renderer, std::int32_t shipType1, std::int32_t shipType2);
    // Reads the world file: moving lights, sky box, environment scenes, voice file, special
    // target groups. False when it does not open or has no "World" element (nothing changes).
    bool LoadWorldFile(const char* worldFile);
    bool ReadWorldFile(TGDataReader& reader);
    // Takes the mission down; the world can load again afterwards. Pooled objects go back to their
    // pools, others are deleted.
    void Unload();
    bool IsLoaded() const { return sceneRoot_.Get() != nullptr; }

    // --- Objects from scenes and the registry ---
    // Turns the named nodes below `node` into objects (nested ones first), takes the cameras, and
    // makes keyframe objects of unclaimed groups directly under a top-level scene root.
    void CreateObjectsFromScene(SgNode& node, bool topLevel);
    // Enters an object under a unique name (its own, with "a" appended while taken), hands it to
    // the broad phase and, when it asks to be in the scene, hangs its model under the dynamic root
    // or the scene root.
    void AddObject(BaseObj& object, bool underDynamicRoot);
    // Records the handle as naming the object and makes it the object's network id.
    void RegisterHandle(BaseObj& object, std::uint16_t handle);
    // Hands the text keys of the keyframe objects made since the last call to them as commands,
    // then sets the two score multipliers from the settings.
    void PrepareKeyframeObjects();
    // The object of a name (ignoring case), or null.
    BaseObj* FindObject(const char* name) const override;
    // The live object of a handle, or null.
    BaseObj* FindObjectByHandle(std::uint16_t handle) const;
    std::uint16_t GetNextHandle() const { return nextHandle_; }
    // Calls visit(object) for every object of the world (not the players); the visit must not add
    // or remove objects.
    template <class Visit>
    void ForEachObject(Visit&& visit) const {
        for (const auto& [key, object] : objects_) {
            visit(*object);
        }
    }
    std::size_t GetObjectCount() const { return objects_.size(); }

    // --- The frame ---
    // Camera rig, alien spawner, broad phase, the objects near the camera, the update root, the
    // aim target, the players, the sky box, the objects' weapons, the targets ahead, and the
    // removal of removed objects.
    void Update(float time, float frameTime);
    // Puts the second camera where the main camera is and lets the world draw through it from
    // now on, drifting on with the ride's velocity and slowing to a stop within a second. False
    // without a second camera.
    bool SnapCameraToViewpoint();
    // The camera the world draws through: the second camera once snapped, else the main one.
    SgCamera* GetActiveCamera() const;

    // --- Mission events ---
    // The award of a scoring kind for `player` at `position` (the kind's multiplier, cap and
    // rounding); the local player's award is shown at once (event 0x800039).
    std::int32_t AwardScore(std::int32_t kind, std::int32_t baseScore, PlayerObj* player,
                            const SgVector3& position) override;
    // Creates the kind's entry when it has none (an existing one stays as it is).
    void SetScoreMultiplier(std::int32_t kind, std::int32_t method, bool perPlayer, float multiplier, std::int32_t cap);
    // Sets the counter the kind would use for the player back to 0.
    void ResetScoreCount(std::int32_t kind, PlayerObj* player);
    const ScoreMultiplierEntry* FindScoreMultiplier(std::int32_t kind) const;
    // A battery of a kind 0 to 5 at a finite position with a finite velocity, entered into the
    // world and announced; null otherwise or when its type is missing.
    BaseObj* SpawnBattery(const SgVector3& position, const SgVector3& velocity, std::int32_t kind);
    // `count` batteries: each of kind 3 unless a first draw in [0, 1] falls below `chance`, when
    // the kind is drawn from the six weights. Each made battery takes the next handle.
    void SpawnBatteries(std::int32_t count, float chance, const float (&weights)[kBatteryKinds],
                        const SgVector3& position, const SgVector3& velocity) override;
    // A point ahead of the camera to spawn at, with a velocity toward the ride's course.
    void GetSpawnPointAhead(SgVector3& position, SgVector3& velocity) const;
    // More aliens for the spawner to release, one every "SpawnMoteInterval" seconds where the
    // world decides locally and the ride does not turn.
    void AddAliensToSpawn(std::int32_t count);
    std::int32_t GetAliensToSpawn() const { return aliensToSpawn_; }
    // Dispatches event 0x80002e at once: the trigger's name (32-bit length, characters) and the
    // word.
    void TriggerVoiceSet(const char* trigger, std::uint32_t word) override;
    void RegisterSpecialTarget(std::int32_t number) override;
    std::int32_t GetSpecialTarget(std::int32_t number) const override;
    // Lowers the live count of the number's group; at 0, when asked, posts event 0x800015 with the
    // number from the source object to the mission-event handler. Where the world decides
    // locally, a special target destroyed also frees an alien for the spawner.
    bool OnSpecialTargetDestroyed(std::int32_t number, bool announce) override;
    std::int32_t GetSpecialTargetCount(std::int32_t number) const override;
    SpecialTargets& GetSpecialTargets() { return specialTargets_; }
    // The loss: the loss listener is told (event 0x80002c) and, unless won or announced before,
    // the voice set "MissionLoss" carries the end of the mission (0x800037).
    void AnnounceMissionLoss();
    // The player at place `player` grabs the pick-up of the handle; the villain wins the mission
    // (voice set "MissionWin" carrying 0x800037, once), also when that player's own hook reaches
    // for it, holds it or has pulled it out of the world already (the server confirming this
    // client's catch). False when the player or pick-up is not there or cannot be grabbed.
    bool GrabObject(std::int32_t player, std::uint16_t handle);
    // The villain was caught: the mission is won (voice set "MissionWin" carrying 0x800037, once).
    void WinMission();
    // Whether this client may destroy, spawn or script on its own: never while the game waits for
    // the server's start; otherwise with one player, or with no connection to a server.
    bool IsLocalSpawnAllowed() const override;

    // --- Server messages ---
    // `partner` is the network front's: 0 the local player, 1 the partner (the second player).
    // The object of the handle is destroyed with that player (when there is one) as killer.
    bool DestroyMissionObject(std::int32_t partner, std::uint16_t handle);
    // The player's power-up of a kind with an amount for `duration` seconds from now; false for an
    // unknown player, a kind outside 0 to 5, a negative amount or a duration that is not a finite
    // number from 0 to 3600.
    bool ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration);
    // A component (0 to 127) of the component object of the handle, destroyed for the player.
    bool DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner);
    bool ApplyScoreDeduction(std::int32_t partner, std::int32_t amount);
    // The server runs the commands of the keyframe object of the handle at `time`.
    bool TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value);
    // Batteries from a server message (BatteryMessage): each entry with a handle that is not 0 and
    // no live object's, and a kind 0 to 5, spawns (aliens at a fresh point ahead of the camera)
    // and takes the handle. Returns how many were made.
    std::int32_t CreateBatteries(std::span<const std::uint8_t> message);
    // A partner's shot (ProjectileMessage): true when the message is whole and names a new handle,
    // a component object as shooter with a weapon in that slot, and a live target.
    bool FireRemoteProjectile(std::span<const std::uint8_t> message);
    // A replicated player record arrived: only a NetPlayerObject goes on to AttachRemotePlayer.
    bool OnNetObjectArrived(HNet::NetObject* object);
    // The second of exactly two players takes the record when it has none yet.
    bool AttachRemotePlayer(NetPlayerObject* object);

    // --- Players ---
    PlayerObj* GetLocalPlayer() const { return players_.empty() ? nullptr : players_.front(); }
    // The player at a place of the list (0 local), or null.
    PlayerObj* GetPlayer(std::int32_t place) const;
    std::int32_t GetPlayerCount() const { return static_cast<std::int32_t>(players_.size()); }
    // The place of a player in the list; -1 for another object or null.
    std::int32_t GetPlayerPlace(const PlayerObj* player) const;
    // The result record of a player place, or null.
    const ResultRecord* GetResultRecord(std::int32_t place) const;

    // --- Connections to the game server ---
    // The world's connection list becomes this one connection (null empties it).
    void AttachConnection(GameConnection* connection);
    bool HasConnection() const;
    // Sends the event over every live connection; true when at least one send was made and all
    // succeeded.
    bool BroadcastGameEvent(const TGEvent& event, std::int32_t delivery);

    // --- Listeners set by the screens (object ids; lookups answer null once they are gone) ---
    void SetMissionEventHandler(std::uint32_t id) { missionEventHandlerId_ = id; }
    void SetEventSource(std::uint32_t id) { sourceId_ = id; }
    void SetLossListener(std::uint32_t id) { lossListenerId_ = id; }
    TGEventHandlerObject* GetMissionEventHandler() const;
    TGEventHandlerObject* GetLossListener() const;
    TGObject* GetEventSource() const;
    BaseObj* GetAimTarget() const;
    // The object ids of the targets ahead of the camera this frame.
    const std::vector<std::uint32_t>& GetTargetsAhead() const { return targetsAhead_; }
    // The objects near the camera this frame, without those taken out of the world since it was
    // gathered (they leave the list when they leave the world, or at the end of the frame).
    std::span<BaseObj* const> GetObjectsInRange() const { return {inRange_.data(), inRangeCount_}; }

    // --- Flags ---
    bool IsWon() const { return won_; }
    bool IsLost() const { return loss_; }
    bool IsLossAnnounced() const { return lossAnnounced_; }
    bool IsLossRequested() const { return lossRequested_; }
    void SetLossRequested(bool requested) { lossRequested_ = requested; }
    // Set at construction, cleared by a loss: the mission is still being played.
    bool IsPlaying() const { return playing_; }
    // The mission has ended by its own course (the ride's end) or by the mission flow.
    bool IsMissionOver() const { return missionOver_; }
    void SetMissionOver() { missionOver_ = true; }
    // Once a player has collected a cell, released cells are no longer announced.
    bool IsCellCollected() const { return cellCollected_; }
    void SetCellCollected() { cellCollected_ = true; }
    // The server started this game (the network front's start message arrived in the mission).
    bool IsServerStarted() const { return serverStarted_; }
    void SetServerStarted(bool started) { serverStarted_ = started; }
    bool IsSecondCameraActive() const { return secondCameraActive_; }

    // --- Scene, cameras, data ---
    SgNode* GetSceneRoot() const { return sceneRoot_.Get(); }
    SgNode* GetRenderRoot() const { return renderRoot_.Get(); }
    SgNode* GetUpdateRoot() const { return updateRoot_.Get(); }
    SgCamera* GetMainCamera() const { return mainCamera_.Get(); }
    SgCamera* GetSecondCamera() const { return secondCamera_.Get(); }
    Camera* GetCameraRig() const { return rig_.get(); }
    BroadPhase* GetBroadPhase() const { return broadPhase_.get(); }
    Model* GetSkyBox() const { return skyBox_.get(); }
    std::size_t GetLightCount() const { return lights_.size(); }
    // The second player's view: its render target, screen element and camera (null without one).
    SgRenderedTexture* GetSecondViewTarget() const { return secondViewTarget_.Get(); }
    SgScreenPolygon* GetSecondViewScreen() const { return secondViewScreen_.Get(); }
    SgCamera* GetSecondViewCamera() const { return secondViewCamera_.Get(); }
    const std::string& GetVoiceFile() const { return voiceFile_; }
    const std::string& GetMissionFile() const { return missionFile_; }
    const std::string& GetEnvironmentFile() const { return environmentFile_; }
    Globals& GetGlobals() const { return globals_; }

    // --- WorldServices ---
    float GetTime() const override { return time_; }
    float GetFrameTime() const override { return frameTime_; }
    // The mission's clock serves both.
    float GetSecondClockTime() const override { return time_; }
    ModelLibrary* GetModelLibrary() const override { return models_; }
    EffectLibrary* GetEffectLibrary() const override { return effects_; }
    AnimationLibrary* GetAnimationLibrary() const override { return animations_; }
    ObjStatsTable* GetTypeTable() const override { return types_; }
    WeaponStatsTable* GetWeaponTable() const override { return weapons_; }
    SgNode* GetDynamicRoot() const override { return dynamicRoot_.Get(); }
    bool AddToBroadPhase(BaseObj& object) override;
    void RemoveFromBroadPhase(BaseObj& object) override;
    // Out of the broad phase, the name and handle maps and the scene; back to its type (parked
    // when pooled, deleted otherwise; deleted without a type).
    void RemoveObject(BaseObj& object) override;

    // --- WorldServices for armed objects ---
    // Uniform over the player list (stream 0); null without players.
    PlayerObj* PickRandomPlayer() override;
    // From the camera rig: the mount's position, the view direction, the camera's up and right
    // axes and the ride's velocity.
    bool GetViewFrame(ViewFrame& frame) const override;
    // AddObject under the dynamic root.
    void AddSpawnedObject(BaseObj& object) override { AddObject(object, true); }
    // A GameConnectionIntEvent over the world's connections, delivery 1.
    bool SendIntToServer(std::int32_t eventId, std::int32_t value) override;
    // The sky box becomes the named model (an unknown name leaves none).
    void SwapSkyBox(const char* modelName) override;
    // AnnounceMissionLoss.
    void EndMission() override { AnnounceMissionLoss(); }
    // The kind's multiplier entry becomes a linear one, shared by the players, without cap.
    void SetScoreMultiplierValue(std::int32_t kind, float value) override;
    void PlayNamedSound(const char* name) override;
    // A remote player's from its replicated record; else Hard.
    std::int32_t GetPlayerDifficulty(const PlayerObj* player) const override;
    float GetEnemyInaccuracy(std::int32_t difficulty) const override;

private:
    struct InRange {
        BaseObj* object;
        std::uint32_t id;
    };

    // Loading.
    void MakeRoots();
    void ReadLighting(TGDataReader& reader);
    void MakeSkyBox(const char* modelName);
    void ReleaseSkyBox();
    void ReadEnvironment(TGDataReader& reader);
    void LoadEnvironmentScene(const char* fileName);
    void SetUpCameras(SgRenderer* renderer);
    PlayerObj* CreatePlayer(const char* modelName);
    void SetUpSecondView();
    void ReleaseSecondView();
    // The trace's line for the end of a loaded mission: its time, the local score, how it ended.
    void TraceMissionEnd() const;
    void TakeCamera(SgNode& node, std::int32_t number);
    std::string UniqueName(const BaseObj& object) const;
    void ReleaseObject(BaseObj& object);

    // The frame.
    void DriftSecondCamera();
    void RunAlienSpawner(float dt);
    void GatherObjectsInRange();
    bool StillInWorld(const InRange& entry) const;
    // Blanks the object's entries in the in-range list; between frames the list closes up at once.
    void DropFromRange(const BaseObj& object);
    void CloseUpRange();
    void FindAimTarget();
    void ListTargetsAhead();
    bool IsTargetAhead(const BaseObj& object) const;

    // Events.
    void AnnounceBattery(BaseObj& object, std::int32_t kind);
    void DispatchEvent(std::int32_t eventId);
    PlayerObj* PartnerPlayer(std::int32_t partner) const;
    bool IsHandleInUse(std::uint16_t handle) const;
    // A villain leaving the world from a player's hook is kept (player place and handle) until the
    // server's grab of it arrives; the oldest goes first when the list is full.
    void NoteCaughtVillain(BaseObj& object);
    bool TakeCaughtVillain(std::int32_t player, std::uint16_t handle);

    Globals& globals_;
    ModelLibrary* models_;
    EffectLibrary* effects_;
    ObjStatsTable* types_;
    WeaponStatsTable* weapons_;
    AnimationLibrary* animations_;

    SgPointer<SgNode> sceneRoot_;
    SgPointer<SgNode> renderRoot_;
    SgPointer<SgNode> updateRoot_;
    SgPointer<SgNode> dynamicRoot_;
    SgPointer<SgCamera> mainCamera_;
    SgPointer<SgCamera> secondCamera_;
    SgPointer<SgAmbientLight> skyLight_;
    SgVector3 secondCameraDrift_;
    float secondCameraStart_ = 0.0f;
    std::vector<SgPointer<SgLight>> lights_;
    SgPointer<SgRenderedTexture> secondViewTarget_;
    SgPointer<SgScreenPolygon> secondViewScreen_;
    SgPointer<SgCamera> secondViewCamera_;
    std::unique_ptr<Model> skyBox_;
    std::unique_ptr<Camera> rig_;
    CollisionPairs pairs_{this};
    std::unique_ptr<BroadPhase> broadPhase_;

    std::array<BaseObj*, kMaxObjectsInRange> inRange_{};
    std::array<std::uint32_t, kMaxObjectsInRange> inRangeIds_{};
    std::size_t inRangeCount_ = 0;
    // Inside Update the in-range list keeps its places (the frame's loops walk it by index).
    bool updating_ = false;
    std::vector<std::uint32_t> targetsAhead_;
    std::uint32_t aimTargetId_ = 0;
    float time_ = 0.0f;
    float frameTime_ = 0.0f;
    std::uint16_t nextHandle_ = 1;
    std::uint32_t missionEventHandlerId_ = 0;
    std::uint32_t sourceId_ = 0;
    std::uint32_t lossListenerId_ = 0;
    std::string voiceFile_;
    std::string environmentFile_;
    std::string missionFile_;

    std::vector<PlayerObj*> players_;
    // Keyed by the lower-case name; each object's key by its object id.
    std::unordered_map<std::string, BaseObj*> objects_;
    std::unordered_map<std::uint32_t, std::string> keyOf_;
    std::vector<std::unique_ptr<HNet::WeakPtr<GameConnection>>> connections_;
    std::unordered_map<std::uint16_t, std::uint32_t> handles_;
    std::vector<std::unique_ptr<ResultRecord>> results_;
    std::unordered_map<std::int32_t, ScoreMultiplierEntry> multipliers_;
    SpecialTargets specialTargets_;
    // Keyframe objects made since the text keys were last handed over (object ids).
    std::vector<std::uint32_t> unpreparedKeyframes_;

    struct CaughtVillain {
        std::int32_t player;
        std::uint16_t handle;
        bool operator==(const CaughtVillain&) const = default;
    };
    static constexpr std::size_t kMaxCaughtVillains = 8;
    std::vector<CaughtVillain> caughtVillains_;

    std::int32_t aliensToSpawn_ = 0;
    float spawnCountdown_ = 0.0f;

    bool won_ = false;
    bool lossAnnounced_ = false;
    bool lossRequested_ = false;
    bool loss_ = false;
    bool playing_ = true;
    bool cellCollected_ = false;
    bool secondCameraActive_ = false;
    bool missionOver_ = false;
    bool serverStarted_ = false;
};
