/*
 * Lets the lobby help screen react to the server's disconnect. The constructor adds this object to
 * the event manager's handler map for the disconnect event under kHandlerName. The free function
 * routes each dispatched event to HandleDisconnect, and the destructor removes this object's
 * handlers.
 */
#include "game/screens/online/LobbyHelpEventHandler.h"

#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "game/screens/SceneManager.h"

namespace {

void HandleDisconnectFunction(TGEventHandlerObject* receiver, TGEvent* event) {
    // The dynamic_cast drops the event when the receiver is some other kind of handler object.
    if (auto* handler = dynamic_cast<LobbyHelpEventHandler*>(receiver); handler != nullptr) {
        handler->HandleDisconnect(event);
    }
}

}  // namespace

LobbyHelpEventHandler::LobbyHelpEventHandler(SceneManager& manager) : manager_(manager) {
    bound_ = TGEventManager::Instance().GetHandlerMap().AddHandler(kDisconnectEventId, this, kHandlerName, true,
                                                                   TGHandlerEntry::AnyObject());
}

LobbyHelpEventHandler::~LobbyHelpEventHandler() {
    // The event manager may already be gone at shutdown, so removal is tried only while it is
    // alive and only if the add succeeded.
    if (bound_ && TGEventManager::IsAlive()) {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this);
    }
}

void LobbyHelpEventHandler::HandleDisconnect(TGEvent*) {
    if (!manager_.IsShown(SceneManager::SERVER_DISCONNECT)) {
        manager_.PushScene(SceneManager::SERVER_DISCONNECT);
    }
}

bool LobbyHelpEventHandler::RegisterHandlers() {
    return RegisterHandlerFunction(&HandleDisconnectFunction, kHandlerName);
}
