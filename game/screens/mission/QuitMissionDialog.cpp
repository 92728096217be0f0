#include "game/screens/mission/QuitMissionDialog.h"

#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/online/OnlineFront.h"
#include "game/world/Globals.h"
#include "net/game/NetHandler.h"

namespace {

void OnContinue(TGScene* scene, void*) { static_cast<QuitMissionDialog*>(scene)->Continue(); }
void OnQuit(TGScene* scene, void*) { static_cast<QuitMissionDialog*>(scene)->Quit(); }

}  // namespace

void QuitMissionDialog::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/QuitMissionDialog.uix");
    BindButton("ContinueButton", &OnContinue);
    BindButton("QuitButton", &OnQuit);
    // The pointer is free over the dialog (the flight hid it): the player needs to see it.
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->SetSpriteHidden(false);
    }
}

bool QuitMissionDialog::HandleWindowMessage(std::uint32_t, std::uint32_t) {
    Continue();
    return true;
}

void QuitMissionDialog::Continue() {
    if (IsCloseRequested()) {
        return;
    }
    // Back to the flight, where the mouse steers and no pointer shows.
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
        cursor->SetSpriteHidden(true);
    }
    GetManager().GetHost().SetPaused(false);
    RequestClose();
}

void QuitMissionDialog::Quit() {
    if (IsCloseRequested()) {
        return;
    }
    Continue();
    // Leaving an online game tells the server (which ends the connection) and the statistics.
    SceneManager& manager = GetManager();
    const OnlineFront* online = manager.GetOnline();
    NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    if (Globals::Instance().waitForServerSynchronization && net != nullptr && online->IsConnected()) {
        net->SendQuitGame();
        statistics_ping::Ping("QuitGame");
    }
    manager.SwitchToScene(0);
}
