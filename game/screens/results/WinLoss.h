#pragma once
// WinLoss: the end of a mission: the win or loss scroll with its music, then the debriefing.
// Online, while the server's end-of-game statistics have not arrived, the score wait is shown
// over it first.

#include <cstdint>
#include <memory>

#include "game/screens/GameScene.h"

class ScreenEventHandler;
class TGString;

class WinLoss : public GameScene {
public:
    static constexpr std::int32_t kIndex = 17;
    static constexpr const char* kWaitMusic = "WaitForScoreMusic";
    static constexpr const char* kWinMusic = "WinMusic";
    static constexpr const char* kLossMusic = "LossMusic";
    static constexpr const char* kFrontEndMusic = "FrontEndMusic";

    explicit WinLoss(SceneManager& manager);
    ~WinLoss() override;

    const char* GetClassName() const override { return "WinLoss"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Online without the statistics: the score wait on top. Offline outside a test mission: the
    // title screen. Otherwise the result plays.
    void Enter(SgCamera* camera) override;
    void Leave() override;

    // The win or loss sequence and music; the sequence's end goes to the debriefing.
    void PlayResult();
    bool IsResultPlaying() const { return resultPlaying_; }
    // The screen's handler object hears the server's and the music's events until it is left.
    void BindServerEvents();
    // A finished track: the end of the win or loss music brings the front end's music back.
    void HandleMusicDone(const TGString& track);

private:
    std::unique_ptr<ScreenEventHandler> events_;
    bool resultPlaying_ = false;
};
