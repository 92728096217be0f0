#pragma once
// Waiting: while the server looks for a partner (from the queue) or the invited buddy answers.
// Shows the wait time, offers a practice game after a long wait, and starts the mission flow
// when the server starts the game.

#include <cstdint>
#include <memory>

#include "game/screens/GameScene.h"

class NetHandler;
class ScreenEventHandler;
class TGEvent;

class Waiting : public GameScene {
public:
    static constexpr std::int32_t kIndex = 9;
    // Below this many seconds of an optional-partner queue wait, the waiting text shows.
    static constexpr float kPartnerWaitSeconds = 15.0f;

    explicit Waiting(SceneManager& manager);
    ~Waiting() override;

    const char* GetClassName() const override { return "Waiting"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Set by the lobby before it switches here: waiting in the queue (not for a named buddy), and
    // whether the queue's partner is optional.
    void SetQueueMode(bool queue) { queueMode_ = queue; }
    void SetPartnerOptional(bool optional) { partnerOptional_ = optional; }
    bool GetQueueMode() const { return queueMode_; }
    bool IsPartnerOptional() const { return partnerOptional_; }

    void Enter(SgCamera* camera) override;
    void Leave() override;
    // Back to the lobby once the front left the queue; the wait text; the game start.
    void Update(float seconds) override;

    // The server started the game: the start question closes, the mission flow starts at the next
    // frame of this screen, unless the start's invitation or queue entry has ended by then.
    void BeginGame();
    // A start is set and still stands (the front holds it; without a front, set is enough).
    bool IsBeginGameSet() const;

    // --- Actions and server events ---
    // The screen's handler object hears the server's messages from now until the screen is left.
    void BindServerEvents();
    void Back();
    void PlayPractice();
    void HandleBuddyDisconnect();
    void HandleGameSynchronized(std::int32_t value);
    void HandleQuery();
    // The ride-down text: hidden or not, and the waiting or the start-simulated text.
    void SetRideDownText(bool hidden, bool wait);

private:
    NetHandler* GetNet() const;
    void StartMission();

    bool queueMode_ = true;
    bool partnerOptional_ = false;
    bool beginGame_ = false;
    std::unique_ptr<ScreenEventHandler> events_;
};
