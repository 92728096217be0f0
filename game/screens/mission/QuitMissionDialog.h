#pragma once
// QuitMissionDialog: asked over the HUD whether to leave the mission: Continue (or any key) goes
// on where the game paused; Quit ends the mission.

#include "game/screens/GameScene.h"

class QuitMissionDialog : public GameScene {
public:
    static constexpr std::int32_t kIndex = 18;

    explicit QuitMissionDialog(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "QuitMissionDialog"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    // Any key continues.
    bool HandleWindowMessage(std::uint32_t message, std::uint32_t parameter) override;
    // The system cursor hidden, the game un-paused, the dialog closed.
    void Continue();
    // As Continue; in an online game whose connection stands, the quit request goes to the
    // server (which then ends the connection) and "QuitGame" to the statistics; then the screens
    // fade out, which ends the mission.
    void Quit();
};
