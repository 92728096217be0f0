#pragma once
// FrontEndModule: the game's own module and the driver of the game side each frame: timers, queued
// events, the switch between the game-flow states (front end and mission) and the current state's
// step. Its start-up loads the front end's data (fonts, music, sounds, play groups, high scores,
// volumes and difficulty from the settings) and creates every screen; its shut-down frees all of
// it and writes the high scores back to the settings.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "framework/module/TGModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/results/HighScores.h"
#include "game/world/flow/GameFlow.h"

class MissionNetGame;
class NetHandler;
class OnlineFront;
class PasswordStore;
class ScreenHost;
class TGConfig;

// Main thread only.
class FrontEndModule : public TGModule {
public:
    // State keys.
    static constexpr std::int32_t kMissionState = GameFlow::kMissionFlowKey;
    static constexpr std::int32_t kFrontEndState = GameFlow::kFrontEndFlowKey;
    // Volumes are 0 to 10 in the settings; a missing key means full volume.
    static constexpr std::int32_t kMaxVolume = 10;

    // Makes the flow state of a key (null: none); called for both keys at start-up.
    using StateFactory = std::function<std::unique_ptr<GameFlow>(std::int32_t key, FrontEndModule& module)>;

    // `host` and `config` outlive the module.
    FrontEndModule(ScreenHost& host, TGConfig& config);
    ~FrontEndModule() override;

    void SetStateFactory(StateFactory factory) { stateFactory_ = std::move(factory); }

    // --- Module ---
    void Create(std::int32_t argument) override {}
    // Registers both flow states, creates the screens, loads the fonts, requests the front-end
    // flow, sets the sound's unit scale and duck level, loads music, sounds, play groups, high
    // scores and settings.
    void Start() override;
    // The network front is made here, once for the run: it reports to the online screens, keeps
    // the buddy list and the high scores, and reaches the mission flow's game side. It connects
    // only when the player logs in.
    // Timers, events, the network front's packets, the state switch (while a flow is pending, the current one's Leave is asked
    // each frame; once it answers done the pending flow is entered), the current flow's Update;
    // a running mission whose screens have faded out to none asks for the front-end flow.
    void OnIdle() override;
    // Before the application saves the settings file: the server connection ends (which writes
    // the buddy list into the settings) and the high scores are written into them.
    void Stop() override;
    // Every state leaves and is deleted, fonts released, screens destroyed, music tracks, sounds,
    // regions and play groups deleted, high scores written to the settings.
    void Shutdown() override;
    // The current state's drawing.
    void Render();

    // --- States ---
    // The key's state becomes pending unless it is current or there is none.
    void RequestState(std::int32_t key);
    bool IsCurrentState(std::int32_t key) const;
    GameFlow* GetState(std::int32_t key) const;
    GameFlow* GetCurrentState() const { return current_; }
    // The pointer is the player's own (not brought back to the window's middle each frame) while
    // the menus run, or while a screen other than the HUD is on top of a mission (a dialog the
    // player must click, such as the one a lost connection brings).
    bool IsPointerFree() const;
    GameFlow* GetPendingState() const { return pending_; }
    // Registers a state under a key (replacing and deleting an earlier one).
    void SetState(std::int32_t key, std::unique_ptr<GameFlow> state);

    // --- Settings ---
    // Re-reads high scores, volumes and difficulty from the settings (start-up; the options
    // screen after it wrote or dropped its changes).
    void ReadSettings();
    // Loads the music tracks, sounds and play groups of the data lists.
    void LoadSoundData();
    std::int32_t GetDifficulty() const { return difficulty_; }

    // The saved-password store the login screen uses (null: passwords are not saved); set before
    // Start, it outlives the module.
    void SetPasswordStore(PasswordStore* store) { passwordStore_ = store; }
    // The network front and the screens' side of it; null before Start and after Shutdown.
    NetHandler* GetNetHandler() const { return net_.get(); }
    OnlineFront* GetOnline() const { return online_.get(); }

    SceneManager& GetScreens() { return screens_; }
    HighScores& GetHighScores() { return highScores_; }
    TGConfig& GetConfig() { return config_; }
    ScreenHost& GetHost() { return host_; }

    // A volume setting of the section "Sound": 10 when missing, held to 0..10.
    static std::int32_t ReadVolume(const TGConfig& config, const char* key);

private:
    void LeaveEndedMission();
    // Makes the network front and its screens' side, handing it the mission flow's game side.
    void StartNetworkFront();
    void StopNetworkFront();

    ScreenHost& host_;
    TGConfig& config_;
    StateFactory stateFactory_;
    SceneManager screens_;
    HighScores highScores_;
    std::map<std::int32_t, std::unique_ptr<GameFlow>> states_;
    GameFlow* current_ = nullptr;
    GameFlow* pending_ = nullptr;
    std::int32_t difficulty_ = 0;
    PasswordStore* passwordStore_ = nullptr;
    std::unique_ptr<MissionNetGame> netGame_;
    std::unique_ptr<OnlineFront> online_;
    std::unique_ptr<NetHandler> net_;
};
