#include "game/screens/online/ServerDisconnect.h"

#include "game/screens/FrontEndModule.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "net/game/NetHandler.h"

namespace {

void OnDisconnectBack(TGScene* scene, void*) { static_cast<ServerDisconnect*>(scene)->Back(); }

}  // namespace

void ServerDisconnect::Enter(SgCamera* camera) {
    if (IsActive()) {
        return;
    }
    GameScene::Enter(camera);
    LoadScreenLayout("UI/ServerDisconnect.uix");
    BindButton("BackButton", &OnDisconnectBack);
    const OnlineFront* online = GetManager().GetOnline();
    const NetHandler* net = online != nullptr ? online->GetNetHandler() : nullptr;
    if (net != nullptr && net->GetReasonIndex() == kTooManyConnections) {
        SetStringFromTable("ConnectString", "auTooManyConnections");
    }
    // Shown over a flight, which hid the pointer: the player needs it for the button.
    if (MouseCursor* cursor = GetManager().GetCursor(); cursor != nullptr) {
        cursor->SetSpriteHidden(false);
    }
}

void ServerDisconnect::Back() {
    SceneManager& manager = GetManager();
    FrontEndModule* frontEnd = manager.GetFrontEnd();
    if (frontEnd == nullptr || frontEnd->IsCurrentState(FrontEndModule::kFrontEndState)) {
        manager.SwitchToScene(SceneManager::TITLE_SCREEN);
        return;
    }
    // Under the HUD the mission ends by the fade to no screen (as quitting it does); any other
    // screen of a mission (its loading) hands over to the menus at once.
    if (!manager.IsShown(SceneManager::HUD)) {
        frontEnd->RequestState(FrontEndModule::kFrontEndState);
    }
    RequestClose();
    manager.SwitchToScene(0);
    if (MouseCursor* cursor = manager.GetCursor(); cursor != nullptr) {
        cursor->HideSystemCursor();
    }
}
