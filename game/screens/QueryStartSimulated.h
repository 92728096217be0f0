#pragma once
// QueryStartSimulated: asks a waiting player whether to start against a simulated partner or to
// keep waiting for a ride.

#include <functional>

#include "game/screens/GameScene.h"

class QueryStartSimulated : public GameScene {
public:
    static constexpr std::int32_t kIndex = 20;

    explicit QueryStartSimulated(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "QueryStartSimulated"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Hears the answer (true: start simulated); the waiting screen sets it.
    void SetAnswerHandler(std::function<void(bool simulate)> handler) { handler_ = std::move(handler); }

    void Enter(SgCamera* camera) override;
    // The answer to the handler, then the dialog closes.
    void Answer(bool simulate);

private:
    std::function<void(bool)> handler_;
};
