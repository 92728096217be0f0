/*
 * Shows a waiting screen whose back button switches to the lobby, and polls the network handler
 * every frame for its game-over flag. Once the flag is set, it asks to close and tells the win or
 * loss scene to play its result.
 */
#include "game/screens/results/WaitForScore.h"

#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/results/WinLoss.h"
#include "net/game/NetHandler.h"

namespace {

void OnWaitForScoreBack(TGScene* scene, void*) {
    static_cast<WaitForScore*>(scene)->GetManager().SwitchToScene(SceneManager::LOBBY);
}

}  // namespace

void WaitForScore::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/WaitForScore.uix");
    BindButton("BackButton", &OnWaitForScoreBack);
}

void WaitForScore::Update(float seconds) {
    GameScene::Update(seconds);
    SceneManager& manager = GetManager();
    OnlineFront* online = manager.GetOnline();
    const NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    // The close-requested check makes the hand-off happen only once. Later frames still see game
    // over, but they return here instead of playing the result again.
    if (net == nullptr || !net->IsGameOver() || IsCloseRequested()) {
        return;
    }
    RequestClose();
    if (auto* result = dynamic_cast<WinLoss*>(manager.GetScene(SceneManager::WIN_LOSS)); result != nullptr) {
        result->PlayResult();
    }
}
