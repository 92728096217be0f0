/*
 * Turns six event ids into HUD actions. A table pairs each event id with a handler name and
 * member-function pointer. RegisterHandlers enters those functions by name, and the constructor
 * then binds each id to this object in the event manager's handler map, so the names exist before
 * they are bound. Each handler forwards to the HUD given at construction and does nothing when
 * that pointer is null or the event has the wrong type. The destructor removes every binding of
 * this object, and Attach makes a region address its mission events to this object's id.
 */
#include "game/screens/hud/HUDEventHandler.h"

#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "game/screens/hud/HUD.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"

namespace {

// One row of the table: the event id, the handler name used both to register the function and to
// bind the id, and the function itself.
struct HudBinding {
    std::int32_t eventId;
    const char* name;
    TGHandlerFunction function;
};

// The constructor, RegisterHandlers and the handler name share this table, so an event added here
// is registered and bound together.
const HudBinding kHudBindings[] = {
    {HUDEventHandler::EVENT_SPECIAL_DESTROYED, "HUDEventHandler::HandleSpecialDestroyed",
     &TGMemberHandler<&HUDEventHandler::HandleSpecialDestroyed>},
    {HUDEventHandler::EVENT_DISCONNECT, "HUDEventHandler::HandleDisconnect",
     &TGMemberHandler<&HUDEventHandler::HandleDisconnect>},
    {HUDEventHandler::EVENT_PLAYER_LEAVE, "HUDEventHandler::HandlePlayerLeave",
     &TGMemberHandler<&HUDEventHandler::HandlePlayerLeave>},
    {HUDEventHandler::EVENT_END_MISSION, "HUDEventHandler::HandleEndMission",
     &TGMemberHandler<&HUDEventHandler::HandleEndMission>},
    {HUDEventHandler::EVENT_SHOW_SCORE, "HUDEventHandler::HandleShowScore",
     &TGMemberHandler<&HUDEventHandler::HandleShowScore>},
    {HUDEventHandler::EVENT_MOTE_RELEASED, "HUDEventHandler::HandleMoteReleased",
     &TGMemberHandler<&HUDEventHandler::HandleMoteReleased>},
};

}  // namespace

bool HUDEventHandler::RegisterHandlers() {
    bool all = true;
    for (const HudBinding& binding : kHudBindings) {
        // The call comes before `&& all`, so every binding is still registered after an earlier
        // one fails; the result is false if any failed.
        all = RegisterHandlerFunction(binding.function, binding.name) && all;
    }
    return all;
}

HUDEventHandler::HUDEventHandler(HUD* hud) : hud_(hud) {
    RegisterHandlers();
    TGEventTypeHandlerMap& handlers = TGEventManager::Instance().GetHandlerMap();
    for (const HudBinding& binding : kHudBindings) {
        handlers.AddHandler(binding.eventId, this, binding.name, true, TGHandlerEntry::AnyObject());
    }
}

// Removing every entry of this object keeps the event manager from calling a destroyed handler.
HUDEventHandler::~HUDEventHandler() { TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this); }

void HUDEventHandler::Attach(Region* world) {
    if (world != nullptr) {
        world->SetMissionEventHandler(GetObjectId());
    }
}

void HUDEventHandler::HandleSpecialDestroyed(TGEvent* event) {
    // Any other event type casts to null, and the HUD is then left alone.
    const auto* destroyed = dynamic_cast<const SpecialTargetDestroyedEvent*>(event);
    if (hud_ != nullptr && destroyed != nullptr) {
        hud_->StartScoreFlight(destroyed->position.x, destroyed->position.y, destroyed->position.z, destroyed->radius,
                               destroyed->remaining);
    }
}

void HUDEventHandler::HandleDisconnect(TGEvent*) {
    if (hud_ != nullptr) {
        hud_->HandleDisconnect();
    }
}

void HUDEventHandler::HandlePlayerLeave(TGEvent*) {
    if (hud_ != nullptr) {
        hud_->ShowQuickChatMessage(0, false);
    }
}

void HUDEventHandler::HandleEndMission(TGEvent*) {
    if (hud_ != nullptr) {
        hud_->HandleEndMission();
    }
}

void HUDEventHandler::HandleShowScore(TGEvent* event) {
    const auto* buffer = dynamic_cast<const TGBufferEvent*>(event);
    // The size is cast to std::size_t only after it is known to be positive, so a negative size
    // never becomes a huge span.
    if (hud_ != nullptr && buffer != nullptr && buffer->GetBuffer() != nullptr && buffer->GetSize() > 0) {
        hud_->AddFloatingScore({buffer->GetBuffer(), static_cast<std::size_t>(buffer->GetSize())});
    }
}

void HUDEventHandler::HandleMoteReleased(TGEvent*) {
    if (hud_ != nullptr) {
        hud_->QueueAnnouncement(AnnouncementQueue::kAliensReleased);
    }
}
