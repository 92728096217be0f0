/*
 * Implements the game module. Start builds the two flow states through the factory, then the
 * screens and the network front, and loads fonts, sound data and settings. OnIdle drives timers,
 * events, network servicing and the switch from the current flow to the pending one. Stop and
 * Shutdown write the high scores back, and Shutdown tears everything down. The states are owned by
 * states_, while current_ and pending_ are plain pointers into it, which SetState and Shutdown
 * clear before the owner lets go.
 */
#include "game/screens/FrontEndModule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGMusic.h"
#include "audio/sound/TGPlayGroup.h"
#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGTimerManager.h"
#include "framework/platform/TGPlatform.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/online/OnlineFront.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/MissionNetGame.h"
#include "net/game/NetHandler.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace {

constexpr const char* kMainRegion = "Main";

}  // namespace

FrontEndModule::FrontEndModule(ScreenHost& host, TGConfig& config) : host_(host), config_(config), screens_(host) {
    screens_.SetFrontEnd(this);
    // The tables the server sends reach the settings at once: Options re-reads them on close.
    highScores_.KeepIn(&config_);
}

// Tears the network front down even when Shutdown never ran; a second StopNetworkFront only resets
// null pointers.
FrontEndModule::~FrontEndModule() { StopNetworkFront(); }

void FrontEndModule::StartNetworkFront() {
    // Stopping first makes a repeated start replace the front rather than leave a second one
    // beside it.
    StopNetworkFront();
    online_ = std::make_unique<OnlineFront>(screens_, config_);
    online_->SetPasswordStore(passwordStore_);
    // netGame_ is made only when a MissionFlow is registered under kMissionState, so Start must
    // register the states first; otherwise hooks.game is null.
    if (auto* mission = dynamic_cast<MissionFlow*>(GetState(kMissionState)); mission != nullptr) {
        netGame_ = std::make_unique<MissionNetGame>(Globals::Instance(), *mission);
    }
    NetHandler::Hooks hooks;
    hooks.screens = online_.get();
    hooks.buddies = &online_->GetBuddies();
    hooks.highScores = &highScores_;
    hooks.game = netGame_.get();
    // The handler keeps pointers to online_, its buddies and highScores_, which is why
    // StopNetworkFront resets net_ before online_.
    net_ = std::make_unique<NetHandler>(hooks);
    online_->SetNetHandler(net_.get());
    screens_.SetOnline(online_.get());
}

void FrontEndModule::StopNetworkFront() {
    // Dropping the front ends its connection, which writes the buddy list while it still exists.
    net_.reset();
    // The screens drop their pointer before online_ is deleted, so they never hold a dangling one.
    screens_.SetOnline(nullptr);
    online_.reset();
    netGame_.reset();
}

// --- Module ---------------------------------------------------------------------------------------

void FrontEndModule::Start() {
    TGModule::Start();
    if (stateFactory_) {
        for (const std::int32_t key : {kMissionState, kFrontEndState}) {
            // A null from the factory leaves that key unregistered; a state's data is loaded
            // before it is registered.
            std::unique_ptr<GameFlow> state = stateFactory_(key, *this);
            if (state != nullptr) {
                state->LoadData();
                SetState(key, std::move(state));
            }
        }
    }
    screens_.CreateScreens();
    StartNetworkFront();
    UIFontManager::Instance().SetScale(1.0f);
    UILoadFontList("data/fonts.xml");
    // Only marks the front-end flow pending; it is entered on the first OnIdle.
    RequestState(kFrontEndState);
    if (SgSoundSystem* system = SgSoundSystem::Get(); system != nullptr) {
        system->SetUnitScale(1.0f);
    }
    TGSoundManager::Instance().SetDuckVolume(Globals::Instance().soundDampen);
    LoadSoundData();
    ReadSettings();
}

void FrontEndModule::OnIdle() {
    const TGTimeValue time = TGPlatform::Instance().GetTime();
    // Seconds plus microseconds as one value: 12 s and 500000 us give 12.5.
    const double now = static_cast<double>(time.seconds) + static_cast<double>(time.microseconds) * 1e-6;
    TGTimerManager::Instance(0).ProcessTimers(static_cast<float>(now));
    TGEventManager::Instance().ProcessEvents();
    if (net_ != nullptr) {
        net_->Service();
    }
    if (pending_ != nullptr) {
        // A flow that is leaving does its frame's work in Leave, asked each frame until done.
        if (current_ == nullptr || current_->Leave()) {
            current_ = pending_;
            pending_ = nullptr;
            // Enter and Update run in the same frame, so the new flow has stepped before its first
            // Render.
            current_->Enter();
            current_->Update();
        }
    } else if (current_ != nullptr) {
        current_->Update();
        LeaveEndedMission();
    }
}

void FrontEndModule::LeaveEndedMission() {
    // A mission ends by fading its screens out to none (its ride over, or quit from the dialog):
    // the menus then take over, and the mission flow's Leave picks the screen they start on.
    if (IsCurrentState(kMissionState) && pending_ == nullptr && screens_.GetTopSceneIndex() == 0 &&
        screens_.IsTransitionDone()) {
        RequestState(kFrontEndState);
    }
}

void FrontEndModule::Render() {
    if (current_ != nullptr) {
        current_->Render();
    }
}

void FrontEndModule::Stop() {
    // The application writes the settings file between the modules' stop and their shut-down:
    // what the game keeps there is put in now (the connection's end writes the buddy list).
    if (net_ != nullptr) {
        // Ending the connection writes the buddy list while the settings are still open for
        // writing.
        net_->Disconnect();
    }
    highScores_.Save(config_);
    TGModule::Stop();
}

void FrontEndModule::Shutdown() {
    StopNetworkFront();
    // Every registered state leaves and unloads, not only the current one.
    for (auto& [key, state] : states_) {
        if (state != nullptr) {
            state->Leave();
            state->UnloadData();
        }
    }
    // The plain pointers are cleared before states_.clear() deletes what they point at.
    current_ = nullptr;
    pending_ = nullptr;
    states_.clear();
    UIFontManager::Instance().ReleaseTextures(false);
    UIFontManager::Instance().RemoveAll();
    screens_.DestroyScreens();
    TGMusic::Instance().RemoveTrack(nullptr);
    TGSoundManager::Instance().DeleteAllSounds();
    TGSoundRegion::DeleteAllRegions();
    TGPlayGroup::DeleteAll();
    // High scores are saved here as well as in Stop, so a shut-down without Stop still writes
    // them.
    highScores_.Save(config_);
    TGModule::Stop();
}

// --- States ---------------------------------------------------------------------------------------

void FrontEndModule::RequestState(std::int32_t key) {
    GameFlow* state = GetState(key);
    // Requesting the current state does nothing; requesting another state while one is pending
    // replaces the pending one.
    if (state != nullptr && state != current_) {
        pending_ = state;
    }
}

bool FrontEndModule::IsCurrentState(std::int32_t key) const {
    const GameFlow* state = GetState(key);
    return state != nullptr && state == current_;
}

bool FrontEndModule::IsPointerFree() const {
    if (IsCurrentState(kFrontEndState)) {
        return true;
    }
    const std::int32_t top = screens_.GetTopSceneIndex();
    // During a mission the pointer is free only when a screen other than the HUD is on top and
    // some screen is shown.
    return IsCurrentState(kMissionState) && top != 0 && top != SceneManager::HUD;
}

GameFlow* FrontEndModule::GetState(std::int32_t key) const {
    const auto at = states_.find(key);
    return at != states_.end() ? at->second.get() : nullptr;
}

void FrontEndModule::SetState(std::int32_t key, std::unique_ptr<GameFlow> state) {
    // operator[] creates an empty slot for a new key; the old state is deleted by the move
    // assignment only after current_ and pending_ were cleared.
    auto& slot = states_[key];
    if (slot != nullptr) {
        if (current_ == slot.get()) {
            current_ = nullptr;
        }
        if (pending_ == slot.get()) {
            pending_ = nullptr;
        }
    }
    slot = std::move(state);
}

// --- Settings and data ----------------------------------------------------------------------------

std::int32_t FrontEndModule::ReadVolume(const TGConfig& config, const char* key) {
    if (!config.HasKey("Sound", key)) {
        return kMaxVolume;
    }
    // Held to 0..10: 14 gives 10 and -2 gives 0.
    return std::clamp(config.GetInt("Sound", key), 0, kMaxVolume);
}

void FrontEndModule::ReadSettings() {
    highScores_.Load(config_);
    // Settings are tenths of full volume: 7 gives 0.7.
    host_.SetEffectsVolume(static_cast<float>(ReadVolume(config_, "SFXVolume")) * 0.1f);
    host_.SetVoiceVolume(static_cast<float>(ReadVolume(config_, "VoiceVolume")) * 0.1f);
    host_.SetMusicVolume(static_cast<float>(ReadVolume(config_, "MusicVolume")) * 0.1f);
    difficulty_ = config_.GetInt("GameSetting", "Difficulty");
}

void FrontEndModule::LoadSoundData() {
    // Music tracks are added even without sound output; only sounds and play groups depend on it.
    for (const MusicEntry& music : ReadMusicFile("data/music.xml")) {
        TGMusic::Instance().AddTrack(music.name.c_str(), music.fileName.c_str(), music.beat, music.streamed);
    }
    TGSoundManager& sounds = TGSoundManager::Instance();
    // Without a sound output the game runs silent: no sound is made.
    if (!sounds.IsStarted()) {
        return;
    }
    auto* region = new TGSoundRegion(kMainRegion);
    for (const SoundEntry& entry : ReadSoundFile("data/sounds.xml")) {
        auto* sound =
            new TGSound(entry.fileName.c_str(), entry.name.c_str(), entry.interfaceSound ? 0u : TGSound::kFlag3D);
        sound->SetEffect(true);
        sound->SetPriority(0.5f);
        sound->SetVolume(1.0f);
        // Distances are set only when both were read as finite values, -1 being the "none" marker.
        if (entry.minDistance != -1.0f && entry.maxDistance != -1.0f) {
            sound->SetDistances(entry.minDistance, entry.maxDistance);
        }
        if (!entry.interfaceSound) {
            region->AddSound(sound);
        }
    }
    for (const PlayGroupEntry& entry : ReadPlayGroupFile("Data/PlayGroups.xml")) {
        TGPlayGroup* group = TGPlayGroup::GetOrCreate(entry.name.c_str());
        // A group that cannot be made is skipped along with its members.
        if (group == nullptr) {
            continue;
        }
        for (const PlayGroupEntry::Member& member : entry.sounds) {
            group->AddEntry(member.sound.c_str(), member.chance);
        }
    }
}
