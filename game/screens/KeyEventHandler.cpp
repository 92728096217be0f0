/*
 * Binds one object to the keyboard event id and, through a named free function, lets the event
 * manager call its HandleKeyEvent, which only reports whether an event is a keyboard event.
 */
#include "game/screens/KeyEventHandler.h"

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"

namespace {

void HandleKeyEventFunction(TGEventHandlerObject* receiver, TGEvent* event) {
    // Receivers of any other type are passed over.
    auto* handler = dynamic_cast<KeyEventHandler*>(receiver);
    if (handler != nullptr) {
        handler->HandleKeyEvent(event);
    }
}

}  // namespace

KeyEventHandler::KeyEventHandler() {
    bound_ = TGEventManager::Instance().GetHandlerMap().AddHandler(kKeyboardEventId, this, kHandlerName, true,
                                                                   TGHandlerEntry::AnyObject());
}

KeyEventHandler::~KeyEventHandler() {
    // Skipped once the event manager is gone, so a late destruction does not reach it.
    if (bound_ && TGEventManager::IsAlive()) {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this);
    }
}

bool KeyEventHandler::HandleKeyEvent(TGEvent* event) { return event != nullptr && event->IsA(kKeyboardEventType); }

bool KeyEventHandler::RegisterHandlers() { return RegisterHandlerFunction(&HandleKeyEventFunction, kHandlerName); }
