#pragma once
// Invite: another player invites this one to a game; the player accepts or declines. The lobby
// pushes it (one at a time, Lobby::ShowInvite) and stays below it. An accepted invitation waits
// for the server: it places the player in its queue (0x800025), on which the lobby switches to
// the waiting screen, and then starts the game there.

#include <cstdint>
#include <string>

#include "game/screens/GameScene.h"

class Invite : public GameScene {
public:
    static constexpr std::int32_t kIndex = 10;

    explicit Invite(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "Invite"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Set before the screen is pushed.
    void SetInviter(const std::u16string& name) { inviter_ = name; }
    const std::u16string& GetInviter() const { return inviter_; }

    // "InviteFromString" shows the inviter; the invitation is not accepted yet.
    void Enter(SgCamera* camera) override;
    // The dialog closes and the server hears the refusal.
    void Decline();
    // "inAccepted" shows, the button is disabled, the server hears the acceptance.
    void Accept();
    // Accept was chosen since the screen was entered: the player waits for the server's placement.
    bool IsAccepted() const { return accepted_; }

private:
    std::u16string inviter_;
    bool accepted_ = false;
};
