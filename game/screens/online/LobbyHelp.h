#pragma once
// LobbyHelp: the lobby's pages of help, with the player's callsign; back returns to the lobby
// while connected, else to the title screen.

#include <memory>

#include "game/screens/PagedScene.h"

class LobbyHelpEventHandler;

class LobbyHelp : public PagedScene {
public:
    static constexpr std::int32_t kIndex = 22;

    explicit LobbyHelp(SceneManager& manager);
    ~LobbyHelp() override;

    const char* GetClassName() const override { return "LobbyHelp"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Layout, "LaunchButton" disabled, the first page, the player's callsign in
    // "DisplayNameString", the disconnect handler.
    void Enter(SgCamera* camera) override;
    // The disconnect handler goes, then the base leaves.
    void Leave() override;
    // To the lobby while the server connection stands, else to the title screen.
    void Back();
    const LobbyHelpEventHandler* GetEventHandler() const { return handler_.get(); }

private:
    std::unique_ptr<LobbyHelpEventHandler> handler_;
};
