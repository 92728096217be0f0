#include "game/screens/ScreenFactory.h"

#include "game/screens/BrowserDialog.h"
#include "game/screens/GameScene.h"
#include "game/screens/HUD.h"
#include "game/screens/Instruction.h"
#include "game/screens/Loading.h"
#include "game/screens/LobbyHelp.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/Options.h"
#include "game/screens/QueryStartSimulated.h"
#include "game/screens/QuitMissionDialog.h"
#include "game/screens/QuitPromo.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ServerDisconnect.h"
#include "game/screens/TitleScreen.h"

std::unique_ptr<GameScene> CreateScreen(std::int32_t index, SceneManager& manager) {
    switch (index) {
        case SceneManager::TITLE_SCREEN:
            return std::make_unique<TitleScreen>(manager);
        case SceneManager::INSTRUCTION:
            return std::make_unique<Instruction>(manager);
        case SceneManager::LOADING:
            return std::make_unique<Loading>(manager);
        case SceneManager::OPTIONS:
            return std::make_unique<Options>(manager);
        case SceneManager::SERVER_DISCONNECT:
            return std::make_unique<ServerDisconnect>(manager);
        case SceneManager::QUIT_MISSION_DIALOG:
            return std::make_unique<QuitMissionDialog>(manager);
        case SceneManager::QUIT_PROMO:
            return std::make_unique<QuitPromo>(manager);
        case SceneManager::QUERY_START_SIMULATED:
            return std::make_unique<QueryStartSimulated>(manager);
        case SceneManager::BROWSER_DIALOG:
            return std::make_unique<BrowserDialog>(manager);
        case SceneManager::LOBBY_HELP:
            return std::make_unique<LobbyHelp>(manager);
        case SceneManager::HUD:
            return std::make_unique<HUD>(manager);
        case SceneManager::MESSAGE_DIALOG:
            return std::make_unique<MessageDialog>(manager);
        default:
            return nullptr;
    }
}
