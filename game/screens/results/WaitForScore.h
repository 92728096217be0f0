#pragma once
// WaitForScore: shown over the win or loss screen until the server's end-of-game statistics arrive.

#include <cstdint>

#include "game/screens/GameScene.h"

class WaitForScore : public GameScene {
public:
    static constexpr std::int32_t kIndex = 15;

    explicit WaitForScore(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "WaitForScore"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    void Enter(SgCamera* camera) override;
    // Once the statistics are there: this screen closes and the result plays.
    void Update(float seconds) override;
};
