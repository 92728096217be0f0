/*
 * Runs a mission from load to teardown. The constructor builds the libraries and tables that live
 * as long as the flow, LoadData reads the type, weapon and animation files, and Enter resets the
 * clock and screens. LoadMission builds the world from the mission kind. Each frame, Update steps
 * input, effects, animations and the web camera, and steps the world once any server start has
 * come, and Render draws the world with the partner view laid over it. Leave fills the debriefing
 * record, tears the mission down and picks the next screen. UnloadData, also run by the
 * destructor, frees everything.
 */
#include "game/world/flow/MissionFlow.h"

#include <cmath>
#include <numbers>

#include "audio/sound/TGMusic.h"
#include "audio/voice/VoiceAnimations.h"
#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "game/world/Globals.h"
#include "game/world/flow/DebriefingRecord.h"
#include "game/world/flow/FlowHost.h"
#include "game/world/flow/FlowPopups.h"
#include "game/world/flow/FlowScreens.h"
#include "game/world/flow/FlowWebCam.h"
#include "game/world/library/Animation.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/EffectLibrary.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/HitCounter.h"
#include "net/game/NetHandler.h"

namespace {

// Until the HUD shows voice lines, a line plays as soon as the manager asks for the panel.
class PlayAtOncePanel : public VoicePanelHooks {
public:
    explicit PlayAtOncePanel(VoiceManager& voices) : voices_(voices) {}
    // Opening the panel plays the next queued line at once, and closing passes straight to the
    // manager's panel-closed handler.
    void OpenVoicePanel(VoiceLine&, bool) override { voices_.PlayNextQueuedLine(); }
    void CloseVoicePanel(bool) override { voices_.OnPanelClosed(); }

private:
    VoiceManager& voices_;
};

// The voice lines' animations go into the mission's animation library under their text keys.
class MissionVoiceAnimations final : public VoiceAnimations {
public:
    explicit MissionVoiceAnimations(AnimationLibrary& library) : library_(library) {}
    // Returns the animation's duration, or -1 when the library gives back no animation.
    float AddAnimation(const char* key, const char* file) override {
        const Animation* animation = library_.AddAnimation(key, file);
        return animation != nullptr ? animation->GetDuration() : -1.0f;
    }
    void RemoveAnimation(const char* key) override { library_.RemoveAnimation(key); }

private:
    AnimationLibrary& library_;
};

// Every random draw in this flow comes from the platform generator with argument 0.
float RandomUnit() { return TGPlatform::Instance().RandomUnit(0); }

// The tangent of half the angle, converted from degrees. For example, 90 degrees gives tan(pi/4) =
// 1.
float HalfAngleTangent(float degrees) { return std::tan(degrees * std::numbers::pi_v<float> / 360.0f); }

}  // namespace

// voiceAnimations_ is built from *animations_, which relies on animations_ being declared, and so
// built, earlier. Each world gets these libraries by raw pointer, so they must outlive it.
MissionFlow::MissionFlow(FlowHost& host, FlowScreens& screens, Globals& globals, FlowWebCam* webCam, FlowPopups* popups)
    : host_(host),
      screens_(screens),
      globals_(globals),
      webCam_(webCam),
      popups_(popups),
      models_(std::make_unique<ModelLibrary>()),
      types_(std::make_unique<ObjStatsTable>()),
      weapons_(std::make_unique<WeaponStatsTable>()),
      effects_(std::make_unique<EffectLibrary>()),
      animations_(std::make_unique<AnimationLibrary>()),
      voiceAnimations_(std::make_unique<MissionVoiceAnimations>(*animations_)),
      voices_(std::make_unique<VoiceManager>()) {
    SetVoicePanel(nullptr);
    voices_->SetAnimations(voiceAnimations_.get());
}

// Destruction unloads too, so the world and libraries are emptied even if UnloadData was never
// called.
MissionFlow::~MissionFlow() { UnloadData(); }

void MissionFlow::SetVoicePanel(VoicePanelHooks* panel) {
    if (panel == nullptr) {
        standInPanel_ = std::make_unique<PlayAtOncePanel>(*voices_);
        panel = standInPanel_.get();
    }
    voices_->SetHooks(panel);
}

// Only the tables kept across missions are read here. Models and effects are loaded per mission in
// LoadMission.
void MissionFlow::LoadData() {
    types_->Load(kTypesFile);
    weapons_->Load(kWeaponsFile);
    animations_->Load(kAnimationsFile);
}

// Order matters: the screens drop the world before it is released, and the world goes before the
// libraries it points into are emptied.
void MissionFlow::UnloadData() {
    screens_.SetMissionWorld(nullptr);
    ReleaseWorld();
    SceneCache::Instance().RemoveAll();
    if (webCam_ != nullptr) {
        webCam_->Stop();
    }
    if (popups_ != nullptr) {
        popups_->Clear();
    }
    voices_->Clear();
    models_->RemoveAll();
    types_->DeleteAll();
    weapons_->DeleteAll();
    effects_->RemoveAll();
    animations_->RemoveAll();
}

void MissionFlow::Enter() {
    SetEntered(true);
    SceneCache::Instance().RemoveAll();
    host_.ResetClock();
    screens_.SetNextScene(FlowScreens::kMissionStartScreen);
    screens_.Reset();
    if (webCam_ != nullptr) {
        webCam_->Start();
    }
    // Every mission starts with flight not begun, no server start, not finished and no carried
    // mouse movement, so nothing from the previous mission carries over.
    flightStarted_ = synchronizedStart_ = missionFinished_ = false;
    aimCarryX_ = aimCarryY_ = 0.0f;
    host_.RestartFrameTimer();
}

// Server synchronization or practice gives TIMELINE whatever the connection. Otherwise a connected
// network front gives ONLINE and anything else gives TRAINING. For example, no sync, no practice
// and connected gives ONLINE.
std::int32_t MissionFlow::SelectMissionKind() const {
    if (globals_.waitForServerSynchronization || globals_.practice) {
        return TIMELINE;
    }
    return IsConnected() ? ONLINE : TRAINING;
}

// Having no network front counts as not connected.
bool MissionFlow::IsConnected() const {
    const NetHandler* net = host_.GetNetHandler();
    return net != nullptr && net->GetConnectionStatus() == NetHandler::StatusConnected;
}

// True from the start of a synchronized mission until StartSynchronizedClock runs, and always
// false without synchronization.
bool MissionFlow::WaitsForServerStart() const { return globals_.waitForServerSynchronization && !synchronizedStart_; }

// The kind picks both files: TIMELINE uses the timeline assets and the multiplayer mission, and
// every other kind uses the training ones. When the world fails to load, it is released and false
// is returned.
bool MissionFlow::LoadMission() {
    kind_ = SelectMissionKind();
    models_->Load(kind_ == TIMELINE ? kTimelineAssetsFile : kTrainingAssetsFile);
    effects_->Load(kEffectsFile);
    world_ = std::make_unique<Region>(globals_, models_.get(), effects_.get(), types_.get(), weapons_.get(),
                                      animations_.get());
    NetHandler* net = host_.GetNetHandler();
    // The connection is read once, so the attach and the loaded notice below agree even if the
    // status changes in between.
    const bool connected = IsConnected();
    if (connected) {
        net->AttachConnectionToWorld();
    }
    const char* worldFile = kind_ == TIMELINE ? globals_.multiplayerMission : globals_.trainingMission;
    if (!world_->LoadMission(worldFile, host_.GetRenderer(), localShipType_, partnerShipType_)) {
        TGTRACE(TGTRACE_GAME_GENERAL, "MissionFlow: the mission %s does not load\n", worldFile);
        ReleaseWorld();
        return false;
    }
    if (kind_ == TIMELINE) {
        HitCounter::Instance().Ping("EnterGame");
    }
    // An empty voice file name means the mission loads no voice sets.
    if (!world_->GetVoiceFile().empty()) {
        voices_->LoadVoiceSets(world_->GetVoiceFile().c_str());
    }
    if (popups_ != nullptr) {
        popups_->Load(kPopupFile);
    }
    screens_.SetMissionWorld(world_.get());
    // The partner's view is laid over the scene by the application, with its other 2D elements.
    host_.AddScreenElement(world_->GetSecondViewScreen());
    if (connected) {
        net->SendMissionLoaded();
    }
    return true;
}

// With server synchronization the clock is left for StartSynchronizedClock to start. Otherwise
// mission time counts from here.
void MissionFlow::BeginFlight() {
    flightStarted_ = true;
    if (!globals_.waitForServerSynchronization) {
        host_.RestartGameClock();
    }
    // The music switches on the current track's next beat.
    TGMusic::Instance().PlayTrack(0.0f, kind_ == TRAINING ? "SFlightMusic" : "FlightMusic", true);
}

// Acts once per synchronized start, and later calls return until Leave clears the flag. Moving the
// clock's start back by the server time makes mission time read the server time at once; for
// example, 12.5 gives a mission time of 12.5.
void MissionFlow::StartSynchronizedClock(float serverTime) {
    if (synchronizedStart_) {
        return;
    }
    synchronizedStart_ = true;
    host_.RestartGameClock();
    host_.SetGameClockStartBack(serverTime);
}

void MissionFlow::AdjustClockRate(float serverTime) {
    if (!globals_.waitForServerSynchronization || !synchronizedStart_) {
        return;
    }
    const float value = 1.0f + 0.5f * (serverTime - GetMissionTime());
    // A NaN leaves the rate unchanged. The clamp would pass NaN through, because both of its
    // comparisons are false.
    if (std::isnan(value)) {
        return;
    }
    host_.SetGameClockRate(value > 1.5f ? 1.5f : (value < 0.5f ? 0.5f : value));
}

float MissionFlow::GetMissionTime() const {
    return static_cast<float>(host_.GetGameClockNow() - host_.GetGameClockStart());
}

// Before BeginFlight only the screens run. While waiting for the server start, input, effects,
// animations and the web camera still run, but the world, voices and popups wait. The end check
// switches to no screen only once per mission, guarded by missionFinished_.
void MissionFlow::Update() {
    if (flightStarted_) {
        const float time = GetMissionTime();
        const float dt = host_.GetFrameTime();
        HandlePlayerInput();
        effects_->Update(time, dt);
        animations_->Update(time, time);
        if (webCam_ != nullptr) {
            webCam_->Update(dt, time);
        }
        if (!WaitsForServerStart()) {
            UpdateWorld(time, dt);
        }
        if (kind_ == ONLINE) {
            EndQueuedMission(time);
        }
    }
    screens_.Update(host_.GetFrameTime());
    if (world_ && world_->IsMissionOver() && !missionFinished_) {
        missionFinished_ = true;
        screens_.SwitchToScene(0);
    }
}

void MissionFlow::UpdateWorld(float time, float dt) {
    if (world_) {
        world_->Update(time, dt);
    }
    voices_->Update(time);
    if (popups_ != nullptr) {
        popups_->UpdateCurrent(time);
    }
}

// Ends an online mission once GetWaitTime(0) is at most wiqExitTime. The first such frame triggers
// the loss voice set and marks the loss requested. A later frame, once the voices are idle, sets
// the mission over, which Update then turns into the switch to no screen.
void MissionFlow::EndQueuedMission(float time) {
    const NetHandler* net = host_.GetNetHandler();
    // IsConnected is checked before GetWaitTime because it guarantees that net is not null.
    if (!world_ || !IsConnected() || net->GetWaitTime(0) > globals_.wiqExitTime) {
        return;
    }
    if (!world_->IsLossRequested()) {
        voices_->TriggerVoiceSet("MissionLoss", time, nullptr, false);
        world_->SetLossRequested(true);
    } else if (voices_->IsIdle()) {
        world_->SetMissionOver();
    }
}

// Converts carried pixels into MoveAim steps. For example, with aim distance 100, fh 90 and fv 60,
// one pixel is 200 / kAimSweepPixels units, a horizontal step is 112.5 units and the vertical step
// is 150 / 1.5 = 100.
void MissionFlow::ScaleMouseToAim(float pixelsX, float pixelsY, float aimDistance, float horizontalFov,
                                  float verticalFov, float& dx, float& dy) {
    // MoveAim moves the aim by 112.5 units per horizontal step and by 150 / (fh / fv) per vertical
    // one; the view is 2 d tan(fh / 2) wide at the aim distance. Window y grows downward.
    const float unitsPerPixel = 2.0f * aimDistance * HalfAngleTangent(horizontalFov) / kAimSweepPixels;
    dx = pixelsX * unitsPerPixel / 112.5f;
    // A vertical field of view of 0 or less falls back to a plain step of 150 and avoids dividing
    // by zero.
    const float verticalStep = verticalFov > 0.0f ? 150.0f / (horizontalFov / verticalFov) : 150.0f;
    dy = -pixelsY * unitsPerPixel / verticalStep;
}

// Mouse movement is summed across frames and applied as aim only on the HUD screen with a local
// player. The partner is flown here whenever it has no networked object, even off the HUD, but not
// while paused or while the second camera is active.
void MissionFlow::HandlePlayerInput() {
    if (host_.IsPaused() || !world_ || world_->IsSecondCameraActive()) {
        // Movement made while the aim is not the mouse's (a dialog, a pause) is not kept for later.
        aimCarryX_ = aimCarryY_ = 0.0f;
        return;
    }
    PlayerObj* local = world_->GetLocalPlayer();
    if (local != nullptr && screens_.GetTopSceneIndex() == FlowScreens::kHudScreen) {
        float pixelsX = 0.0f;
        float pixelsY = 0.0f;
        host_.GetMouseMovement(pixelsX, pixelsY);
        aimCarryX_ += pixelsX;
        aimCarryY_ += pixelsY;
        // Movement below kAimThreshold on both axes keeps adding up instead of being dropped, and
        // the whole sum is applied once either axis exceeds it.
        if (std::fabs(aimCarryX_) > kAimThreshold || std::fabs(aimCarryY_) > kAimThreshold) {
            float dx = 0.0f;
            float dy = 0.0f;
            ScaleMouseToAim(aimCarryX_, aimCarryY_, local->GetAimDistance(), local->GetHorizontalFov(),
                            local->GetVerticalFov(), dx, dy);
            local->MoveAim(dx, dy);
            aimCarryX_ = aimCarryY_ = 0.0f;
        }
        if (host_.HasInputDevices()) {
            bool pressed = false;
            // Queued fire transitions are thrown away, and firing follows only whether the button
            // is held now.
            while (host_.PopMouseButton(kFireButton, pressed)) {}
            local->SetFiringWish(host_.IsMouseButtonDown(kFireButton));
            // The grapple acts on transitions. Each queued press that follows a release tries one
            // grab, so holding the button grabs only once, and grappleHeld_ carries the state
            // across frames.
            while (host_.PopMouseButton(kGrappleButton, pressed)) {
                if (pressed && !grappleHeld_) {
                    local->TryGrab();
                }
                grappleHeld_ = pressed;
            }
        }
    } else {
        aimCarryX_ = aimCarryY_ = 0.0f;
    }
    PlayerObj* partner = world_->GetPlayer(1);
    if (partner != nullptr && partner->GetNetPlayerObject() == nullptr) {
        FlyPartner(*partner, host_.GetFrameTime());
    }
}

// While the mission is not lost, the aim countdown resets to 0.25 + 0.5 × RandomUnit() and draws a
// new delta, and the fire countdown resets to RandomUnit() + 0.25 and toggles firing. Once the
// mission is lost, the partner stops moving and firing.
void MissionFlow::FlyPartner(PlayerObj& partner, float dt) {
    if (!world_->IsLost()) {
        partnerAimCountdown_ -= dt;
        if (partnerAimCountdown_ < 0.0f) {
            partnerAimCountdown_ = 0.25f + 0.5f * RandomUnit();
            DrawPartnerAim(partner);
        }
        partnerFireCountdown_ -= dt;
        if (partnerFireCountdown_ < 0.0f) {
            partnerFireCountdown_ = RandomUnit() + 0.25f;
            partnerFiring_ = !partnerFiring_;
        }
    } else {
        partnerAimDx_ = partnerAimDy_ = 0.0f;
        partnerFiring_ = false;
    }
    // The last drawn delta is applied every frame, so the aim drifts steadily between draws.
    partner.MoveAim(partnerAimDx_, partnerAimDy_);
    partner.SetFiringWish(partnerFiring_);
}

void MissionFlow::DrawPartnerAim(const PlayerObj& partner) {
    // New deltas must not lead away from the centre of the aim range; a bounded number of draws,
    // then the last one turned round (which then leads back).
    const float h = partner.GetAimOffsetH();
    const float v = partner.GetAimOffsetV();
    for (int draw = 0; draw < kMaxPartnerAimDraws; ++draw) {
        partnerAimDx_ = (RandomUnit() - 0.5f) * 0.04f;
        partnerAimDy_ = (RandomUnit() - 0.5f) * 0.04f;
        // A delta is accepted when its dot product with the offset (h, v) is zero or below. For
        // example, an offset of (0.3, 0) accepts only dx ≤ 0.
        if (partnerAimDx_ * h + partnerAimDy_ * v <= 0.0f) {
            return;
        }
    }
    partnerAimDx_ = -partnerAimDx_;
    partnerAimDy_ = -partnerAimDy_;
}

// Always answers done in a single call. The record is filled only when the flow was entered and
// the mission is not server-synchronized. The connection is read before TearDownMission so that
// NextScreen gets the state from before teardown.
bool MissionFlow::Leave() {
    if (IsEntered() && !globals_.waitForServerSynchronization) {
        FillDebriefingRecord();
    }
    SetEntered(false);
    const bool connected = IsConnected();
    TearDownMission();
    screens_.ResetTransition();
    screens_.SetNextScene(NextScreen(kind_, connected, missionFinished_, globals_.practice));
    // Cleared so the next mission waits for a new server start.
    synchronizedStart_ = false;
    return true;
}

// The record is cleared first, so a missing world, local player or result leaves it empty with
// filled false. Word 0 is the score, kinds below BATTERY_ALIEN are summed as cells and
// BATTERY_ALIEN counts as aliens.
void MissionFlow::FillDebriefingRecord() {
    DebriefingRecord& record = DebriefingRecord::Instance();
    record.Clear();
    const Region::ResultRecord* result =
        world_ && world_->GetLocalPlayer() != nullptr ? world_->GetResultRecord(0) : nullptr;
    if (result == nullptr) {
        return;
    }
    // Grabbed and released counts sit at fixed offsets in the result record, with one word per
    // kind.
    const auto grabbed = [&](std::int32_t kind) { return (*result)[Region::kGrabbedCounts + kind]; };
    const auto released = [&](std::int32_t kind) { return (*result)[Region::kReleasedCounts + kind]; };
    record.score = (*result)[0];
    for (std::int32_t kind = 0; kind < Region::BATTERY_ALIEN; ++kind) {
        record.grabbedCells += grabbed(kind);
        record.releasedCells += released(kind);
    }
    record.grabbedAliens = grabbed(Region::BATTERY_ALIEN);
    record.releasedAliens = released(Region::BATTERY_ALIEN);
    record.won = world_->IsWon();
    record.filled = true;
}

// Frees only the per-mission parts. Unlike UnloadData, it keeps the types, weapons and animation
// sets read by LoadData for the next mission.
void MissionFlow::TearDownMission() {
    if (webCam_ != nullptr) {
        webCam_->Stop();
    }
    if (popups_ != nullptr) {
        popups_->Clear();
    }
    voices_->Clear();
    screens_.SetMissionWorld(nullptr);
    ReleaseWorld();
    models_->RemoveAll();
    effects_->RemoveAll();
}

// With no world, this only deletes the animation clones.
void MissionFlow::ReleaseWorld() {
    // The animations still playing hold the mission's nodes: they end with it.
    animations_->DeleteAllClones();
    if (world_) {
        // Removes the element that LoadMission added before the world is unloaded and destroyed.
        host_.RemoveScreenElement(world_->GetSecondViewScreen());
        world_->Unload();
        world_.reset();
    }
}

// TRAINING always leads to the debriefing and ONLINE to the waiting screen. TIMELINE, and any
// other value, depends on the connection: when connected, the result screen if the course finished
// the mission and the lobby otherwise; when offline, the result screen for practice and the title
// otherwise.
std::int32_t MissionFlow::NextScreen(std::int32_t kind, bool connected, bool finishedByCourse, bool practice) {
    switch (kind) {
        case TRAINING:
            return FlowScreens::kDebriefingScreen;
        case ONLINE:
            return FlowScreens::kWaitingScreen;
        default:
            if (connected) {
                return finishedByCourse ? FlowScreens::kResultScreen : FlowScreens::kLobbyScreen;
            }
            return practice ? FlowScreens::kResultScreen : FlowScreens::kTitleScreen;
    }
}

// Draw never shows the frame; it is shown here only when a renderer exists.
void MissionFlow::Render() {
    Draw();
    if (SgRenderer* renderer = host_.GetRenderer()) {
        renderer->DisplayFrame();
    }
}

// The world is drawn only once flight has begun and a main camera exists. Otherwise the front-end
// camera's view is cleared, or the whole target when there is no camera. In either case the
// screens are drawn on top.
void MissionFlow::Draw() {
    SgRenderer* renderer = host_.GetRenderer();
    if (renderer == nullptr) {
        return;
    }
    if (world_ && flightStarted_ && world_->GetMainCamera() != nullptr) {
        RenderWorld();
    } else if (SgCamera* camera = host_.GetFrontEndCamera()) {
        camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    } else {
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    }
    screens_.Render();
}

// Draws the partner view into its own target first, then clears the main camera and draws in
// passes with the active camera: the sky box, the scene, then each player's nodes. With a partner
// view only player 0's nodes are drawn here. The camera is pointed back at the scene root for the
// 2D elements.
void MissionFlow::RenderWorld() {
    const bool secondView = world_->GetSecondViewTarget() != nullptr && world_->GetSecondViewCamera() != nullptr;
    if (secondView) {
        RenderSecondView(*world_->GetActiveCamera());
    }
    world_->GetMainCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    SgCamera& camera = *world_->GetActiveCamera();
    // Null scenes are skipped, so a missing sky root or render root draws nothing.
    const auto pass = [&camera](SgAVObject* scene) {
        if (scene != nullptr) {
            camera.SetScene(scene);
            camera.RenderFrame();
        }
    };
    if (world_->GetSkyBox() != nullptr) {
        pass(world_->GetSkyBox()->GetRoot());
    }
    pass(world_->GetRenderRoot());
    for (std::int32_t place = 0; place < world_->GetPlayerCount(); ++place) {
        if (place > 0 && secondView) {
            break;
        }
        PlayerObj* player = world_->GetPlayer(place);
        for (SgAVObject* node : player->GetDrawnNodes()) {
            pass(node);
        }
    }
    camera.SetScene(world_->GetRenderRoot());
    host_.DrawScreenElements(camera);
}

// Draws players 1 and up into the second view's target, from the active camera's world position
// and rotation, so that the overlay lines up with the main view. A missing renderer or a target
// that cannot be set skips the view. The scene and the render target are cleared again at the end.
void MissionFlow::RenderSecondView(const SgCamera& active) {
    SgCamera& view = *world_->GetSecondViewCamera();
    SgRenderer* renderer = view.GetRenderer();
    if (renderer == nullptr || !renderer->SetRenderTarget(world_->GetSecondViewTarget())) {
        return;
    }
    view.SetLocalTranslation(active.GetWorldTranslation());
    view.SetLocalRotation(active.GetWorldRotation());
    view.Update(0.0f, false);
    // Cleared see-through: laid over the scene, the view must show the partner's craft alone.
    const float alpha = renderer->GetBackgroundAlpha();
    renderer->SetBackgroundAlpha(0.0f);
    view.ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    // The previous alpha is restored straight after the clear, so only this clear is see-through.
    renderer->SetBackgroundAlpha(alpha);
    for (std::int32_t place = 1; place < world_->GetPlayerCount(); ++place) {
        for (SgAVObject* node : world_->GetPlayer(place)->GetDrawnNodes()) {
            view.SetScene(node);
            view.RenderFrame();
        }
    }
    view.SetScene(nullptr);
    renderer->SetRenderTarget(nullptr);
}
