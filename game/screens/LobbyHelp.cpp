/*
 * The lobby help screen: pages driven by PagedScene, a back button to the title screen, the launch
 * button kept disabled, and an event handler that lives from Enter to Leave.
 */
#include "game/screens/LobbyHelp.h"

#include "game/screens/LobbyHelpEventHandler.h"
#include "game/screens/SceneManager.h"
#include "ui/UIButton.h"

namespace {

void OnLobbyHelpBack(TGScene* scene, void*) { static_cast<LobbyHelp*>(scene)->Back(); }

}  // namespace

LobbyHelp::LobbyHelp(SceneManager& manager) : PagedScene(manager, "PageString") {}

LobbyHelp::~LobbyHelp() = default;

void LobbyHelp::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    // The buttons and the paging need the loaded layout's controls, so they follow the load.
    LoadScreenLayout("UI/LobbyHelp.uix");
    BindButton("BackButton", &OnLobbyHelpBack);
    if (UIButton* launch = FindButton("LaunchButton"); launch != nullptr) {
        launch->SetState(UIButton::STATE_DISABLED);
    }
    StartPaging();
    handler_ = std::make_unique<LobbyHelpEventHandler>(GetManager());
}

void LobbyHelp::Leave() {
    // The handler goes before the base Leave destroys the controls.
    handler_.reset();
    GameScene::Leave();
}

void LobbyHelp::Back() {
    // The network front is not made yet, so no connection is ever established here.
    GetManager().SwitchToScene(SceneManager::TITLE_SCREEN);
}
