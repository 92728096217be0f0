#pragma once
// ServerDisconnect: the dialog shown when the server connection drops. Back returns to the title
// screen from the menus; during a mission it ends the mission and fades the screens out.

#include "game/screens/GameScene.h"

class ServerDisconnect : public GameScene {
public:
    static constexpr std::int32_t kIndex = 12;
    // The network front's reason for a refusal because the account is connected elsewhere.
    static constexpr std::int32_t kTooManyConnections = 20;

    explicit ServerDisconnect(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "ServerDisconnect"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Only when not shown already: the layout, "BackButton", and "auTooManyConnections" when the
    // network front's connection ended for that reason (otherwise the layout's text stays).
    void Enter(SgCamera* camera) override;
    void Back();
};
