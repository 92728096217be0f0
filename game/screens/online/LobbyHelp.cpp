/*
 * Runs the lobby's help screen. Enter loads the layout, wires the back button, disables the launch
 * button and starts the paged text. It then writes the player's callsign and creates the
 * disconnect handler, which lives until Leave. Back picks the lobby or the title screen from the
 * connection state at the moment it is pressed.
 */
#include "game/screens/online/LobbyHelp.h"

#include <algorithm>
#include <string_view>

#include "game/screens/SceneManager.h"
#include "game/screens/online/LobbyHelpEventHandler.h"
#include "game/screens/online/OnlineFront.h"
#include "ui/UIButton.h"
#include "ui/UIString.h"

namespace {

void OnLobbyHelpBack(TGScene* scene, void*) { static_cast<LobbyHelp*>(scene)->Back(); }

}  // namespace

LobbyHelp::LobbyHelp(SceneManager& manager) : PagedScene(manager, "PageString") {}

LobbyHelp::~LobbyHelp() = default;

void LobbyHelp::Enter(SgCamera* camera) {
    GameScene::Enter(camera);
    LoadScreenLayout("UI/LobbyHelp.uix");
    BindButton("BackButton", &OnLobbyHelpBack);
    if (UIButton* launch = FindButton("LaunchButton"); launch != nullptr) {
        launch->SetState(UIButton::STATE_DISABLED);
    }
    StartPaging();
    if (UIString* name = FindString("DisplayNameString"); name != nullptr) {
        OnlineFront* online = GetManager().GetOnline();
        // Without an online front the callsign is an empty TGString, so the name string gets empty
        // text.
        const TGString callsign = online != nullptr ? online->GetOwnCallsign() : TGString();
        // A null buffer becomes an empty literal and a negative length is clamped to 0, so the
        // view never reads through null or wraps to a huge size.
        name->SetPlayerText(std::u16string_view(callsign.GetBuffer() != nullptr ? callsign.GetBuffer() : u"",
                                                static_cast<std::size_t>(std::max(0, callsign.GetLength()))));
    }
    handler_ = std::make_unique<LobbyHelpEventHandler>(GetManager());
}

void LobbyHelp::Leave() {
    handler_.reset();
    GameScene::Leave();
}

void LobbyHelp::Back() {
    const OnlineFront* online = GetManager().GetOnline();
    const bool connected = online != nullptr && online->IsConnected();
    GetManager().SwitchToScene(connected ? SceneManager::LOBBY : SceneManager::TITLE_SCREEN);
}
