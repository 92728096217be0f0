/*
 * Lets one screen react to server events. Bind registers the shared dispatch function under a
 * handler name, stores the screen's action by event id and adds this object to the event manager's
 * handler map. The manager later calls DispatchScreenEvent, which runs the action stored for the
 * event's id. The destructor removes this object's entries when any binding took.
 */
#include "game/screens/ScreenEventHandler.h"

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "game/screens/SceneManager.h"

namespace {

void DispatchScreenEvent(TGEventHandlerObject* receiver, TGEvent* event) {
    if (auto* handler = dynamic_cast<ScreenEventHandler*>(receiver); handler != nullptr) {
        handler->Handle(event);
    }
}

}  // namespace

ScreenEventHandler::ScreenEventHandler(std::int32_t typeId, const char* className)
    : typeId_(typeId), className_(className) {}

ScreenEventHandler::~ScreenEventHandler() {
    if (bound_ && TGEventManager::IsAlive()) {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this);
    }
}

bool ScreenEventHandler::Bind(std::int32_t eventId, const char* handlerName, Action action) {
    RegisterHandlerFunction(&DispatchScreenEvent, handlerName);
    // Stored even when AddHandler fails; binding an id again replaces its action.
    actions_[eventId] = std::move(action);
    const bool added = TGEventManager::Instance().GetHandlerMap().AddHandler(eventId, this, handlerName, true,
                                                                             TGHandlerEntry::AnyObject());
    bound_ = bound_ || added;
    return added;
}

bool ScreenEventHandler::BindDisconnect(const char* handlerName, SceneManager& manager) {
    // The manager is captured by reference and must outlive this binding.
    return Bind(kDisconnectEventId, handlerName, [&manager](TGEvent*) { ShowServerDisconnect(manager); });
}

void ScreenEventHandler::Handle(TGEvent* event) {
    if (event == nullptr) {
        return;
    }
    if (const auto it = actions_.find(event->GetEventId()); it != actions_.end()) {
        it->second(event);
    }
}

void ScreenEventHandler::ShowServerDisconnect(SceneManager& manager) {
    if (!manager.IsShown(SceneManager::SERVER_DISCONNECT)) {
        manager.PushScene(SceneManager::SERVER_DISCONNECT);
    }
}
