#pragma once
// Debriefing: the result of the last game. Training shows the player's score and batteries
// against the personal bests (which it raises); online shows both riders' scores, batteries and
// aliens, the team score, reports the finished game to the statistics service and opens the award
// dialog when the game earned an award.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/screens/GameScene.h"

class ScreenEventHandler;

class Debriefing : public GameScene {
public:
    static constexpr std::int32_t kIndex = 14;
    static constexpr const char* kMusic = "FrontMusic";
    static constexpr const char* kBestSection = "GameSetting";

    explicit Debriefing(SceneManager& manager);
    ~Debriefing() override;

    const char* GetClassName() const override { return "Debriefing"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // A game ended and its result is on the way (the win or loss screen tells): the next showing
    // works out the awards again.
    void ExpectNewResult() { awardsPending_ = true; }

    // Training: the record of the mission flow and the bests. Online with a standing connection:
    // the server's result, the awards and the statistics; online without one: the title screen.
    void Enter(SgCamera* camera) override;
    void Leave() override;

    // The awards the last online game earned, in order (recorded once for the game).
    const std::vector<std::int32_t>& GetAwards() const { return awards_; }
    // Whether the new-best sequences were started by this showing.
    bool IsNewHighScoreShown() const { return newHighScore_; }
    bool IsNewHighBatteryShown() const { return newHighBattery_; }

    // --- Buttons ---
    void BackToLobby();
    void BackToTitle();
    void Print();

private:
    void ShowTraining();
    void ShowOnline();
    // The awards of a new result are worked out and recorded; an old result keeps its list.
    void EvaluateAwards();
    // Plays the named sequence over and over.
    void PlayForever(const char* sequence);
    void SetNumber(const char* control, std::int32_t value);
    void SetFraction(const char* control, std::int32_t value, std::int32_t total);

    std::unique_ptr<ScreenEventHandler> events_;
    std::vector<std::int32_t> awards_;
    bool awardsPending_ = true;
    bool newHighScore_ = false;
    bool newHighBattery_ = false;
};
