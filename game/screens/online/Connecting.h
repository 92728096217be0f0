#pragma once
// Connecting: the progress dialog over the login screen. It connects when no connection stands,
// sends the login or the callsign, shows the progress, and closes when the network front reports
// the server's answer.

#include <cstdint>
#include <string>

#include "game/screens/GameScene.h"

class Authenticate;
class OnlineFront;

class Connecting : public GameScene {
public:
    static constexpr std::int32_t kIndex = 2;

    explicit Connecting(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "Connecting"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // With a standing connection the callsign (when the server asked for one) or the login goes
    // at once; otherwise the front connects.
    void Enter(SgCamera* camera) override;
    // Connected and nothing sent yet: "Authenticating" (the server asks for the login). Ended:
    // the failure text, until the player goes back.
    void Update(float seconds) override;

    // --- Actions and reports ---
    void Cancel();
    void ReportLoginError(const char* key);
    void RequestCallsign();
    // Shows the callsign error with the server's suggestions.
    void ReportCallsignError(const std::u16string (&suggestions)[3]);
    void LoadBuddyListAndContinue();

private:
    void ShowProgress(const char* key);
    Authenticate* GetAuthenticate() const;
    OnlineFront* GetOnline() const;

    bool requestSent_ = false;
};
