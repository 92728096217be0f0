#pragma once
// QueryStartSimulated: asks a waiting player whether to start against a simulated partner or to
// keep waiting for a ride.

#include "game/screens/GameScene.h"

class QueryStartSimulated : public GameScene {
public:
    static constexpr std::int32_t kIndex = 20;
    // The answer sent to the server for "start simulated"; waiting on sends nothing.
    static constexpr std::uint8_t kSimulateAnswer = 1;

    explicit QueryStartSimulated(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "QueryStartSimulated"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    // Once per showing: the waiting screen's ride-down text tells what was chosen, the dialog
    // closes, and "start simulated" is sent to the server.
    void Answer(bool simulate);
};
