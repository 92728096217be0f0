#pragma once
// Loading: the screen a mission starts on. After its fade-in and one beat of its music it has the
// mission flow load the mission, then goes on to the HUD (offline, or once the server has started
// the game; a lost server brings the disconnect dialog); a failed load returns to the title
// screen.

#include "game/screens/GameScene.h"

class MissionFlow;

class Loading : public GameScene {
public:
    static constexpr std::int32_t kIndex = 6;
    static constexpr const char* kMusic = "LoadMusic";
    // The mission kind that has its own loading picture ("UI/Loading2.uix").
    static constexpr std::int32_t kSecondLayoutKind = 2;

    explicit Loading(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "Loading"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    void Update(float seconds) override;
    // Each frame once the mission is loaded: the HUD follows offline, or online once the server
    // has started the game; an online game whose server connection has ended shows the
    // disconnect dialog (once) instead.
    void ContinueLoaded(const MissionFlow* flow);
    bool IsLoaded() const { return loaded_; }

private:
    MissionFlow* Flow() const;

    float firstFrameTime_ = -1.0f;
    bool loaded_ = false;
};
