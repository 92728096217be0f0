#pragma once
// MissionFlow: a mission. It owns the game data libraries, loads a mission into a Region, runs it
// every frame, aims, fires and grapples for the local player from the mouse, flies the partner when
// the partner is simulated, keeps the mission clock in step with the server's, draws the world,
// and at the end tears the mission down, filling the debriefing record and choosing the next
// screen.

#include <cstdint>
#include <memory>

#include "game/world/flow/GameFlow.h"

class AnimationLibrary;
class EffectLibrary;
class FlowHost;
class FlowPopups;
class FlowScreens;
class FlowWebCam;
class Globals;
class ModelLibrary;
class ObjStatsTable;
class SgCamera;
class PlayerObj;
class Region;
class VoiceAnimations;
class VoiceManager;
class VoicePanelHooks;
class WeaponStatsTable;

class MissionFlow : public GameFlow {
public:
    enum Kind : std::int32_t { TRAINING = 0, ONLINE = 1, TIMELINE = 2 };

    // The data files the flow loads.
    static constexpr const char* kTypesFile = "Data/types.xml";
    static constexpr const char* kWeaponsFile = "Data/weapons.xml";
    static constexpr const char* kAnimationsFile = "Data/Animations.xml";
    static constexpr const char* kEffectsFile = "Data/effects.xml";
    static constexpr const char* kTimelineAssetsFile = "Data/KellTimeLineAssets.xml";
    static constexpr const char* kTrainingAssetsFile = "Data/TrainingAssets.xml";
    static constexpr const char* kPopupFile = "data/Popup.xml";
    // Pixels the mouse must have moved along an axis before the aim follows; smaller movement is
    // kept and added to the next frame's, so none is lost however slowly the mouse moves.
    static constexpr float kAimThreshold = 2.0f;
    // Pixels of mouse movement that sweep the aim across the whole width of the view, whatever the
    // window's size; vertical movement turns the aim by the same angle per pixel.
    static constexpr float kAimSweepPixels = 400.0f;
    // The mouse buttons that fire the weapons and the grapple.
    static constexpr int kFireButton = 1;
    static constexpr int kGrappleButton = 3;
    // Draws of the simulated partner's aim deltas before they are turned back by hand.
    static constexpr int kMaxPartnerAimDraws = 8;

    // The host, screens and settings must outlive the flow; web camera and popups may be null
    // (absent). Ship types: 1 for the local player, 2 for the partner.
    MissionFlow(FlowHost& host, FlowScreens& screens, Globals& globals, FlowWebCam* webCam = nullptr,
                FlowPopups* popups = nullptr);
    // Unloads what is loaded.
    ~MissionFlow() override;

    // --- GameFlow ---
    // Object types, weapons and animations.
    void LoadData() override;
    // Tears down without recording results.
    void UnloadData() override;
    void Enter() override;
    // Fills the debriefing record (only for a mission that ran and without server
    // synchronisation), tears the mission down and chooses the next screen. Always true.
    bool Leave() override;
    void Update() override;
    // Draws the frame and shows it.
    void Render() override;
    // Draws the frame without showing it (the world through its active camera, then the screens).
    void Draw();

    // --- Called by the screens and the network front ---
    // The mission kind, the assets, the world and its voice sets and popups; tells the server
    // once loaded. False (with a trace line) when the world does not load; no world is kept then.
    bool LoadMission();
    std::int32_t SelectMissionKind() const;
    // The flight starts: the game clock restarts (unless the server sets it) and the music plays.
    void BeginFlight();
    // The first call of a mission sets the mission time to the server's; later ones do nothing.
    void StartSynchronizedClock(float serverTime);
    // Speeds the game clock up or slows it down (0.5 to 1.5) toward the server's time.
    void AdjustClockRate(float serverTime);
    // The mouse aims, fires and grapples for the local player; the simulated partner flies.
    void HandlePlayerInput();

    // The screen `Leave` chooses for a mission kind.
    static std::int32_t NextScreen(std::int32_t kind, bool connected, bool finishedByCourse, bool practice);
    // The mouse movement in pixels (y down) turned into the aim's step for MoveAim: kAimSweepPixels
    // sweep the aim across the view's width.
    static void ScaleMouseToAim(float pixelsX, float pixelsY, float aimDistance, float horizontalFov, float verticalFov,
                                float& dx, float& dy);

    // --- State ---
    Region* GetWorld() const { return world_.get(); }
    std::int32_t GetKind() const { return kind_; }
    bool IsFlightStarted() const { return flightStarted_; }
    bool IsSynchronizedStart() const { return synchronizedStart_; }
    bool IsMissionFinished() const { return missionFinished_; }
    // The mission time of the current frame.
    float GetMissionTime() const;
    VoiceManager& GetVoiceManager() const { return *voices_; }
    // The voice panel of the HUD (null: the line plays without one).
    void SetVoicePanel(VoicePanelHooks* panel);
    std::int32_t GetLocalShipType() const { return localShipType_; }
    std::int32_t GetPartnerShipType() const { return partnerShipType_; }
    void SetShipTypes(std::int32_t local, std::int32_t partner) {
        localShipType_ = local;
        partnerShipType_ = partner;
    }
    ModelLibrary& GetModelLibrary() const { return *models_; }
    ObjStatsTable& GetTypeTable() const { return *types_; }
    const WeaponStatsTable& GetWeaponTable() const { return *weapons_; }
    AnimationLibrary& GetAnimationLibrary() const { return *animations_; }

private:
    bool IsConnected() const;
    bool WaitsForServerStart() const;
    void UpdateWorld(float time, float dt);
    void EndQueuedMission(float time);
    void FlyPartner(PlayerObj& partner, float dt);
    void DrawPartnerAim(const PlayerObj& partner);
    void FillDebriefingRecord();
    void TearDownMission();
    // Ends the animations still playing, takes the partner's view off the screen and unloads and
    // deletes the world.
    void ReleaseWorld();
    void RenderWorld();
    void RenderSecondView(const SgCamera& active);

    FlowHost& host_;
    FlowScreens& screens_;
    Globals& globals_;
    FlowWebCam* webCam_;
    FlowPopups* popups_;

    std::unique_ptr<ModelLibrary> models_;
    std::unique_ptr<ObjStatsTable> types_;
    std::unique_ptr<WeaponStatsTable> weapons_;
    std::unique_ptr<EffectLibrary> effects_;
    std::unique_ptr<AnimationLibrary> animations_;
    // Before the voice manager: its lines take their animations out of the library as they go.
    std::unique_ptr<VoiceAnimations> voiceAnimations_;
    std::unique_ptr<VoiceManager> voices_;
    std::unique_ptr<VoicePanelHooks> standInPanel_;
    std::int32_t kind_ = TRAINING;
    std::unique_ptr<Region> world_;

    // The simulated partner.
    float partnerAimCountdown_ = 0.0f;
    float partnerAimDx_ = 0.0f;
    float partnerAimDy_ = 0.0f;
    float partnerFireCountdown_ = 0.0f;
    bool partnerFiring_ = false;

    bool grappleHeld_ = false;
    // Mouse movement not yet turned into aim (below the threshold so far).
    float aimCarryX_ = 0.0f;
    float aimCarryY_ = 0.0f;
    bool flightStarted_ = false;
    bool synchronizedStart_ = false;
    bool missionFinished_ = false;
    bool lossTriggered_ = false;
    std::int32_t localShipType_ = 1;
    std::int32_t partnerShipType_ = 2;
};
