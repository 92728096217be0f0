#pragma once
// AwardDialog: the awards the last game earned, one after the other, each with its name, its
// description and its medal; the back button moves to the next and closes after the last. The
// debriefing hands it the list it worked out (and recorded) for the game.

#include <cstdint>
#include <vector>

#include "game/screens/GameScene.h"

class AwardDialog : public GameScene {
public:
    static constexpr std::int32_t kIndex = 13;

    explicit AwardDialog(SceneManager& manager) : GameScene(manager) {}

    const char* GetClassName() const override { return "AwardDialog"; }
    std::int32_t GetSceneIndex() const override { return kIndex; }

    // Set before the dialog is pushed: award numbers 1..5 in the order shown.
    void SetAwards(std::vector<std::int32_t> awards) { awards_ = std::move(awards); }
    const std::vector<std::int32_t>& GetAwards() const { return awards_; }

    // Shows the first award.
    void Enter(SgCamera* camera) override;
    // Shows the next award of the list; false (nothing changed) after the last.
    bool ShowNextAward();
    // The back button: the next award, or the dialog closes when there is none.
    void Next();
    // The award shown now (0: none yet).
    std::int32_t GetShownAward() const { return shown_; }

private:
    std::vector<std::int32_t> awards_;
    std::size_t next_ = 0;
    std::int32_t shown_ = 0;
};
