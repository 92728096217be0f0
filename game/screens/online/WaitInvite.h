#pragma once
// WaitInvite: this player's own invitation is pending with a buddy.

#include <cstdint>
#include <string>

#include "game/screens/GameScene.h"

class WaitInvite : public GameScene {
public:
    static constexpr std::int32_t kIndex = 11;

    explicit WaitInvite(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "WaitInvite"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Set before the screen is pushed.
    void SetBuddyName(const std::u16string& name) { buddy_ = name; }
    const std::u16string& GetBuddyName() const { return buddy_; }

    void Enter(SgCamera* camera) override;
    // The invitation is withdrawn and the dialog closes.
    void Back();
    // The buddy declined: "iwInviteRejected" shows.
    void ShowInviteRejected();

private:
    std::u16string buddy_;
};
