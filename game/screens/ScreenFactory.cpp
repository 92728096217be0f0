/*
 * Turns a screen index from SceneManager's constants into a newly made screen of the matching
 * class, built with the given SceneManager and returned as an owned GameScene. The function keeps
 * no state, so each call makes a fresh object and the caller decides how long it lives. An index
 * with no case gives null, and callers must check for it before using the result.
 */
#include "game/screens/ScreenFactory.h"

#include "game/screens/Authenticate.h"
#include "game/screens/BrowserDialog.h"
#include "game/screens/Connecting.h"
#include "game/screens/GameScene.h"
#include "game/screens/HUD.h"
#include "game/screens/Instruction.h"
#include "game/screens/Invite.h"
#include "game/screens/Loading.h"
#include "game/screens/Lobby.h"
#include "game/screens/LobbyHelp.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/Options.h"
#include "game/screens/QueryStartSimulated.h"
#include "game/screens/QuitMissionDialog.h"
#include "game/screens/QuitPromo.h"
#include "game/screens/SceneManager.h"
#include "game/screens/SelectCraft.h"
#include "game/screens/ServerDisconnect.h"
#include "game/screens/TitleScreen.h"
#include "game/screens/WaitForScore.h"
#include "game/screens/WaitInvite.h"
#include "game/screens/Waiting.h"
#include "game/screens/WinLoss.h"

// A screen is added with three things: its header included above, a SceneManager constant and a
// case here. A constant without a case still compiles but reaches the default and yields null.
std::unique_ptr<GameScene> CreateScreen(std::int32_t index, SceneManager& manager) {
    switch (index) {
        case SceneManager::TITLE_SCREEN:
            return std::make_unique<TitleScreen>(manager);
        case SceneManager::CONNECTING:
            return std::make_unique<Connecting>(manager);
        case SceneManager::AUTHENTICATE:
            return std::make_unique<Authenticate>(manager);
        case SceneManager::LOBBY:
            return std::make_unique<Lobby>(manager);
        case SceneManager::WAITING:
            return std::make_unique<Waiting>(manager);
        case SceneManager::WAIT_FOR_SCORE:
            return std::make_unique<WaitForScore>(manager);
        case SceneManager::WIN_LOSS:
            return std::make_unique<WinLoss>(manager);
        case SceneManager::INVITE:
            return std::make_unique<Invite>(manager);
        case SceneManager::WAIT_INVITE:
            return std::make_unique<WaitInvite>(manager);
        case SceneManager::INSTRUCTION:
            return std::make_unique<Instruction>(manager);
        case SceneManager::SELECT_CRAFT:
            return std::make_unique<SelectCraft>(manager);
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
        // Any index without a case gives null instead of failing, including negative or too large
        // ones.
        default:
            return nullptr;
    }
}
