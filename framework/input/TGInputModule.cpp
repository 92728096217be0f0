/*
 * Connects the input manager to the module's life: Create registers the event classes and, for
 * argument 0, initialises the manager; OnIdle polls it, then advances its glide; Shutdown releases
 * it.
 */
#include "framework/input/TGInputModule.h"

#include "framework/core/TGObjectFactory.h"
#include "framework/input/TGGamepadEvent.h"
#include "framework/input/TGIEvent.h"
#include "framework/input/TGInputManager.h"
#include "framework/input/TGKeyboardEvent.h"
#include "framework/input/TGMouseEvent.h"
#include "framework/module/TGProfileScope.h"

TGInputModule::TGInputModule(TGInputManager* manager)
    : manager_(manager != nullptr ? *manager : TGInputManager::Instance()) {}

void TGInputModule::Create(std::int32_t argument) {
    RegisterEventClasses();
    // Any other argument registers the classes but leaves Init uncalled.
    if (argument == 0) {
        manager_.Init(kCreateDeviceFlags);
    }
}

void TGInputModule::OnIdle() {
    const TGProfileScope scope("TGInputModule::OnIdle");
    manager_.Poll();
    manager_.UpdateGlide();
}

void TGInputModule::Shutdown() { manager_.Release(); }

bool TGInputModule::RegisterEventClasses() {
    // The chain stops at the first failed registration, so the classes after it stay unregistered,
    // and Create ignores the result.
    return TGObjectFactory::Register(TGIEvent::TYPE_ID, TGCreateObject<TGIEvent>) &&
           TGObjectFactory::Register(TGKeyboardEvent::TYPE_ID, TGCreateObject<TGKeyboardEvent>) &&
           TGObjectFactory::Register(TGMouseEvent::TYPE_ID, TGCreateObject<TGMouseEvent>) &&
           TGObjectFactory::Register(TGGamepadEvent::TYPE_ID, TGCreateObject<TGGamepadEvent>);
}
