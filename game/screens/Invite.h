#pragma once
// Invite: another player invites this one to a game; the player accepts or declines.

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

    void Enter(SgCamera* camera) override;
    // The dialog closes and the server hears the refusal.
    void Decline();
    // "inAccepted" shows, the button is disabled, the server hears the acceptance.
    void Accept();

private:
    std::u16string inviter_;
};
