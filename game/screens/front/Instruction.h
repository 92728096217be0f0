#pragma once
// Instruction: the pages of how to play, reached from the title screen's menu.

#include "game/screens/PagedScene.h"

class Instruction : public PagedScene {
public:
    static constexpr std::int32_t kIndex = 3;

    explicit Instruction(SceneManager& manager) : PagedScene(manager, "PageNumberString") {}

    const char* GetClassName() const override { return "Instruction"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }
    // Layout, the first page, "BackButton" back to the title screen.
    void Enter(SgCamera* camera) override;
};
