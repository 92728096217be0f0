/*
 * Wires the event system into the module lifecycle. Create registers the event classes with the
 * object factory, enters TGEventHandlerObject's class table in the class-table list and registers
 * the delete handlers by name. It then binds those handlers to their two ids and builds the timer
 * map. BeforeStop drains the queue, and Stop clears both timer managers, the retained events, the
 * queue and the type map. Shutdown also empties every class table, clears the function registry
 * and releases the live-event and timer maps.
 */
#include "framework/core/TGEventModule.h"

#include "framework/core/TGBoolEvent.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGCharEvent.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGFloatEvent.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjPtrEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGShortEvent.h"
#include "framework/core/TGStringEvent.h"
#include "framework/core/TGTimer.h"
#include "framework/core/TGTimerManager.h"
#include "framework/core/TGVoidPtrEvent.h"

namespace {

void StopTimersAndQueue() {
    TGTimerManager::Instance(0).Clear();
    TGTimerManager::Instance(1).Clear();
    TGEventManager& events = TGEventManager::Instance();
    // Retained and queued events each hold a use that is released here.
    events.ReleaseRetained();
    events.EmptyQueue();
}

// Binds a delete stage in the class table unless a run of Create already did.
void BindDeleteStage(std::int32_t eventId, const char* name) {
    TGEventHandlerTable& table = TGEventHandlerObject::ClassHandlerTable();
    const TGHandlerFunction function = TGHandlerFunctionRegistry::FindByName(name);
    // Example: on a second Create the stage-1 function is already in the id-1 chain, so nothing is
    // added; without this check each run would push another entry at the head. A name that is not
    // registered never matches, so an entry without a function is bound on each run.
    for (const TGHandlerEntry* entry = table.FindChain(eventId); entry != nullptr; entry = entry->GetNext()) {
        if (function != nullptr && entry->GetFunction() == function) {
            return;
        }
    }
    table.AddHandlerByName(eventId, name);
}

}  // namespace

void RegisterEventClasses() {
    TGObjectFactory::Register(TGEvent::TYPE_ID, &TGCreateObject<TGEvent>);
    TGObjectFactory::Register(TGEventHandlerObject::TYPE_ID, &TGCreateObject<TGEventHandlerObject>);
    TGObjectFactory::Register(TGTimer::TYPE_ID, &TGCreateObject<TGTimer>);
    TGObjectFactory::Register(TGBoolEvent::TYPE_ID, &TGCreateObject<TGBoolEvent>);
    TGObjectFactory::Register(TGCharEvent::TYPE_ID, &TGCreateObject<TGCharEvent>);
    TGObjectFactory::Register(TGShortEvent::TYPE_ID, &TGCreateObject<TGShortEvent>);
    TGObjectFactory::Register(TGIntEvent::TYPE_ID, &TGCreateObject<TGIntEvent>);
    TGObjectFactory::Register(TGFloatEvent::TYPE_ID, &TGCreateObject<TGFloatEvent>);
    TGObjectFactory::Register(TGStringEvent::TYPE_ID, &TGCreateObject<TGStringEvent>);
    TGObjectFactory::Register(TGVoidPtrEvent::TYPE_ID, &TGCreateObject<TGVoidPtrEvent>);
    TGObjectFactory::Register(TGObjPtrEvent::TYPE_ID, &TGCreateObject<TGObjPtrEvent>);
    TGObjectFactory::Register(TGBufferEvent::TYPE_ID, &TGCreateObject<TGBufferEvent>);
}

void TGEventModule::Create(std::int32_t argument) {
    // Only argument 0 does the setup; any other value returns at once.
    if (argument != 0) {
        return;
    }
    RegisterEventClasses();
    TGEventHandlerTable::RegisterClassTable(&TGEventHandlerObject::ClassHandlerTable());
    TGEventHandlerObject::RegisterHandlers();
    BindDeleteStage(TGEventHandlerObject::EVENT_DELETE_STAGE_1, TGEventHandlerObject::DELETE_STAGE_1_NAME);
    BindDeleteStage(TGEventHandlerObject::EVENT_DELETE_STAGE_2, TGEventHandlerObject::DELETE_STAGE_2_NAME);
    TGTimer::CreateTimerMap();
}

void TGEventModule::Start() {
    TGModule::Start();
    TGTimerManager::Instance(0).ResetTime();
    TGTimerManager::Instance(1).ResetTime();
}

void TGEventModule::BeforeStop() {
    TGEventManager& events = TGEventManager::Instance();
    // ProcessEvents stops once PopFirst finds the queue empty, so events posted by other threads
    // after that are caught by looping until the queue stays empty.
    while (!events.IsQueueEmpty()) {
        events.ProcessEvents();
    }
}

void TGEventModule::Stop() {
    TGModule::Stop();
    StopTimersAndQueue();
    TGEventManager::Instance().EmptyTypeMap();
}

void TGEventModule::Shutdown() {
    StopTimersAndQueue();
    // Class-table entries are freed before the function registry is cleared.
    TGEventHandlerTable::EmptyClassTables();
    TGEventManager::Instance().EmptyTypeMap();
    TGHandlerFunctionRegistry::Clear();
    TGEvent::ReleaseLiveEventMap();
    TGTimer::ReleaseTimerMap();
}
