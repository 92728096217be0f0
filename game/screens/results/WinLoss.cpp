/*
 * Runs the end-of-mission screen. Each entry loads the layout, binds the back button and a fresh
 * event handler, and tells the debriefing to expect a new result. It then takes one of three
 * paths: the score wait with its music, the title screen, or the result at once. PlayResult picks
 * the win or loss music and scroll sequence from the front end's last high-score result. Either
 * the sequence's end or the back button switches to the debriefing.
 */
#include "game/screens/results/WinLoss.h"

#include "audio/sound/TGMusic.h"
#include "framework/core/TGStringEvent.h"
#include "framework/text/TGString.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenEventHandler.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/results/Debriefing.h"
#include "net/game/NetHandler.h"
#include "ui/UIFrameSequence.h"

namespace {

constexpr std::int32_t kWinLossHandlerType = 33803;

void OnWinLossBack(TGScene* scene, void*) {
    static_cast<WinLoss*>(scene)->GetManager().SwitchToScene(SceneManager::DEBRIEFING);
}

// The argument is the scene manager that PlayResult passes in, not the scene.
void OnResultSequenceDone(UIFrameSequence*, void* argument) {
    static_cast<SceneManager*>(argument)->SwitchToScene(SceneManager::DEBRIEFING);
}

}  // namespace

WinLoss::WinLoss(SceneManager& manager) : GameScene(manager) {}

WinLoss::~WinLoss() = default;

void WinLoss::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/WinLoss.uix");
    BindButton("BackButton", &OnWinLossBack);
    resultPlaying_ = false;
    BindServerEvents();
    // A game ended: the debriefing works its awards out for this result.
    if (auto* debriefing = dynamic_cast<Debriefing*>(GetManager().GetScene(SceneManager::DEBRIEFING));
        debriefing != nullptr) {
        debriefing->ExpectNewResult();
    }

    SceneManager& manager = GetManager();
    OnlineFront* online = manager.GetOnline();
    const NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    const bool connected = online != nullptr && online->IsConnected();
    const bool testMission = TitleScreen::IsTestMission();
    // No handler counts as game over not yet known. WaitForScore calls PlayResult later, once the
    // flag arrives.
    if (connected && !testMission && (net == nullptr || !net->IsGameOver())) {
        manager.PushScene(SceneManager::WAIT_FOR_SCORE);
        manager.GetHost().PlayMusic(kWaitMusic);
        return;
    }
    if (!connected && !testMission) {
        manager.SwitchToScene(SceneManager::TITLE_SCREEN);
        return;
    }
    PlayResult();
}

void WinLoss::BindServerEvents() {
    // Each entry builds a new handler, and assigning it destroys any earlier one. Leave resets it.
    events_ = std::make_unique<ScreenEventHandler>(kWinLossHandlerType, "WinLossEventHandler");
    events_->BindDisconnect("WinLossEventHandler::HandleDisconnect", GetManager());
    events_->Bind(TGMusic::EVENT_MUSIC_DONE, "WinLossEventHandler::HandleMusicDone", [this](TGEvent* event) {
        if (auto* done = dynamic_cast<TGStringEvent*>(event); done != nullptr) {
            HandleMusicDone(done->GetString());
        }
    });
}

void WinLoss::Leave() {
    // A scene that is not active skips both the handler reset and the base Leave.
    if (!IsActive()) {
        return;
    }
    events_.reset();
    GameScene::Leave();
}

void WinLoss::PlayResult() {
    FrontEndModule* frontEnd = GetManager().GetFrontEnd();
    // Without a front end the result counts as a loss. A nonzero missionWon is a win.
    const bool won = frontEnd != nullptr && frontEnd->GetHighScores().GetLastResult().missionWon != 0;
    TGMusic::Instance().PlayTrack(0.0f, won ? kWinMusic : kLossMusic, false);
    resultPlaying_ = true;
    // The sequence is optional. If it is missing, the music still plays, but nothing switches to
    // the debriefing except the back button.
    if (UIFrameSequence* sequence = FindFrameSequence(won ? "WinScrollSequence" : "LossScrollSequence");
        sequence != nullptr) {
        sequence->SetFinishedCallback(&OnResultSequenceDone, &GetManager());
        sequence->PlayNow(false);
    }
}

void WinLoss::HandleMusicDone(const TGString& track) {
    // Any other track ending, such as the score-wait music, leaves the music as it is.
    if (track.Compare(TGString(kWinMusic), false) == 0 || track.Compare(TGString(kLossMusic), false) == 0) {
        GetManager().GetHost().PlayMusic(kFrontEndMusic);
    }
}
